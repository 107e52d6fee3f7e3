// The working memory of the search's two phases, beside what the budget
// keeps for the visited log, the index tables, the state list and the
// frontier: what the level loop and the export work in (their batches,
// blocks and buffers), for a given thread count and zone. The budget minus
// the log minus that working memory is what is left for the rest; where the
// budget is tight, the buffers shrink (fewer parents per batch, fewer
// batches waiting for the writer, smaller blocks, fewer threads gathering
// lines) down to a fixed floor. The sizes never change a byte of the files.
#pragma once

#include <cstdint>

namespace zq {

// How the level loop works: whether the levels may go to the team of
// threads, its parents per batch and the batches of records that may wait
// for the writer, and records per block of the one-thread loop's reads and
// writes.
struct LoopWorking {
  bool team = false;
  std::int64_t batch = 0;
  int inFlight = 0;
  std::int64_t recordBlock = 0;
};

// The records a batch of the team may make, per parent: a batch that makes
// more is settled again in halves, so that a buffer of records never takes
// more than batch x this x 88 bytes.
inline constexpr std::int64_t kRecordsPerParentMost = 8;

inline constexpr LoopWorking kLoopWorkingMost{true, std::int64_t{1} << 17, 3, 4096};
// The least batch of the team: below it the levels go on one thread.
inline constexpr std::int64_t kTeamBatchLeast = 4096;
// The least of all: one thread, and blocks of 1024 records.
inline constexpr LoopWorking kLoopWorkingLeast{false, 0, 0, 1024};

// The most bytes the level loop works in on `threads` threads for `Ctot`
// moves and an index space of R states (the one-thread loop alone when
// there is one thread or the levels do not go to the team).
std::int64_t LevelLoopWorkingBytes(const LoopWorking& w, unsigned threads, int Ctot, std::int64_t R);

// The largest way of working whose bytes fit `allowance`: on the team, its
// batch halves first (down to kTeamBatchLeast parents), then fewer batches
// wait for the writer; then one thread, whose blocks halve down to the
// least; below the least, the least.
LoopWorking LevelLoopWorkingWithin(std::int64_t allowance, unsigned threads, int Ctot, std::int64_t R);

// How the export's passes over the indices work: indices per block, the
// threads that read the search file for the state list's lines, and
// records per block they read.
struct ExportWorking {
  std::int64_t indexBlock = 0;
  unsigned gatherers = 0;
  std::int64_t gatherBlock = 0;
};

inline constexpr std::int64_t kIndexBlockMost = std::int64_t{1} << 20;
inline constexpr std::int64_t kIndexBlockLeast = 2048;
inline constexpr std::int64_t kGatherBlockMost = 65536;
inline constexpr std::int64_t kGatherBlockLeast = 256;

// The bytes a line of the state list takes at most for `moves` moves.
std::int64_t ListLineBytes(int moves);

// The most bytes the export's passes work in on `threads` threads, for an
// index space of R states, `found` states of which `listed` are listed
// with lines of at most `moves` moves; `gathering`: the lines' data is read
// back from the search file.
struct ExportShape {
  std::int64_t R = 0;
  std::int64_t found = 0;
  std::int64_t listed = 0;
  int moves = 0;
  bool gathering = false;
};
std::int64_t ExportWorkingBytes(const ExportWorking& w, unsigned threads, const ExportShape& zone);

// The largest way of working whose bytes fit `allowance`: the index blocks
// halve first (down to 2^18), then fewer threads gather, then the blocks
// shrink to the least; below the least, the least.
ExportWorking ExportWorkingWithin(std::int64_t allowance, unsigned threads, const ExportShape& zone);

// The floors: the least working memory of each phase on `threads` threads,
// before the search knows how many states it finds and how long the lines
// are (the most of both).
std::int64_t LevelLoopFloorBytes(unsigned threads, int Ctot, std::int64_t R);
std::int64_t ExportFloorBytes(unsigned threads, std::int64_t R);

}  // namespace zq
