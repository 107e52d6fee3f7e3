// The search's run as one record: what MinStepSolver builds at the seed and
// hands to the level loops and the export, instead of each room keeping its
// own share of the run.
#pragma once

#include <cstdint>

#include "emulator/emulator.h"
#include "workout/level_store.h"
#include "workout/search_state.h"

namespace zq {

struct SearchRecord {
  // The configuration the search copied at its first call (moves and cells).
  SearchCopies copies{};
  // The index space: every index of the search lies in 1..indexSpace.
  std::int64_t indexSpace = 0;
  // Records stored so far. The emulator numbers the record it builds from
  // this count (Sfound8 + 1), so the record holds the emulator's counter.
  std::int64_t& found = Sfound8;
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
};

// The record of the run, never destroyed: a run that ends on a failed write
// (on the calling thread while the team is at work) must not take the tables
// from under the team. NSEQS, RSECS0010, LastLevel, Copies, Found, Levels
// and Lists are its fields under the names the level loop and the files use.
extern SearchRecord& Search;

}  // namespace zq
