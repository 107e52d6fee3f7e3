// What zq-draw makes: the map of the locations, the picture of a state, the
// table of the moves, each from the geometry of the move table; and the state
// a working folder's namelist holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/cube_geometry.h"

namespace zq::draw {

// Reads "Data-Emulator.txt" of the current folder (a fault in it ends the run
// with one line naming the file and the block) and the geometry it gives.
// False, with the reason, when the table is not one cube's.
bool LoadGeometry(CubeGeometry& g, std::string& why);

// The state to draw: attitudes by home location (entry L - 1 for home L,
// 0 for no cell), 8 of them for the 2x2x2 and 20 for the 3x3x3.
struct State {
  std::int32_t rubSize = 3;
  std::vector<std::int32_t> va;
  std::vector<std::string> title;  // the picture's title lines
};

// The state of the current folder's namelist: a solver's Ein%VA, or the
// state a scramble's move list ends in. False, with one line in `why`, for
// a namelist that cannot be read or is neither, or whose fields are out of
// the job's ranges.
bool FolderState(const CubeGeometry& g, State& s, std::string& why);

// The state of attitudes given on the command line: whole numbers 0..24
// separated by blanks or commas, or one word of the letters the program
// prints ("a".."x", "." for no cell); 8 for the 2x2x2, 20 for the 3x3x3.
bool ParseAttitudes(std::int32_t rubSize, const std::string& text, State& s, std::string& why);

// The SVG picture of the state; false, with the reason, when its cells do not
// make an arrangement (two at one place). `note` receives what the picture
// says besides, when the state is one no moves reach ("" otherwise).
bool StateSvg(const CubeGeometry& g, const State& s, std::string& svg, std::string& note, std::string& why);

// The map: every location's number on its piece's facelets, the faces named
// by the sides of the moves (rubSize 2: corner 8 marked as the reference).
std::string MapSvg(const CubeGeometry& g, std::int32_t rubSize);

// The table of the move codes 1..18 in Markdown: side, turn, and the
// locations each moves, as cycles of places.
std::string MovesTable(const CubeGeometry& g);

}  // namespace zq::draw
