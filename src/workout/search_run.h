// The search's run as one record: what MinStepSolver builds for each run and
// hands to the level loops and the export, instead of each room keeping its
// own share of the run.
#pragma once

#include <cstdint>

#include "workout/level_store.h"
#include "workout/search_state.h"
#include "workout/working_memory.h"

namespace zq {

struct SearchRecord {
  // The configuration the search copied at its first call (moves and cells).
  SearchCopies copies{};
  // The index space: every index of the search lies in 1..indexSpace.
  std::int64_t indexSpace = 0;
  // Records stored so far. The emulator is handed this count and numbers the
  // record it builds from it (Sfound8 + 1).
  std::int64_t found = 0;
  // The level table, the clock readings of each level and the last level.
  Arr<LevelRow, 0, kMaxLevel> levels{};
  Arr<LevelTimes, -1, kMaxLevel> times{};
  std::int32_t lastLevel = 0;
  // The index tables filled as the states are stored, the frontier in short
  // form and the state list's states.
  FoundTables tables;
  LevelStore frontier;
  ListStore stateList;
  // Bytes the search and its export may keep in memory; below 0, the run's
  // budget (ZQ_MEMORY, or half the available memory).
  std::int64_t budget = -1;
  // How the level loop works within what the budget leaves it (its batches
  // and blocks); the most until the search file is opened.
  LoopWorking loopWorking = kLoopWorkingMost;

  // The fields under the names the level loop and the files use.
  std::int64_t& Sfound8() { return found; }
  Arr<LevelRow, 0, kMaxLevel>& NSEQS() { return levels; }
  Arr<LevelTimes, -1, kMaxLevel>& RSECS0010() { return times; }
  std::int32_t& LastLevel() { return lastLevel; }
  SearchCopies& Copies() { return copies; }
  FoundTables& Found() { return tables; }
  LevelStore& Levels() { return frontier; }
  ListStore& Lists() { return stateList; }
};

}  // namespace zq
