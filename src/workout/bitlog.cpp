#include "workout/bitlog.h"

#include <sys/mman.h>

#include <cerrno>
#include <string>

#include "io/io.h"
#include "services/report.h"

namespace zq {

namespace {

constexpr std::size_t kBitLogBytes = static_cast<std::size_t>(kBitLogWords) * sizeof(std::uint64_t);

// nArray8(1..kBitLogWords) is nArray8_[0..kBitLogWords-1].
std::uint64_t* nArray8_ = nullptr;
std::int64_t nSum8_ = 0;

// The 4,000,000,000 bytes are taken as address space only: anonymous pages
// read as zero until first written, so a search of 11 million indices costs
// a megabyte or two of memory, not four gigabytes, and creation is instant.
void CreateLog() {
  void* p = mmap(nullptr, kBitLogBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    const int err = errno;
    FlushUt();
    io::NoMemory("the search", kBitLogBytes, "for its visited-state log",
                 "BitLog: cannot obtain the " + std::to_string(kBitLogBytes) +
                     " bytes of address space for the visited log; the search cannot run.",
                 err);
  }
  // Huge pages where the system offers them: the search's indices are
  // dense from 1, so the pages it touches are few and TLB misses fewer.
  madvise(p, kBitLogBytes, MADV_HUGEPAGE);
  nArray8_ = static_cast<std::uint64_t*>(p);
  nSum8_ = 0;
}

void ReleaseLog() {
  munmap(nArray8_, kBitLogBytes);
  nArray8_ = nullptr;
}

void ClearStep(std::int32_t unit) {
  if (unit >= 6) io::Write(unit, "( 'BitLog: nSum8     = ',i12,'  clearing...')", {nSum8_});
  if (nArray8_ != nullptr) {
    if (unit >= 6) io::Write(unit, "('        deallocating nArray8.')");
    ReleaseLog();
  }
  nSum8_ = 0;
}

}  // namespace

void BitLog(std::int32_t mode, std::int64_t n8, std::int32_t& flag, std::int32_t unit) {
  if (nArray8_ == nullptr) CreateLog();

  if (n8 < 1 || n8 > n8max) {
    FlushUt();
    // n8 equal to n8max is a valid index; only one beyond it is refused.
    io::Pause(n8 < 1 ? "BitLog @L588: n8< 1, will halt." : "BitLog @L590: n8>=n8max, will halt.");
    io::Stop("");
  }

  const BitPlace at = BitLogPlace(n8);
  std::uint64_t& word = nArray8_[at.word - 1];
  const std::uint64_t mask = std::uint64_t{1} << at.bit;

  if ((word & mask) != 0) {
    flag = -1;
    if (mode == 1) {
      if (unit >= 6) io::Write(unit, "('n8=',i12,' old',13x,i6)", {n8, flag});
      return;
    }
    if (mode == 2) {
      if (unit >= 6) io::Write(unit, "('n8=',i12,' used',12x,i6)", {n8, flag});
      return;
    }
    ClearStep(unit);
    return;
  }

  flag = 1;
  if (mode == 1) {
    word |= mask;
    const bool first = nSum8_ == 0;
    ++nSum8_;
    if (unit >= 6) {
      if (first) io::Write(unit, "(/'BitLog:                    Count   nNew')");
      io::Write(unit, "('n8=',i12,' --> ',i12,i6,'  bit set')", {n8, nSum8_, flag});
    }
    return;
  }
  if (mode == 2) {
    if (unit >= 6) io::Write(unit, "('n8=',i12,' free',12x,i6)", {n8, flag});
    return;
  }
  ClearStep(unit);
}

void BitLogPrefetch(std::int64_t n8) {
  if (nArray8_ == nullptr || n8 < 1 || n8 > n8max) return;
  __builtin_prefetch(&nArray8_[BitLogPlace(n8).word - 1], 1);
}

std::uint64_t* BitLogWords() {
  if (nArray8_ == nullptr) CreateLog();
  return nArray8_;
}
void BitLogAddCount(std::int64_t bitsSet) { nSum8_ += bitsSet; }

std::int64_t BitLogCount() { return nSum8_; }
bool BitLogAllocated() { return nArray8_ != nullptr; }
std::uint64_t BitLogWord(std::int64_t w) {
  if (nArray8_ == nullptr || w < 1 || w > kBitLogWords) return 0;
  return nArray8_[w - 1];
}

}  // namespace zq
