// The geometry read off the move table (see cube_geometry.h).
#include "emulator/cube_geometry.h"

#include "emulator/emulator.h"
#include "symbols/moves.h"

namespace zq {

namespace {

// Where the move table puts the cell of home L under attitude a: on each side
// whose quarter turn changes its attitude. False when that is both sides of
// one axis.
bool PlaceOf(int L, int a, GridPoint& p) {
  p = {0, 0, 0};
  for (const MoveSide& s : kMoveSides) {
    if (AECAV(s.codes[0], a, L) == a) continue;
    int& c = p[static_cast<std::size_t>(s.axis - 'X')];
    if (c != 0) return false;
    c = s.plus ? 1 : -1;
  }
  return true;
}

int Sides(const GridPoint& p) { return (p[0] != 0) + (p[1] != 0) + (p[2] != 0); }

}  // namespace

int CubeGeometry::LocationAt(const GridPoint& p) const {
  for (int L = 1; L <= kGridCells; ++L)
    if (home[L] == p) return L;
  return 0;
}

bool DeriveCubeGeometry(CubeGeometry& g) {
  if (!MoveTableRead()) return false;
  for (int L = 1; L <= kGridCells; ++L) {
    if (!PlaceOf(L, 1, g.home[L]) || Sides(g.home[L]) != (L <= kGridCorners ? 3 : 2)) return false;
    for (int M = 1; M < L; ++M)
      if (g.home[M] == g.home[L]) return false;
  }
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int a = 1; a <= 24; ++a) {
    GridPoint at[kGridCells + 1];
    for (int L = 1; L <= kGridCells; ++L)
      if (!PlaceOf(L, a, at[L])) return false;
    bool found = false;
    for (int o = 0; o < 6 && !found; ++o) {
      for (int signs = 0; signs < 8 && !found; ++signs) {
        CubeTurn t;
        for (int k = 0; k < 3; ++k) {
          t.to[k] = kOrders[o][k];
          t.sign[k] = (signs >> k & 1) != 0 ? -1 : 1;
        }
        bool fits = true;
        for (int L = 1; L <= kGridCells && fits; ++L) fits = t.Of(g.home[L]) == at[L];
        if (fits) {
          g.turn[a] = t;
          found = true;
        }
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace zq
