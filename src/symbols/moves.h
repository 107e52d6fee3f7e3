// Move codes: which side each turns, its inverse, and the moves of the 2x2x2.
//
// Codes 1..18 are the turns: per side a quarter turn one way (-90), the other
// way (+90) and a half turn (180). 0 is no move and 19 the solved check, both
// their own inverses. A negative code in the solver's dialogue takes the move
// off the solved end of a state.
//
//   side   -90  +90  180
//   X-      1    2   13
//   X+      3    4   14
//   Y-      5    6   15
//   Y+      7    8   16
//   Z-      9   10   17
//   Z+     11   12   18
//
// The 2x2x2 turns only the minus sides (corner 8, on the three plus sides,
// stays put and is the reference), so it has 9 moves.
#pragma once

#include <cstdint>

namespace zq {

inline constexpr int kMoveCodes = 20;  // codes 0..19
inline constexpr int kTurns = 18;      // codes 1..18

struct MoveSide {
  char axis;              // 'X', 'Y' or 'Z'
  bool plus;              // the plus side of its axis
  std::int32_t codes[3];  // -90, +90, 180
};

// In the order X-, X+, Y-, Y+, Z-, Z+: each axis its minus side first.
inline constexpr MoveSide kMoveSides[6] = {
    {'X', false, {1, 2, 13}}, {'X', true, {3, 4, 14}},  {'Y', false, {5, 6, 15}},
    {'Y', true, {7, 8, 16}},  {'Z', false, {9, 10, 17}}, {'Z', true, {11, 12, 18}},
};

// The side (0..5, an index of kMoveSides) a turn 1..18 turns; -1 for any other code.
constexpr int SideOf(int code) {
  for (int s = 0; s < 6; ++s)
    for (std::int32_t c : kMoveSides[s].codes)
      if (c == code) return s;
  return -1;
}

// NCINV(0..19): the inverse of each move code. Quarter turns swap within their
// side; 0, the half turns 13..18 and 19 are their own inverses.
inline constexpr std::int32_t kNCINV[kMoveCodes] = {0, 2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 13, 14, 15, 16, 17, 18, 19};
constexpr std::int32_t NCINV(int m) { return kNCINV[m]; }

// Whether the move (a code or its negative) turns a plus side, or a minus
// side: the 2x2x2 turns the minus sides only. No move and the solved check
// turn neither.
constexpr bool OnPlusSide(int m) {
  const int s = SideOf(m < 0 ? -m : m);
  return s >= 0 && kMoveSides[s].plus;
}
constexpr bool TurnsOnPocket(int m) {
  const int s = SideOf(m < 0 ? -m : m);
  return s >= 0 && !kMoveSides[s].plus;
}

// How many moves the puzzle of RubSize 2 or 3 has: the longest move list its
// searches take.
inline constexpr int kPocketTurns = 9;
// The 2x2x2's moves in rising order: its move list before any configuration is read.
inline constexpr std::int32_t kPocketMoves[kPocketTurns] = {1, 2, 5, 6, 9, 10, 13, 15, 17};
constexpr int TurnsOf(int rub_size) { return rub_size == 2 ? kPocketTurns : kTurns; }

// The highest code the 2x2x2 turns: the last row of a table over its moves.
inline constexpr int kLastPocketTurn = 17;

namespace moves_check {

constexpr bool EachTurnOnOneSide() {
  for (int code = 1; code <= kTurns; ++code) {
    int seen = 0;
    for (const MoveSide& s : kMoveSides)
      for (std::int32_t c : s.codes) seen += c == code ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}

constexpr bool InversesPairQuarterTurnsOnTheirSide() {
  for (int code = 0; code < kMoveCodes; ++code) {
    if (NCINV(NCINV(code)) != code) return false;
    if (code >= 1 && code <= kTurns && SideOf(NCINV(code)) != SideOf(code)) return false;
  }
  for (const MoveSide& s : kMoveSides) {
    if (NCINV(s.codes[0]) != s.codes[1] || NCINV(s.codes[2]) != s.codes[2]) return false;
  }
  return NCINV(0) == 0 && NCINV(19) == 19;
}

constexpr bool SidesAlternateByAxis() {
  for (int s = 0; s < 6; ++s) {
    if (kMoveSides[s].plus != (s % 2 == 1) || kMoveSides[s].axis != "XYZ"[s / 2]) return false;
  }
  return true;
}

constexpr bool PocketMovesRiseAndTurnOnPocket() {
  for (int k = 0; k < kPocketTurns; ++k) {
    if (!TurnsOnPocket(kPocketMoves[k]) || (k > 0 && kPocketMoves[k] <= kPocketMoves[k - 1])) return false;
  }
  return true;
}

constexpr bool PocketCountAndLast() {
  int count = 0;
  int last = 0;
  for (int code = 1; code <= kTurns; ++code) {
    if (TurnsOnPocket(code)) {
      ++count;
      last = code;
    }
  }
  return count == kPocketTurns && last == kLastPocketTurn && TurnsOnPocket(-1) && !TurnsOnPocket(0) &&
         !TurnsOnPocket(19) && OnPlusSide(-3) && !OnPlusSide(0) && !OnPlusSide(19) && !OnPlusSide(-13);
}

static_assert(EachTurnOnOneSide(), "every turn 1..18 belongs to exactly one side");
static_assert(InversesPairQuarterTurnsOnTheirSide(), "the inverse of a quarter turn is the other quarter turn of its side");
static_assert(SidesAlternateByAxis(), "the sides come as X-, X+, Y-, Y+, Z-, Z+");
static_assert(PocketCountAndLast(), "the 2x2x2 turns the nine moves of the minus sides");
static_assert(PocketMovesRiseAndTurnOnPocket(), "the 2x2x2's move list holds each of its moves once, in rising order");

}  // namespace moves_check

}  // namespace zq
