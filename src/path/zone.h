// A zone of the solver as zq-path reads it: its record, its distance table and
// its indexer, and the Discord it gives a state.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "config/ein.h"
#include "emulator/prepared_indexer.h"
#include "path/mapped_table.h"
#include "symbols/moves.h"

namespace zq::path {

inline constexpr int kCells = 20;

inline constexpr std::uint32_t Bit(int L) { return std::uint32_t{1} << (L - 1); }

// Attitudes by home location: entry L-1 is the attitude (0..24) of the cell at
// home location L; 0 where the puzzle has no cell.
using State = std::array<std::uint8_t, kCells>;

struct Zone {
  int number = 0;              // 1..9
  EinRecord record{};          // the zone's search record
  MappedTable table;
  PreparedIndexer indexer;     // the zone's cells under its puzzle size and move count
  std::vector<int> moves;      // the move codes of the zone's search, in its order
  // The masks of the solver: cells (bit L-1 for home location L) that must
  // hold a cell, cells that must be solved; `refused` when a mask entry is
  // negative (the zone then never yields a Discord).
  std::uint32_t needCells = 0, solvedCells = 0;
  bool refused = false;
  // The zone's search ended because a level added nothing (not at its level
  // limit): every state its moves reach from the seed is in the table.
  bool complete = false;

  // The zone's Discord for the state: -1 when the zone yields none (its masks
  // reject the state, or the state has no index in the zone).
  int Discord(const State& s) const;
  // Whether the state is the zone's solved one, as its cells tell: every cell
  // of the zone and of its solved mask at home, every cell of its need mask
  // there. (A Discord of 0 says the same, when the table holds the truth.)
  bool Solved(const State& s) const;
  // The home location (1..20) of the first cell that keeps the zone from
  // being solved; 0 when it is solved.
  int Unsolved(const State& s) const;
};

// The face (0..5) a move code turns: X-, X+, Y-, Y+, Z-, Z+ (the sides of
// the move codes); -1 for no move.
inline constexpr std::array<std::int8_t, 19> kFaceOf = [] {
  std::array<std::int8_t, 19> face{};
  for (int m = 0; m <= 18; ++m) face[static_cast<std::size_t>(m)] = static_cast<std::int8_t>(SideOf(m));
  return face;
}();
inline int FaceOf(int move) { return move >= 0 && move <= 18 ? kFaceOf[static_cast<std::size_t>(move)] : -1; }

}  // namespace zq::path
