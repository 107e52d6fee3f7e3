#include "workout/parallel_level.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "emulator/emulator.h"
#include "io/io.h"
#include "workout/bitlog.h"
#include "workout/expand.h"

namespace zq {

namespace {

// Parents per batch: small enough that a batch's children, candidates and
// records stay a few tens of megabytes, large enough that the three joins of
// a batch cost nothing beside its work.
constexpr std::int64_t kBatch = std::int64_t{1} << 17;
// Buckets per member: enough that an uneven spread of indices still keeps
// every member busy while the buckets are settled.
constexpr std::size_t kBucketsPerMember = 8;
constexpr std::size_t kMaxLists = 65536;
// Batches of records that may wait for the writer before the level loop
// waits for it.
constexpr int kBuffersInFlight = 3;

// All of [dst, dst + len) from the file at `off`; false on a failure or a
// short file.
bool ReadAll(int fd, std::uint8_t* dst, std::size_t len, std::int64_t off) {
  while (len > 0) {
    const ssize_t r = pread(fd, dst, len, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    dst += r;
    len -= static_cast<std::size_t>(r);
    off += r;
  }
  return true;
}

// All of [src, src + len) to the file at `off`; the reason on a failure.
std::string WriteAll(int fd, const std::uint8_t* src, std::size_t len, std::int64_t off) {
  while (len > 0) {
    const ssize_t r = pwrite(fd, src, len, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::strerror(errno);
    if (r == 0) return "no byte was written";
    src += r;
    len -= static_cast<std::size_t>(r);
    off += r;
  }
  return "";
}

}  // namespace

void ParallelLevels::Bytes::Reserve(std::size_t n) {
  if (n <= capacity) return;
  capacity = std::max(n, capacity + capacity / 2);
  p = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
}

ParallelLevels::ParallelLevels(unsigned threads, const ExpansionTables& tables, std::int64_t indexSpace,
                               FoundTables& found, const std::string& name)
    : team_(threads), t_(tables), R_(indexSpace), found_(found), members_(team_.size()), name_(name) {
  readFd_ = open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  writeFd_ = open(name_.c_str(), O_WRONLY | O_CLOEXEC);
  if (readFd_ < 0 || writeFd_ < 0) {
    io::Abort("open failed on " + name_ + " (again, for the search's threads): " + std::strerror(errno), 2);
  }
  // Buckets are whole runs of 2^shift log words, so that each word has one
  // owner. With very many threads the lists per member and bucket are
  // capped: a member that finds no bucket left to settle waits for the others.
  const std::int64_t lastWord = (R_ - 1) / kBitsPerWord;
  const auto want = static_cast<std::int64_t>(
      std::max<std::size_t>(1, std::min<std::size_t>(kBucketsPerMember * members_, kMaxLists / members_)));
  while ((lastWord >> shift_) + 1 > want) ++shift_;
  buckets_ = static_cast<std::size_t>((lastWord >> shift_) + 1);
  lists_.resize(members_ * buckets_);
  wins_.assign(members_ * buckets_, 0);
  bad_.assign(members_, std::nullopt);
  readFailed_.assign(members_, 0);
  slots_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(kBatch * kMaxChildren));
  parents_.Reserve(static_cast<std::size_t>(kBatch * kSrBytes));
  writer_ = std::thread([this] { Writer(); });
}

ParallelLevels::~ParallelLevels() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
  close(readFd_);
  close(writeFd_);
}

void ParallelLevels::Writer() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopped, with nothing left to write
    Pending p = std::move(queue_.front());
    queue_.erase(queue_.begin());
    std::string why;
    if (failure_.empty()) {
      lock.unlock();
      why = WriteAll(writeFd_, p.bytes->p.get(), p.size, p.offset);
      lock.lock();
    }
    if (!why.empty() && failure_.empty()) failure_ = why;
    spare_.push_back(std::move(p.bytes));
    --buffersOut_;
    changed_.notify_all();
  }
}

std::unique_ptr<ParallelLevels::Bytes> ParallelLevels::TakeBuffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return buffersOut_ < kBuffersInFlight; });
  std::unique_ptr<Bytes> b;
  if (!spare_.empty()) {
    b = std::move(spare_.back());
    spare_.pop_back();
  } else {
    b = std::make_unique<Bytes>();
  }
  ++buffersOut_;
  return b;
}

void ParallelLevels::Queue(Pending p) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(p));
  }
  changed_.notify_all();
}

void ParallelLevels::StopOnFailure() {
  std::string why;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    why = failure_;
  }
  if (!why.empty()) io::Abort("write failed on " + name_ + ": " + why, 2);
}

void ParallelLevels::Flush() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return buffersOut_ == 0; });
  }
  StopOnFailure();
}

std::optional<std::int64_t> ParallelLevels::Expand(std::int32_t L, const LevelRow& level,
                                                   const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const int Ctot = t_.Ctot;
  const unsigned M = members_;
  std::uint64_t* const words = BitLogWords();

  // The parents of the level are the records of the last one.
  Flush();

  for (std::int64_t first = level.n1st; first <= level.nLast; first += kBatch) {
    const std::int64_t count = std::min(kBatch, level.nLast - first + 1);
    std::uint8_t* const parents = parents_.p.get();

    // Read and expand every part against the log of the levels already closed.
    team_.Run([&](unsigned m) {
      for (std::size_t k = 0; k < buckets_; ++k) lists_[m * buckets_ + k].clear();
      bad_[m].reset();
      const Part part = PartOf(static_cast<std::size_t>(count), m, M);
      readFailed_[m] = 0;
      if (part.begin == part.end) return;
      if (!ReadAll(readFd_, parents + part.begin * kSrBytes, (part.end - part.begin) * kSrBytes,
                   (first - 1 + static_cast<std::int64_t>(part.begin)) * kSrBytes)) {
        readFailed_[m] = 1;
        return;
      }
      Children kids[2];
      auto expand = [&](std::size_t p, Children& c) {
        ExpandFast(t_, reinterpret_cast<const std::int8_t*>(parents + p * kSrBytes + sr_bytes::kVA + 1), c);
        for (int i = 0; i < Ctot; ++i) {
          const std::int64_t h = c.index[i];
          if (static_cast<std::uint64_t>(h - 1) < static_cast<std::uint64_t>(R_)) {
            __builtin_prefetch(&words[(h - 1) / kBitsPerWord]);
          }
        }
      };
      expand(part.begin, kids[0]);
      for (std::size_t p = part.begin; p < part.end; ++p) {
        Children& c = kids[(p - part.begin) & 1];
        if (p + 1 < part.end) expand(p + 1, kids[(p + 1 - part.begin) & 1]);
        std::uint32_t* slot = &slots_[p * static_cast<std::size_t>(Ctot)];
        for (int i = 0; i < Ctot; ++i) {
          slot[i] = 0;
          const std::int64_t h = c.index[i];
          if (static_cast<std::uint64_t>(h - 1) >= static_cast<std::uint64_t>(R_)) {
            if (!bad_[m]) bad_[m] = h;
            continue;
          }
          const BitPlace at = BitLogPlace(h);
          if ((words[at.word - 1] >> at.bit & 1u) != 0) continue;
          lists_[m * buckets_ + Bucket(static_cast<std::uint32_t>(h))].push_back(
              {static_cast<std::uint32_t>(h),
               static_cast<std::uint32_t>(p * static_cast<std::size_t>(Ctot)) + static_cast<std::uint32_t>(i)});
        }
      }
    });
    for (unsigned m = 0; m < M; ++m) {
      if (readFailed_[m]) io::Abort("read failed on " + name_ + ": its records cannot be read back", 2);
      if (bad_[m]) return bad_[m];
    }

    // Settle the buckets: in each, the parts in order, so the first finder wins.
    std::atomic<std::size_t> nextBucket{0};
    team_.Run([&](unsigned) {
      for (std::size_t k = nextBucket.fetch_add(1, std::memory_order_relaxed); k < buckets_;
           k = nextBucket.fetch_add(1, std::memory_order_relaxed)) {
        for (unsigned c = 0; c < M; ++c) {
          std::int64_t won = 0;
          for (const Candidate& cand : lists_[c * buckets_ + k]) {
            const BitPlace at = BitLogPlace(cand.h);
            std::uint64_t& word = words[at.word - 1];
            const std::uint64_t mask = std::uint64_t{1} << at.bit;
            if ((word & mask) != 0) continue;
            word |= mask;
            slots_[cand.slot] = cand.h;
            ++won;
          }
          wins_[c * buckets_ + k] = won;
        }
      }
    });

    // Number the winners part by part, in order, and build their records.
    std::vector<std::int64_t> base(M + 1, 0);
    for (unsigned c = 0; c < M; ++c) {
      std::int64_t won = 0;
      for (std::size_t k = 0; k < buckets_; ++k) won += wins_[c * buckets_ + k];
      base[c + 1] = base[c] + won;
    }
    const std::int64_t total = base[M];
    const std::int64_t firstRecord = Sfound8 + 1;
    if (total > 0) {
      std::unique_ptr<Bytes> out = TakeBuffer();
      out->Reserve(static_cast<std::size_t>(total * kSrBytes));
      std::uint8_t* const records = out->p.get();
      team_.Run([&](unsigned m) {
        const Part part = PartOf(static_cast<std::size_t>(count), m, M);
        std::int64_t n = firstRecord + base[m];
        std::uint8_t* dst = records + base[m] * kSrBytes;
        const bool note = found_.kept();
        constexpr std::size_t kAhead = 4;  // parents whose table places are asked for early
        for (std::size_t p = part.begin; p < part.end; ++p) {
          const std::uint32_t* slot = &slots_[p * static_cast<std::size_t>(Ctot)];
          if (note && p + kAhead < part.end) {
            for (int i = 0; i < Ctot; ++i) {
              const std::uint32_t h = slot[kAhead * static_cast<std::size_t>(Ctot) + static_cast<std::size_t>(i)];
              if (h == 0) continue;
              __builtin_prefetch(&found_.record[h - 1], 1);
              __builtin_prefetch(&found_.distance[h - 1], 1);
            }
          }
          for (int i = 0; i < Ctot; ++i) {
            const std::uint32_t h = slot[i];
            if (h == 0) continue;
            ChildBytes(t_, parents + p * kSrBytes, i, n, h, dst);
            if (note) found_.Note(h, n, L + 1);
            ++n;
            dst += kSrBytes;
          }
        }
      });
      Queue({std::move(out), (firstRecord - 1) * kSrBytes, static_cast<std::size_t>(total * kSrBytes)});
    }
    BitLogAddCount(total);
    Sfound8 += total;
    progress(first, first + count - 1);
    StopOnFailure();
  }
  return std::nullopt;
}

}  // namespace zq
