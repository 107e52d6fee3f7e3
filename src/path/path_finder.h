// The path finder: from the solver's configuration and its zone tables, a
// list of moves that takes the configured state to the solved one: every
// zone's cells, and so every cell, at home.
//
// Consecutive zones whose searches used the same move list form a stage. Each
// stage is an iterative-deepening search over its own move list, bounded below
// by the largest Discord of the zones that bound it; a stage ends when the
// cells of all its zones, and of the earlier zones, are at home (the cells
// say so, never a table). Moves are added at the state's scrambled end (the
// end where one move changes a zone's Discord by at most one), so the bound
// never overestimates and each stage's path is as short as its move list
// allows. Of the shortest paths, a stage gives the first in the order of its
// move list, at every thread count.
//
// That line, stage by stage, is rarely the shortest whole line: a first stage
// a move or two longer, or another of the same length, often leaves a second
// stage shorter by more. So with two stages (and an effort above 0) the
// search goes through many first stages (those up to `effort` moves longer
// than the shortest, in the cube as it is and turned, see Frame) and looks for
// the shortest whole line over all of them: round by round, the whole length
// raised by one, each first stage followed by a second stage bounded by what
// is left of it. The rounds, and the first stages, are counted in moves, not
// seconds, so the line is the same at every thread count and on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "path/problem.h"
#include "path/shortage.h"

namespace zq::path {

struct Limits {
  int maxLength = 30;        // per stage
  // How far the search looks beyond the first stage-optimal line for a
  // shorter whole line: first stages up to `effort` moves longer than the
  // shortest, in every frame (see Frame), each followed by the later stages.
  // 0: the first line found, stage by stage.
  int effort = 2;
  static constexpr int kEffortMost = 6;
  // The most first stages taken of one length in one frame.
  static constexpr std::size_t kFirstStagesEach = 2000;
  double seconds = 0;        // 0: no time limit
  unsigned threads = 1;
  // A stage follows the zones it can by their coordinates (see
  // coordinates.h) from its first iteration that starts after this long,
  // once it has run as long as laying out their tables takes: a short search
  // never pays for that. 0: from the first iteration, whatever it takes.
  double followAfter = 0.25;
  // On the same terms, a zone table of at least this many bytes that is not
  // followed is read packed (packed.h): a smaller one stays in the cache as
  // it is.
  std::int64_t packFrom = std::int64_t{4} << 20;
};

struct StageReport {
  int length = -1;           // moves of the stage's path; -1 when it was not finished
  int startBound = 0;        // the bound of the state the stage started from
  std::uint64_t nodes = 0;   // states expanded
  std::uint64_t children = 0;  // states whose bound was looked up
  int packed = 0;            // bounding zones read packed (packed.h) by the end
  double seconds = 0;
};

enum class Outcome { kSolved, kLimited, kRefused };

struct Result {
  Outcome outcome = Outcome::kRefused;
  std::vector<int> path;     // the moves found (the finished stages' when limited)
  std::string message;       // why it did not finish
  std::vector<StageReport> stages;  // of the line printed
  // The frame of the problem the line was found in: its stages are those of
  // the state as the frame sees it, each move turned back (Frame::back).
  std::size_t frame = 0;
  std::uint64_t firstStages = 0;  // first stages tried, the first line's included
};

Result FindPath(const Problem& p, const Limits& limits);

// The proof of a result (proof.cpp): its line applied to the start state with
// the emulator's move table, stage by stage. After each finished stage the
// stage's zones, and the earlier ones it can disturb, must be solved by their
// cells; along the way every bounding zone's Discord must agree with the
// cells (0 exactly where they are solved, never -1) and change by at most one
// a move; and a solved result must leave every cell at home. "" when all
// hold; otherwise one line naming the zone whose table misled the search (or
// the cell left off home).
std::string ProofFault(const Problem& p, const Result& r);

// Where zone z's Discord of the state disagrees with its cells (0 where they
// are not solved, or anything but 0 where they are): one line naming the
// zone and its table; "" when they agree.
std::string Disagreement(const Zone& z, const State& s);

// A cell that no zone holds (in its cells or its solved mask) and that no
// path of the zones can be shown to leave at home: one that is not at home,
// or that a move of some stage takes from home. "" when there is none.
std::string CellNoZoneHolds(const Problem& p);

}  // namespace zq::path
