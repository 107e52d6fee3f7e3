// The level loop on several threads, leaving the records a one-thread run
// leaves: parents in record order, moves in list order, the first finder of
// a state keeps it.
//
// A level is taken in batches of parents. Per batch:
//   1. expand: every member reads a contiguous part of the parents from the
//      search file and expands it, keeping the children whose bit is clear in
//      the visited log (read only while the batch is expanded), sorted by
//      index range into buckets;
//   2. settle: the owner of a bucket walks the parts in order, so the first
//      finder of a state sets its bit and wins; each bucket has its own
//      words of the log, so no two threads write one word;
//   3. number and build: a prefix sum over the parts numbers the winners in
//      (parent, move) order, and every member builds its part's records.
// A writer thread of its own lays the records of each batch in the search
// file while the next batches are expanded; a batch waits for the writer
// only when its parents, records of the level before, are not written yet.
//
// Where the file system allows it, the writer writes past the system's page
// cache, in whole blocks (see direct_io.h), and the members read the parents
// back through the cache, which they fill side by side. The writer keeps the
// bytes after the last whole block in memory until the next batch completes
// the block, so no block is written twice and no cached copy of a block is
// ever out of date; the last bytes are written the ordinary way when the
// levels are done.
//
// Memory: the parents per batch and the batches that may wait for the
// writer are the run's (run.loopWorking, as the budget leaves room for); a
// batch that would make more records than a buffer's room is settled again
// in halves, its bits cleared first. A batch that cannot have what it needs
// (its members' parents and candidates, its records) is given back
// untouched, the visited log as it was, and the caller goes on from its
// first parent with fewer threads or the one-thread loop, which store the
// same records.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "workout/direct_io.h"
#include "workout/fast_expand.h"
#include "workout/search_run.h"
#include "workout/search_state.h"
#include "workout/team.h"

namespace zq {

class ParallelLevels {
 public:
  // The search file is `name`, closed by its unit for as long as this lives
  // (it reads and writes the file through descriptors of its own).
  // `run` is the search's record: a child outside 1..run.indexSpace stops
  // the batch, the parents come from its frontier where it holds their
  // level, the children go into it while it keeps them, and the index
  // tables (run.tables) take them while they are kept.
  // Throws std::bad_alloc or std::system_error when its buffers or its
  // threads cannot be had.
  ParallelLevels(unsigned threads, const ExpansionTables& tables, SearchRecord& run, const std::string& name);
  ~ParallelLevels();
  ParallelLevels(const ParallelLevels&) = delete;
  ParallelLevels& operator=(const ParallelLevels&) = delete;

  // What an expansion came to: the first child index (in parent and move
  // order) outside the index space, if there is one; and, when memory ran
  // short, the first parent left unexpanded (every parent before it is
  // expanded and its new records stored; the log holds nothing of the rest).
  struct Outcome {
    std::optional<std::int64_t> bad;
    std::int64_t shortAt = 0;  // 0: no parent was left
  };
  // Expands level L from its parent `from` on (records from..level.nLast of
  // the search file); the new records are numbered from run.found + 1, and
  // run.found (Sfound8) grows by their count. progress(first, last) is called, on this
  // thread, once the parents first..last are done. A failed read or write
  // of the search file ends the run with a message naming the file.
  Outcome Expand(std::int32_t L, const LevelRow& level, std::int64_t from,
                 const std::function<void(std::int64_t, std::int64_t)>& progress);

  unsigned threads() const { return members_; }

  // Waits until every record so far is written, but for the bytes after
  // the last whole block.
  void Flush();
  // Writes the last bytes too, when the levels are done: the file is whole,
  // and its flush to the disk is asked for (see background_sync.h).
  void Finish();

 private:
  struct Candidate {
    std::uint32_t h;     // state index
    std::uint32_t slot;  // parent in the batch * Ctot + move
  };
  using Bytes = AlignedBytes;
  // One batch's records on their way to the file: `size` bytes for the file
  // at `offset`, from data() + offset % kDirectBlock (the writer puts the bytes before
  // them in the block in front).
  struct Pending {
    std::unique_ptr<Bytes> bytes;
    std::int64_t offset = 0;
    std::size_t size = 0;
  };
  // A member's parents, read in whole blocks.
  struct ParentBlock {
    Bytes bytes;
    const std::uint8_t* first = nullptr;  // the member's first parent
  };

  std::size_t Bucket(std::uint32_t h) const { return static_cast<std::size_t>(((h - 1) / 60) >> shift_); }
  std::unique_ptr<Bytes> TakeBuffer();
  void Queue(Pending p);
  void Writer();
  // The bytes [from, from + n) of the file, whole blocks first and through
  // the ordinary descriptor when the block way is refused; "" or the reason.
  std::string Write(const std::uint8_t* src, std::size_t n, std::int64_t from);
  // Waits until the bytes [0, to) of the file can be read: on the disk in
  // whole blocks, or in whole blocks and the tail once the writer is idle;
  // sets levelDiskEnd_ and levelTail_ for ReadParents.
  void WaitForParents(std::int64_t to);
  // Reads records first..first+count-1 (below the `to` of the last wait)
  // into the member's block buffer.
  bool ReadParents(ParentBlock& block, std::int64_t first, std::int64_t count);
  // The buffers of the team, taken at its start.
  void Reserve();
  void StopOnFailure();
  // The flush of the whole file, on the flushing thread.
  void SyncWhole();
  // A buffer of TakeBuffer that goes back unused.
  void GiveBack(std::unique_ptr<Bytes> b);
  // Clears the bits the settling of a batch of `count` parents set.
  void Unsettle(std::int64_t count, int Ctot, std::uint64_t* words);

  Team team_;
  Team writers_;  // the writer thread's, for the parts of a batch
  const ExpansionTables& t_;
  SearchRecord& run_;
  std::int64_t R_;
  FoundTables& found_;
  unsigned members_;
  std::string name_;
  std::int64_t batch_;  // parents per batch
  int inFlight_;        // batches of records that may wait for the writer
  std::int64_t recordsMost_;  // records one batch may make
  int readFd_ = -1;   // through the cache
  int writeFd_ = -1;  // past the cache, -1 where the system does not allow it
  int plainFd_ = -1;  // through the cache
  bool directWrite_ = false;
  // The file: whole blocks up to diskEnd_, then tail_'s tailSize_ bytes
  // (the writer's while it writes); written_ is diskEnd_ as the level loop
  // sees it, under the mutex. What a batch's members read: the disk up to
  // levelDiskEnd_, then levelTail_ (empty unless the writer was idle).
  std::int64_t diskEnd_ = 0;
  Bytes tail_;
  std::size_t tailSize_ = 0;
  std::int64_t levelDiskEnd_ = 0;
  std::vector<std::uint8_t> levelTail_;
  int shift_ = 0;
  std::size_t buckets_ = 1;
  std::vector<std::vector<Candidate>> lists_;  // [member * buckets_ + bucket]
  std::vector<std::int64_t> wins_;             // [member * buckets_ + bucket]
  std::vector<std::optional<std::int64_t>> bad_;  // per member: first index outside the space
  std::vector<char> readFailed_;               // per member
  std::unique_ptr<std::uint32_t[]> slots_;     // per (parent, move): its index when it won, else 0
  std::vector<ParentBlock> parents_;           // per member
  std::vector<std::int64_t> base_;             // per member + 1: where its winners are numbered from

  // The writer: batches queued in order, buffers handed back for reuse.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Pending> queue_;
  std::vector<std::unique_ptr<Bytes>> spare_;
  int buffersOut_ = 0;   // buffers queued or being written
  std::int64_t written_ = 0;
  bool stop_ = false;
  std::string failure_;  // the first failed write, "" while none
  std::thread writer_;
};

}  // namespace zq
