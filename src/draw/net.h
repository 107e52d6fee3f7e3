// The facelets of a state, face by face as the picture lays them out: the
// colour each shows, the location it sits on and the piece it belongs to.
//
// The faces are the six sides of the moves, in the order X-, X+, Y-, Y+, Z-,
// Z+ (kMoveSides); each face's colour is the colour of its centre, which no
// move turns. The net is a cross, each face seen from outside the cube:
//
//            Z+
//       X-   Y-   X+   Y+
//            Z-
//
// Y- is the front, Z+ the top (its lower edge meets Y-, its upper edge Y+),
// X+ the right and Y+ the back; Z- hangs below the front, its upper edge
// meeting it. Where the pieces are comes from the geometry of the move
// table (cube_geometry.h) only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "emulator/cube_geometry.h"

namespace zq::draw {

inline constexpr int kFaces = 6;

struct Facelet {
  int colour = -1;   // the side (0..5) whose colour it shows; -1: no cell given for its place
  int location = 0;  // the location 1..20 of its place; 0 for a centre
  int piece = 0;     // the home location of the cell that shows it; 0 for a centre or none
};

struct Net {
  int rubSize = 3;  // 2 or 3 facelets a row
  Facelet at[kFaces][3][3]{};  // [face][row][column], rows from the top, columns from the left
};

// The face name ("X-" .. "Z+") of side 0..5.
std::string FaceName(int side);

// Where the net puts face `side`: its column (0..3) and row (0..2) of the cross.
void NetCell(int side, int& column, int& row);

// The net of the puzzle of size rubSize (2 or 3) in the state given as
// attitudes by home location: va[L - 1] is the attitude (1..24) of the cell
// whose home is L, 0 for no cell; the 2x2x2 takes 8 entries, the 3x3x3 20.
// False, with the reason in `why`, when two cells are at one place (or the
// list does not fit the puzzle).
bool MakeNet(const CubeGeometry& g, int rubSize, std::span<const std::int32_t> va, Net& net, std::string& why);

}  // namespace zq::draw
