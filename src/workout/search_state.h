// What the search keeps for the run and hands on to its export steps: the
// level table, the level clock readings and its own copies of the configuration.
#pragma once

#include <cstdint>

#include "config/ein.h"
#include "emulator/sr_record.h"
#include "services/big_array.h"
#include "symbols/arr.h"

namespace zq {

// The records of level L are "-Sr.bim" records n1st..nLast (count of them).
struct LevelRow {
  std::int64_t nSeq = 0;
  std::int64_t n1st = 0;
  std::int64_t nLast = 0;
  std::int64_t count = 0;
};

// Clock 1 when the level's turn began, and the time since the previous
// level's turn began (the time spent expanding the previous level).
struct LevelTimes {
  double run = 0.0;
  double level = 0.0;
};

inline constexpr int kMaxLevel = 40;   // levels the tables can hold
inline constexpr int kMaxMoves = 30;   // moves a record can hold

// The copies of Ein fields the search takes at its first call: the working
// copies the other jobs take, and the cell count its records show.
struct SearchCopies : WorkingCopies {
  std::int32_t Vtotshow = 0;
};

// The two index-ordered tables of the result files, filled as the search
// stores each state, so that the export writes them without reading the
// search file back. Kept only when they fit the export's memory budget.
//   record[k-1]:   the "-Sr.bim" record of index k, 0 if not reached
//   distance[k-1]: its level + 1, 0 if not reached (untouched pages read as 0)
struct FoundTables {
  bool complete = false;  // every stored state of this search is in them
  BigArray<std::uint32_t> record;
  BigArray<std::uint8_t> distance;

  bool kept() const { return !record.empty(); }
  void Note(std::int64_t h, std::int64_t n, int level) {
    record[static_cast<std::size_t>(h - 1)] = static_cast<std::uint32_t>(n);
    distance[static_cast<std::size_t>(h - 1)] = static_cast<std::uint8_t>(level + 1);
  }
  void Release() {
    complete = false;
    record.Release();
    distance.Release();
  }
};

}  // namespace zq
