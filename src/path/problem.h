// The problem zq-path solves, as read from a solver's working folder: the
// start state, the zones, the stages they form, the move table and the frames
// (the cube turned) the search may solve the state in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "path/zone.h"

namespace zq::path {

struct Stage {
  std::vector<int> moves;                 // move codes, in the order of the zones' move list
  std::vector<const Zone*> own;           // the stage's zones
  std::vector<const Zone*> bounds;        // zones whose Discord bounds the rest of the path
  std::vector<const Zone*> keep;          // earlier zones that the stage's moves can disturb
  std::uint32_t boundCells = 0;           // the cells of the bounding zones (bit L-1 for home L)
};

// A whole cube's rotation as a relabelling: the state turned with the cube,
// each cell renamed by the home it is turned to, so that the zones solve the
// cells the rotation brings to their homes. A line found for the relabelled
// state, each move mapped back, solves the state itself.
struct Frame {
  int rotation = 1;                 // the attitude of the rotation (1: none)
  std::uint8_t home[kCells] = {};   // home location L-1 goes to home[L-1]
  std::uint8_t attitude[25] = {};   // an attitude as seen in the frame
  std::uint8_t back[19] = {};       // the frame's move m is back[m] outside it

  State Relabel(const State& s) const {
    State out{};
    for (int L = 0; L < kCells; ++L) out[home[L]] = attitude[s[L]];
    return out;
  }
};

struct Problem {
  std::int32_t rubSize = 0;
  std::int32_t vtot = 0;
  State start{};
  std::vector<std::unique_ptr<Zone>> zones;  // one per zone number used
  std::vector<Stage> stages;
  // next[m][L-1][a]: the attitude of the cell at home location L, attitude a,
  // after move code m added at the scrambled end (as the dialogue applies it).
  std::uint8_t next[19][kCells][25] = {};
  // The frames the search may solve the state in: the state as it is first,
  // then one rotation for each other way the zones can lie on the cube (see
  // Frames); only the first where the zones do not hold every cell.
  std::vector<Frame> frames;

  void Apply(const State& s, int move, State& out) const {
    const auto& t = next[move];
    for (int L = 0; L < kCells; ++L) out[L] = t[L][s[L]];
  }
};

// Reads "ZQ3.ini", the namelist it names, the indexer's and the move algebra's
// data files and every configured zone, in `folder` (a solver's working
// folder; "." the working folder itself). False, with one line saying why in
// `why`, for input that cannot be used.
bool LoadProblem(Problem& p, const std::string& folder, std::string& why);

// The frames of a loaded problem (problem.cpp): the state as it is, and,
// where the zones hold every cell of a whole 3x3x3 and there is more than
// one stage, one rotation for each other set of cells the zones then solve.
void MakeFrames(Problem& p);

}  // namespace zq::path
