#include "workout/parallel_level.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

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

}  // namespace

void ParallelLevels::Bytes::Reserve(std::size_t n) {
  if (n <= capacity) return;
  capacity = std::max(n, capacity + capacity / 2);
  p = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
}

ParallelLevels::ParallelLevels(unsigned threads, const ExpansionTables& tables, std::int64_t indexSpace,
                               FoundTables& found)
    : team_(threads), t_(tables), R_(indexSpace), found_(found), members_(team_.size()) {
  // Buckets are whole runs of 2^shift log words, so that each word has one owner.
  const std::int64_t lastWord = (R_ - 1) / kBitsPerWord;
  // With very many threads the lists per member and bucket are capped: a
  // member that finds no bucket left to settle waits for the others.
  const auto want = static_cast<std::int64_t>(
      std::max<std::size_t>(1, std::min<std::size_t>(kBucketsPerMember * members_, kMaxLists / members_)));
  while ((lastWord >> shift_) + 1 > want) ++shift_;
  buckets_ = static_cast<std::size_t>((lastWord >> shift_) + 1);
  lists_.resize(members_ * buckets_);
  wins_.assign(members_ * buckets_, 0);
  bad_.assign(members_, std::nullopt);
  slots_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(kBatch * kMaxChildren));
  for (Bytes& b : parents_) b.Reserve(static_cast<std::size_t>(kBatch * kSrBytes));
}

ParallelLevels::~ParallelLevels() = default;

void ParallelLevels::ReadParents(int unit, std::int64_t first, std::int64_t count, Bytes& into) {
  io::ReadRecords(unit, first, std::span<std::uint8_t>(into.p.get(), static_cast<std::size_t>(count * kSrBytes)));
}

void ParallelLevels::WritePending(int unit) {
  if (pendingCount_ == 0) return;
  io::WriteRecords(unit, pendingFirst_,
                   std::span<const std::uint8_t>(out_[pendingBuffer_].p.get(),
                                                 static_cast<std::size_t>(pendingCount_ * kSrBytes)));
  pendingCount_ = 0;
}

void ParallelLevels::Flush(int unit) { WritePending(unit); }

std::optional<std::int64_t> ParallelLevels::Expand(int unit, std::int32_t L, const LevelRow& level,
                                    const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const int Ctot = t_.Ctot;
  const unsigned M = members_;
  std::uint64_t* const words = BitLogWords();

  // The parents of the level were all stored before it began.
  WritePending(unit);
  int current = 0;
  std::int64_t first = level.n1st;
  std::int64_t count = std::min(kBatch, level.nLast - first + 1);
  if (count > 0) ReadParents(unit, first, count, parents_[current]);

  while (count > 0) {
    const std::uint8_t* parents = parents_[current].p.get();
    const std::int64_t nextFirst = first + count;
    const std::int64_t nextCount = std::min(kBatch, level.nLast - nextFirst + 1);

    // Expand every part against the log of the levels already closed; the
    // calling thread meanwhile writes the last batch and reads the next.
    team_.Run(
        [&](unsigned m) {
          for (std::size_t k = 0; k < buckets_; ++k) lists_[m * buckets_ + k].clear();
          bad_[m].reset();
          const Part part = PartOf(static_cast<std::size_t>(count), m, M);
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
          if (part.begin < part.end) expand(part.begin, kids[0]);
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
                  {static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(p * static_cast<std::size_t>(Ctot)) +
                                                      static_cast<std::uint32_t>(i)});
            }
          }
        },
        [&] {
          WritePending(unit);
          if (nextCount > 0) ReadParents(unit, nextFirst, nextCount, parents_[1 - current]);
        });
    for (unsigned m = 0; m < M; ++m) {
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
    const int buffer = pendingCount_ == 0 ? pendingBuffer_ : 1 - pendingBuffer_;
    Bytes& out = out_[buffer];
    out.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(total, 1) * kSrBytes));
    const std::int64_t firstRecord = Sfound8 + 1;
    team_.Run([&](unsigned m) {
      const Part part = PartOf(static_cast<std::size_t>(count), m, M);
      std::int64_t n = firstRecord + base[m];
      std::uint8_t* dst = out.p.get() + base[m] * kSrBytes;
      const bool note = found_.kept();
      for (std::size_t p = part.begin; p < part.end; ++p) {
        const std::uint32_t* slot = &slots_[p * static_cast<std::size_t>(Ctot)];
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
    BitLogAddCount(total);
    Sfound8 += total;
    if (total > 0) {
      pendingBuffer_ = buffer;
      pendingFirst_ = firstRecord;
      pendingCount_ = total;
    }
    progress(first, first + count - 1);

    first = nextFirst;
    count = nextCount;
    current = 1 - current;
  }
  return std::nullopt;
}

}  // namespace zq
