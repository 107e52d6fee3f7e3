// The puzzle's geometry as the move table gives it: where every location
// lies on the grid, and what turn of the whole cube each attitude is.
//
// A location lies on a side exactly when that side's quarter turn changes
// the attitude of a cell at home there (a move gives back the attitude of a
// cell it does not touch). That gives every cell's place under every
// attitude as a point of the grid; and an attitude is the one turn of the
// cube that takes every home place to the place the table gives for it.
// Nothing here is typed in a second time: a table that is not one cube's
// gives no geometry at all.
#pragma once

#include <array>
#include <cstddef>

namespace zq {

inline constexpr int kGridCorners = 8;  // locations 1..8
inline constexpr int kGridCells = 20;   // and the edges, 9..20

// A place of the grid: per axis X, Y, Z, +1 on its "+" side, -1 on its "-"
// side, 0 on neither (a corner is on three sides, an edge on two).
using GridPoint = std::array<int, 3>;

// A turn of the cube as a signed permutation of the axes: axis k goes to
// axis to[k], its direction times sign[k].
struct CubeTurn {
  int to[3] = {0, 1, 2};
  int sign[3] = {1, 1, 1};
  GridPoint Of(const GridPoint& p) const {
    GridPoint q{};
    for (std::size_t k = 0; k < 3; ++k) q[static_cast<std::size_t>(to[k])] = sign[k] * p[k];
    return q;
  }
};

struct CubeGeometry {
  GridPoint home[kGridCells + 1]{};  // the home places of locations 1..20
  CubeTurn turn[25]{};               // what attitudes 1..24 turn

  // The location 1..20 at place p; 0 for a place that is none of them.
  int LocationAt(const GridPoint& p) const;
};

// Reads the geometry off the move table in memory (ReadMoveTable). False
// for a table that is not one cube's, or when no table is read.
bool DeriveCubeGeometry(CubeGeometry& g);

}  // namespace zq
