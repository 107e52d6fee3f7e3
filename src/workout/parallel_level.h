// The level loop on several threads, leaving the records a one-thread run
// leaves: parents in record order, moves in list order, the first finder of
// a state keeps it.
//
// A level is taken in batches of parents. Per batch:
//   1. expand: every member expands a contiguous part of the parents and
//      keeps the children whose bit is clear in the visited log (read only
//      while the batch is expanded), sorted by index range into buckets;
//   2. settle: the owner of a bucket walks the parts in order, so the first
//      finder of a state sets its bit and wins; each bucket has its own
//      words of the log, so no two threads write one word;
//   3. number and build: a prefix sum over the parts numbers the winners in
//      (parent, move) order, and every member builds its part's records.
// The calling thread writes a batch's records, and reads the next batch's
// parents, while the next batch is expanded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "workout/fast_expand.h"
#include "workout/search_state.h"
#include "workout/team.h"

namespace zq {

class ParallelLevels {
 public:
  // `indexSpace` is nRaccum8: a child outside 1..indexSpace stops the batch.
  ParallelLevels(unsigned threads, const ExpansionTables& tables, std::int64_t indexSpace, FoundTables& found);
  ~ParallelLevels();

  // Expands level `level` (records level.n1st..level.nLast of the search
  // file on `unit`); the new records are numbered from Sfound8 + 1, and
  // Sfound8 grows by their count. progress(first, last) is called, on this
  // thread, once the parents first..last are done. Returns the first child
  // index (in parent and move order) outside the index space, if there is one.
  std::optional<std::int64_t> Expand(int unit, std::int32_t L, const LevelRow& level,
                      const std::function<void(std::int64_t, std::int64_t)>& progress);

  // Writes the records still held back to the search file.
  void Flush(int unit);

 private:
  struct Candidate {
    std::uint32_t h;     // state index
    std::uint32_t slot;  // parent in the batch * Ctot + move
  };
  struct Bytes {
    std::unique_ptr<std::uint8_t[]> p;
    std::size_t capacity = 0;
    void Reserve(std::size_t n);
  };

  std::size_t Bucket(std::uint32_t h) const { return static_cast<std::size_t>(((h - 1) / 60) >> shift_); }
  void ReadParents(int unit, std::int64_t first, std::int64_t count, Bytes& into);
  void WritePending(int unit);

  Team team_;
  const ExpansionTables& t_;
  std::int64_t R_;
  FoundTables& found_;
  unsigned members_;
  int shift_ = 0;
  std::size_t buckets_ = 1;
  std::vector<std::vector<Candidate>> lists_;  // [member * buckets_ + bucket]
  std::vector<std::int64_t> wins_;             // [member * buckets_ + bucket]
  std::vector<std::optional<std::int64_t>> bad_;  // per member: first index outside the space
  std::unique_ptr<std::uint32_t[]> slots_;     // per (parent, move): its index when it won, else 0
  Bytes parents_[2];
  Bytes out_[2];
  int pendingBuffer_ = 0;
  std::int64_t pendingFirst_ = 0, pendingCount_ = 0;
};

}  // namespace zq
