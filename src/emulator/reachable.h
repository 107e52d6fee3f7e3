// Whether moves can reach a state from solved.
//
// Every move keeps four things of the whole puzzle as they are, so a state
// that breaks one of them is reached by no sequence of moves:
//   - the corners' order and the edges' order are both even or both odd (a
//     quarter turn cycles four corners and four edges, a half turn swaps two
//     pairs of each);
//   - the corners' twists add up to a whole turn (0 mod 3);
//   - the edges' flips add up to an even number;
//   - no two cells share a place.
// On the 2x2x2 (corners only, corner 8 the still reference) every order of
// the corners is reached: only the twists and the places count.
//
// The geometry comes from the move table itself: a cell is on a side exactly
// when that side's quarter turn changes its attitude, which gives every
// cell's place under every attitude as a point of the grid; and an attitude
// is the one turn of the cube that takes every home place to the place that
// attitude gives.
// A corner's twist is where its own Z face points (thirds of a turn, counted
// one way round the corner from the place's Z face); an edge is flipped when
// its own first face (Z, else Y) does not lie on its place's first face.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zq {

enum class Reach {
  kReached,     // keeps every rule: some sequence of moves gives it
  kNotReached,  // breaks a rule (said in `broken`)
  kNotJudged,   // a cell is missing or outside 1..24, or the puzzle size is neither 2 nor 3
};

struct ReachVerdict {
  Reach reach = Reach::kNotJudged;
  std::string broken;  // the rules the state breaks, in words, "; " between two
};

// The state of the puzzle of size rubSize (2 or 3) given by attitudes by home
// location, as the solver's Ein%VA holds them: va[k] is the attitude of the
// cell whose home location is k + 1. The 2x2x2 reads entries 1..8, the 3x3x3
// entries 1..20; a shorter list, or an entry among them outside 1..24 (0: no
// cell), is not judged. Needs the move table read (ReadMoveTable); without it,
// or with a table that is not one cube's, nothing is judged.
ReachVerdict JudgeReach(std::int32_t rubSize, std::span<const std::int32_t> va);

}  // namespace zq
