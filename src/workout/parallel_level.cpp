#include "workout/parallel_level.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "emulator/emulator.h"
#include "io/background_sync.h"
#include "io/io.h"
#include "io/staging.h"
#include "workout/bitlog.h"
#include "workout/expand.h"
#include "workout/export.h"
#include "workout/level_store.h"

namespace zq {

namespace {

// Buckets per member: enough that an uneven spread of indices still keeps
// every member busy while the buckets are settled.
constexpr std::size_t kBucketsPerMember = 8;
constexpr std::size_t kMaxLists = 65536;
// The threads that write the parts of one batch at once, and the least part
// worth a thread of its own.
constexpr unsigned kWriters = 4;
constexpr std::size_t kWriterPart = std::size_t{1} << 20;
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

ParallelLevels::ParallelLevels(unsigned threads, const ExpansionTables& tables, SearchRecord& run,
                               const std::string& name)
    : team_(threads),
      writers_(kWriters),
      t_(tables),
      run_(run),
      R_(run.indexSpace),
      found_(run.tables),
      members_(team_.size()),
      name_(name),
      // Parents per batch (at most, small enough that a batch's children,
      // candidates and records stay a few tens of megabytes, large enough
      // that the three joins of a batch cost nothing beside its work) and
      // batches of records that may wait for the writer before the level
      // loop waits for it: as the budget leaves room for.
      batch_(std::max<std::int64_t>(run.loopWorking.batch, 1)),
      inFlight_(std::max(run.loopWorking.inFlight, 1)),
      recordsMost_(batch_ * kRecordsPerParentMost) {
  // Read through the cache: the members fill it side by side, and the
  // export finds the records there.
  readFd_ = open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  plainFd_ = readFd_ < 0 ? -1 : open(name_.c_str(), O_WRONLY | O_CLOEXEC);
  if (readFd_ < 0 || plainFd_ < 0) {
    io::Abort("open failed on " + name_ + " (again, for the search's threads): " + std::strerror(errno), 2);
  }
  writeFd_ = OpenPastCache(name_, O_WRONLY);  // -1: the ordinary descriptor serves
  directWrite_ = writeFd_ >= 0;
  // The records so far: whole blocks on the disk, the rest in memory.
  struct stat st {};
  if (fstat(plainFd_, &st) != 0) io::Abort("status failed on " + name_ + ": " + std::strerror(errno), 2);
  diskEnd_ = BlockDown(static_cast<std::int64_t>(st.st_size));
  tailSize_ = static_cast<std::size_t>(static_cast<std::int64_t>(st.st_size) - diskEnd_);
  written_ = diskEnd_;
  try {
    Reserve();
  } catch (...) {
    close(readFd_);
    close(plainFd_);
    if (writeFd_ >= 0) close(writeFd_);
    throw;
  }
}

void ParallelLevels::Reserve() {
  tail_.Reserve(kDirectBlock);
  if (tailSize_ > 0) {
    const ssize_t r = pread(readFd_, tail_.data(), kDirectBlock, static_cast<off_t>(diskEnd_));
    if (r < static_cast<ssize_t>(tailSize_)) io::Abort("read failed on " + name_ + ": its records cannot be read back", 2);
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
  slots_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(batch_ * kMaxChildren));
  parents_.resize(members_);
  base_.assign(members_ + 1, 0);
  // The writer's lists never grow while the levels are expanded.
  queue_.reserve(static_cast<std::size_t>(inFlight_));
  spare_.reserve(static_cast<std::size_t>(inFlight_));
  levelTail_.reserve(kDirectBlock);
  const io::StopSignalsHeld held;  // the writer holds them off from its start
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
  close(plainFd_);
  if (writeFd_ >= 0) close(writeFd_);
}

std::string ParallelLevels::Write(const std::uint8_t* src, std::size_t n, std::int64_t from) {
  if (directWrite_) {
    // A write that lengthens the file waits for the one before it; once the
    // blocks are allocated (and the file that long) the parts of a batch go
    // side by side, so that the disk has several writes at once.
    const std::size_t part = static_cast<std::size_t>(BlockUp(static_cast<std::int64_t>(n / writers_.size() + 1)));
    if (n >= 2 * kWriterPart && fallocate(plainFd_, 0, static_cast<off_t>(from), static_cast<off_t>(n)) == 0) {
      std::atomic<bool> done{true};
      writers_.Run([&](unsigned m) {
        const std::size_t a = std::min(n, m * part), b = std::min(n, a + part);
        if (b > a && !WritePastCache(writeFd_, src + a, b - a, from + static_cast<std::int64_t>(a))) done = false;
      });
      if (done) return "";
    } else if (WritePastCache(writeFd_, src, n, from)) {
      return "";
    }
    // Refused past the cache (a disk with larger blocks, a size limit inside
    // a block): the ordinary way from here on, which says what is wrong.
    directWrite_ = false;
  }
  return WriteAll(plainFd_, src, n, from);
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
      // The bytes of the block before the batch's first record come from
      // the tail; whole blocks go to the file, the rest is the next tail.
      std::uint8_t* const bytes = p.bytes->data();
      std::memcpy(bytes, tail_.data(), tailSize_);
      const std::size_t all = tailSize_ + p.size;
      const auto whole = static_cast<std::size_t>(BlockDown(static_cast<std::int64_t>(all)));
      if (whole > 0) why = Write(bytes, whole, diskEnd_);
      if (why.empty()) {
        diskEnd_ += static_cast<std::int64_t>(whole);
        tailSize_ = all - whole;
        std::memcpy(tail_.data(), bytes + whole, tailSize_);
      }
      lock.lock();
      written_ = diskEnd_;
    }
    if (!why.empty() && failure_.empty()) failure_ = why;
    spare_.push_back(std::move(p.bytes));
    --buffersOut_;
    changed_.notify_all();
  }
}

std::unique_ptr<ParallelLevels::Bytes> ParallelLevels::TakeBuffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return buffersOut_ < inFlight_; });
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

void ParallelLevels::GiveBack(std::unique_ptr<Bytes> b) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(b));
    --buffersOut_;
  }
  changed_.notify_all();
}

void ParallelLevels::Unsettle(std::int64_t count, int Ctot, std::uint64_t* words) {
  const std::size_t slots = static_cast<std::size_t>(count) * static_cast<std::size_t>(Ctot);
  for (std::size_t k = 0; k < slots; ++k) {
    if (slots_[k] == 0) continue;
    const BitPlace at = BitLogPlace(slots_[k]);
    words[at.word - 1] &= ~(std::uint64_t{1} << at.bit);
  }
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

void ParallelLevels::Finish() {
  Flush();
  if (tailSize_ == 0) {
    SyncWhole();
    return;
  }
  const std::string why = WriteAll(plainFd_, tail_.data(), tailSize_, diskEnd_);
  if (!why.empty()) io::Abort("write failed on " + name_ + ": " + why, 2);
  diskEnd_ += static_cast<std::int64_t>(tailSize_);
  tailSize_ = 0;
  SyncWhole();
}

void ParallelLevels::SyncWhole() {
  // Not before: a flush asked of a disk that keeps a cache of its own holds
  // back the direct writes beside it for as long as it takes to empty the
  // cache, and the level loop writes as fast as the disk takes the bytes.
  // The export after it, which reads more than it writes, leaves the disk
  // the time to empty it.
  io::SyncInBackground(name_, plainFd_);
}

void ParallelLevels::WaitForParents(std::int64_t to) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return written_ >= to || buffersOut_ == 0; });
    if (written_ >= to) {
      levelDiskEnd_ = written_;
      levelTail_.clear();
      return;
    }
  }
  // The writer has nothing left to do (the queue is filled by this thread
  // alone): its blocks and its tail are the file.
  StopOnFailure();
  levelDiskEnd_ = diskEnd_;
  levelTail_.assign(tail_.data(), tail_.data() + tailSize_);
}

bool ParallelLevels::ReadParents(ParentBlock& block, std::int64_t first, std::int64_t count) {
  const std::int64_t from = (first - 1) * kSrBytes, to = from + count * kSrBytes;
  const std::int64_t start = BlockDown(from);
  const std::int64_t onDisk = std::min(levelDiskEnd_, BlockUp(to));
  block.bytes.Reserve(static_cast<std::size_t>(BlockUp(to) - start));
  std::uint8_t* const bytes = block.bytes.data();
  if (onDisk > start && !ReadAll(readFd_, bytes, static_cast<std::size_t>(onDisk - start), start)) return false;
  if (to > levelDiskEnd_) {
    // The records after the last whole block are the level's copy of the tail.
    if (to - levelDiskEnd_ > static_cast<std::int64_t>(levelTail_.size())) return false;
    std::memcpy(bytes + (levelDiskEnd_ - start), levelTail_.data(), static_cast<std::size_t>(to - levelDiskEnd_));
  }
  block.first = bytes + (from - start);
  return true;
}

ParallelLevels::Outcome ParallelLevels::Expand(std::int32_t L, const LevelRow& level, std::int64_t from,
                                               const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const int Ctot = t_.Ctot;
  const unsigned M = members_;
  std::uint64_t* const words = BitLogWords();

  // The parents from memory where their level is held, else from the file;
  // the children kept in memory while their level fits.
  const bool held = run_.frontier.Held(L);
  if (!held) run_.frontier.Release();  // no longer kept: the levels so far are of no use
  const std::size_t stride = held ? static_cast<std::size_t>(run_.frontier.Stride(L)) : static_cast<std::size_t>(kSrBytes);
  const std::size_t vaAt = held ? static_cast<std::size_t>(L) : static_cast<std::size_t>(sr_bytes::kVA + 1);
  const std::int64_t childFirst = run_.found + 1;
  const std::int64_t bound = std::min(R_ - run_.found, level.count * Ctot);
  bool keep = from == level.n1st && run_.frontier.Open(L + 1, childFirst, bound);
  const std::size_t childStride = static_cast<std::size_t>(L + 1 + t_.Vtot);

  std::int64_t count = 0;
  for (std::int64_t first = from; first <= level.nLast; first += count) {
    count = std::min(batch_, level.nLast - first + 1);
    std::int64_t total = 0;
    // A batch whose records would pass the room of a buffer is settled
    // again in halves (its bits cleared first): the records are the same.
    for (;;) {
      // Read and expand every part against the log of the levels already
      // closed. Nothing is changed yet that a failure would have to undo.
      try {
        if (!held) WaitForParents((first - 1 + count) * kSrBytes);
        team_.Run([&](unsigned m) {
          const Share part = ShareOf(static_cast<std::size_t>(count), m, M);
          // The lists keep their room from batch to batch, but never more than
          // a part's worth of candidates: past that it goes back (the working
          // memory the budget counts).
          std::size_t room = 0;
          for (std::size_t k = 0; k < buckets_; ++k) room += lists_[m * buckets_ + k].capacity();
          const bool giveBack = room > static_cast<std::size_t>((batch_ + M - 1) / M) * static_cast<std::size_t>(Ctot);
          for (std::size_t k = 0; k < buckets_; ++k) {
            std::vector<Candidate>& list = lists_[m * buckets_ + k];
            if (giveBack) {
              std::vector<Candidate>().swap(list);
            } else {
              list.clear();
            }
          }
          bad_[m].reset();
          readFailed_[m] = 0;
          if (part.begin == part.end) return;
          const std::int64_t firstMine = first + static_cast<std::int64_t>(part.begin);
          if (held) {
            parents_[m].first = run_.frontier.Record(L, firstMine);
          } else if (!ReadParents(parents_[m], firstMine, static_cast<std::int64_t>(part.end - part.begin))) {
            readFailed_[m] = 1;
            return;
          }
          // Parent p of the batch at mine + (p - part.begin) * stride.
          const std::uint8_t* const mine = parents_[m].first;
          Children kids[2];
          auto expand = [&](std::size_t p, Children& c) {
            ExpandFast(t_, reinterpret_cast<const std::int8_t*>(mine + (p - part.begin) * stride + vaAt), c);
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
        },
                  [&] {
                    // Meanwhile the next batch's parents are asked of the disk, so
                    // that its members find them in the cache.
                    const std::int64_t next = first + count;
                    if (!held && next <= level.nLast) {
                      const std::int64_t n = std::min(batch_, level.nLast - next + 1);
                      posix_fadvise(readFd_, static_cast<off_t>((next - 1) * kSrBytes),
                                    static_cast<off_t>(n * kSrBytes),
                                    POSIX_FADV_WILLNEED);
                    }
                  });
      } catch (const std::bad_alloc&) {
        return {std::nullopt, first};
      }
      for (unsigned m = 0; m < M; ++m) {
        if (readFailed_[m]) io::Abort("read failed on " + name_ + ": its records cannot be read back", 2);
        if (bad_[m]) return {bad_[m], 0};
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
      std::vector<std::int64_t>& base = base_;
      for (unsigned c = 0; c < M; ++c) {
        std::int64_t won = 0;
        for (std::size_t k = 0; k < buckets_; ++k) won += wins_[c * buckets_ + k];
        base[c + 1] = base[c] + won;
      }
      total = base[M];
      if (total <= recordsMost_ || count == 1) break;
      Unsettle(count, Ctot, words);
      count = (count + 1) / 2;
    }
    std::vector<std::int64_t>& base = base_;
    const std::int64_t firstRecord = run_.found + 1;
    if (total > 0) {
      // The records start where their file offset falls in a block.
      const auto lead = static_cast<std::size_t>(((firstRecord - 1) * kSrBytes) % static_cast<std::int64_t>(kDirectBlock));
      std::unique_ptr<Bytes> out;
      try {
        out = TakeBuffer();
        out->Reserve(lead + static_cast<std::size_t>(total * kSrBytes));
      } catch (const std::bad_alloc&) {
        // The batch goes back as it came: its bits cleared again.
        if (out) GiveBack(std::move(out));
        Unsettle(count, Ctot, words);
        return {std::nullopt, first};
      }
      keep = keep && run_.frontier.Grow(L + 1, run_.found + total);
      std::uint8_t* const shortRecords = keep ? run_.frontier.Slot(L + 1, firstRecord) : nullptr;
      std::uint8_t* const records = out->data() + lead;
      team_.Run([&](unsigned m) {
        const Share part = ShareOf(static_cast<std::size_t>(count), m, M);
        if (part.begin == part.end) return;
        const std::uint8_t* const mine = parents_[m].first;
        std::int64_t n = firstRecord + base[m];
        std::uint8_t* dst = records + base[m] * kSrBytes;
        std::uint8_t* shortDst = keep ? shortRecords + static_cast<std::size_t>(base[m]) * childStride : nullptr;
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
          const std::uint8_t* const parent = mine + (p - part.begin) * stride;
          for (int i = 0; i < Ctot; ++i) {
            const std::uint32_t h = slot[i];
            if (h == 0) continue;
            if (held) {
              ChildBytesFromShort(t_, run_.frontier.seed(), parent, L, parent + vaAt, i, n, h, dst);
            } else {
              ChildBytes(t_, parent, i, n, h, dst);
            }
            if (note) found_.Note(h, n, L + 1);
            if (shortDst != nullptr) {
              std::memcpy(shortDst, dst + sr_bytes::kMC + 1, static_cast<std::size_t>(L + 1));
              std::memcpy(shortDst + L + 1, dst + sr_bytes::kVA + 1, static_cast<std::size_t>(t_.Vtot));
              shortDst += childStride;
            }
            ++n;
            dst += kSrBytes;
          }
        }
      });
      Queue({std::move(out), (firstRecord - 1) * kSrBytes, static_cast<std::size_t>(total * kSrBytes)});
    }
    BitLogAddCount(total);
    run_.found += total;
    progress(first, first + count - 1);
    StopOnFailure();
  }
  return {};
}

}  // namespace zq
