// The block cache of direct-access units.
#include "io/record_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/units.h"

namespace zq::io {

namespace {

// Reads up to n bytes; the count read (short only at the end of the file), or
// -1 with err set.
std::int64_t PReadAll(int fd, std::uint8_t* p, std::size_t n, std::int64_t off, std::string& err) {
  std::size_t got = 0;
  while (got < n) {
    // One call may deliver less than asked, so each pass requests only what is still missing, at
    // off + got.
    const ssize_t k = ::pread(fd, p + got, n - got, static_cast<off_t>(off) + static_cast<off_t>(got));
    if (k < 0) {
      if (errno == EINTR) continue;
      err = SystemError(errno);
      return -1;
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace

RecordFile::RecordFile(int fd, std::int64_t recl, std::int64_t file_size, bool regular, bool readable)
    : fd_(fd), recl_(recl), os_size_(file_size), logical_(file_size), regular_(regular), readable_(readable) {}

RecordFile::Block* RecordFile::Get(std::int64_t no, bool load, std::string& err) {
  // The ways of a set lie side by side in blocks_: block 37 belongs to set 5, which is entries 20
  // to 23.
  Block* set = &blocks_[static_cast<std::size_t>(no % kSets) * kWays];
  Block* victim = &set[0];
  for (int w = 0; w < kWays; ++w) {
    Block& b = set[w];
    if (b.no == no) {
      b.used = ++tick_;
      return &b;
    }
    // The first empty way stays chosen; with none empty, the smallest tick wins. The loop goes on
    // past an empty way because the wanted block may sit behind it.
    if (victim->no != -1 && (b.no == -1 || b.used < victim->used)) victim = &b;
  }
  // Pending bytes exist nowhere else, so when the flush fails the victim keeps its block and its
  // dirty range.
  if (victim->no != -1 && victim->dirty_hi > victim->dirty_lo && !FlushBlock(*victim, err)) return nullptr;
  if (!victim->mem) victim->mem.reset(new std::uint8_t[kBlock]);
  // Marked empty before the buffer is overwritten: after a failed read the way must not pass for
  // its former block.
  victim->no = -1;
  // Without load the buffer keeps stale bytes, so the caller has to fill the whole block, as Write
  // does.
  if (load) {
    const std::int64_t start = no * kBlock;
    // With os_size_ 40000, block 1 starts at 32768: 7232 bytes are read and the other 25536
    // cleared. Block 2 needs no read.
    const std::int64_t have = std::clamp<std::int64_t>(os_size_ - start, 0, kBlock);
    std::int64_t got = 0;
    if (have > 0) {
      got = PReadAll(fd_, victim->mem.get(), static_cast<std::size_t>(have), start, err);
      if (got < 0) return nullptr;
    }
    std::memset(victim->mem.get() + got, 0, static_cast<std::size_t>(kBlock - got));
  }
  victim->no = no;
  victim->dirty_lo = victim->dirty_hi = 0;
  victim->used = ++tick_;
  return victim;
}

bool RecordFile::FlushBlock(Block& b, std::string& err) {
  const std::int64_t start = b.no * kBlock;
  if (!WriteAllAt(fd_, b.mem.get() + b.dirty_lo, static_cast<std::size_t>(b.dirty_hi - b.dirty_lo),
                 start + b.dirty_lo, err)) {
    return false;
  }
  // A block from the middle of the file must not lower the known size, hence the maximum.
  os_size_ = std::max(os_size_, start + b.dirty_hi);
  // Cleared only after the write succeeded, so a failed flush can be tried again.
  b.dirty_lo = b.dirty_hi = 0;
  return true;
}

bool RecordFile::WriteDirect(std::int64_t off, const std::uint8_t* src, std::size_t len, std::string& err) {
  if (!WriteAllAt(fd_, src, len, off, err)) return false;
  os_size_ = std::max(os_size_, off + static_cast<std::int64_t>(len));
  return true;
}

bool RecordFile::ReadDirect(std::int64_t off, std::uint8_t* dst, std::size_t len, std::string& err) {
  const std::int64_t end = off + static_cast<std::int64_t>(len);
  // Part of the range may lie past os_size_ while its bytes are still pending in blocks. That part
  // is zeroed first, then overlaid from the cache below.
  const std::int64_t have = std::clamp<std::int64_t>(os_size_ - off, 0, static_cast<std::int64_t>(len));
  std::int64_t got = 0;
  if (have > 0) {
    got = PReadAll(fd_, dst, static_cast<std::size_t>(have), off, err);
    if (got < 0) return false;
  }
  std::memset(dst + got, 0, len - static_cast<std::size_t>(got));
  // Cached blocks hold the newest content of their ranges.
  for (Block& b : blocks_) {
    if (b.no < 0) continue;
    const std::int64_t lo = std::max(off, b.no * kBlock);
    const std::int64_t hi = std::min(end, (b.no + 1) * kBlock);
    if (lo < hi) std::memcpy(dst + (lo - off), b.mem.get() + (lo - b.no * kBlock), static_cast<std::size_t>(hi - lo));
  }
  return true;
}

bool RecordFile::Write(std::int64_t off, const std::uint8_t* src, std::size_t len, std::int64_t extend_to,
                       std::string& err) {
  const std::int64_t end = off + static_cast<std::int64_t>(len);
  // A file that cannot be read never gets a block here, because a partial write would have to load
  // the rest of it first.
  if (!readable_ || len >= kBypass) {
    if (!WriteDirect(off, src, len, err)) return false;
    for (Block& b : blocks_) {  // keep the cached copies in step
      if (b.no < 0) continue;
      const std::int64_t lo = std::max(off, b.no * kBlock);
      const std::int64_t hi = std::min(end, (b.no + 1) * kBlock);
      // A block's dirty range is left as it is: a later flush then writes these new bytes again.
      // Without the copy it would put the old ones back over them.
      if (lo < hi) std::memcpy(b.mem.get() + (lo - b.no * kBlock), src + (lo - off), static_cast<std::size_t>(hi - lo));
    }
  } else {
    std::int64_t at = off;
    const std::uint8_t* p = src;
    std::size_t left = len;
    while (left > 0) {
      const std::int64_t no = at / kBlock;
      const std::int64_t in = at % kBlock;
      // A piece ends at the block's edge. Record 373 of 88 bytes starts at 32736, so 32 bytes go
      // to block 0 and 56 to block 1.
      const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(left), kBlock - in));
      const bool whole = in == 0 && k == static_cast<std::size_t>(kBlock);
      Block* b = Get(no, !whole, err);
      if (b == nullptr) return false;
      std::memcpy(b->mem.get() + in, p, k);
      const std::int32_t lo = static_cast<std::int32_t>(in);
      const std::int32_t hi = static_cast<std::int32_t>(in + static_cast<std::int64_t>(k));
      // An empty range is [0, 0), and merging with it would drag the start down to 0, so the first
      // write sets both ends.
      if (b->dirty_hi == b->dirty_lo) {
        b->dirty_lo = lo;
        b->dirty_hi = hi;
      } else {
        // One range covers all pending writes of the block. Writes at 0..8 and 100..108 give [0,
        // 108); the gap goes back too, with the content the block was loaded with.
        b->dirty_lo = std::min(b->dirty_lo, lo);
        b->dirty_hi = std::max(b->dirty_hi, hi);
      }
      at += static_cast<std::int64_t>(k);
      p += k;
      left -= k;
    }
  }
  // Raised only once every piece is placed. extend_to can exceed end when a record is written
  // short.
  logical_ = std::max({logical_, end, extend_to});
  return true;
}

bool RecordFile::Read(std::int64_t off, std::uint8_t* dst, std::size_t len, std::string& err) {
  if (len >= kBypass) return ReadDirect(off, dst, len, err);
  std::int64_t at = off;
  std::size_t left = len;
  while (left > 0) {
    const std::int64_t no = at / kBlock;
    const std::int64_t in = at % kBlock;
    const std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(left), kBlock - in));
    Block* b = Get(no, true, err);
    if (b == nullptr) return false;
    std::memcpy(dst, b->mem.get() + in, k);
    at += static_cast<std::int64_t>(k);
    dst += k;
    left -= k;
  }
  return true;
}

// Only ever lengthens the file. Writing 8 bytes to record 3 of 88 bytes ends at 184, but logical_
// is 264, so the file is stretched to 264.
bool RecordFile::Extend(std::string& err) {
  // A record written past the end makes the file reach the end of that record.
  if (!regular_ || logical_ <= os_size_) return true;
  while (::ftruncate(fd_, static_cast<off_t>(logical_)) != 0) {
    if (errno == EINTR) continue;
    err = SystemError(errno);
    return false;
  }
  os_size_ = logical_;
  return true;
}

bool RecordFile::Flush(std::string& err) {
  // Blocks go first because they raise os_size_, which Extend compares with logical_. A failure
  // stops the loop and leaves the remaining blocks dirty for another Flush.
  for (Block& b : blocks_) {
    if (b.no >= 0 && b.dirty_hi > b.dirty_lo && !FlushBlock(b, err)) return false;
  }
  return Extend(err);
}

}  // namespace zq::io
