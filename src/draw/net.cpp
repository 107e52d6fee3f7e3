#include "draw/net.h"

#include "symbols/moves.h"

namespace zq::draw {

namespace {

// The side an axis's end is: X- 0, X+ 1, Y- 2, ...
int SideOf(int axis, int sign) { return 2 * axis + (sign > 0 ? 1 : 0); }

// Row and column (0..2, as on the 3x3x3) of the place p on face `side`, seen
// from outside; see the net in net.h.
void FrameOf(int side, const GridPoint& p, int& row, int& col) {
  const int x = p[0], y = p[1], z = p[2];
  switch (side) {
    case 0: row = 1 - z; col = 1 - y; break;  // X-, its right edge meets Y-
    case 1: row = 1 - z; col = y + 1; break;  // X+, its right edge meets Y+
    case 2: row = 1 - z; col = x + 1; break;  // Y-, the front
    case 3: row = 1 - z; col = 1 - x; break;  // Y+, its right edge meets X-
    case 4: row = y + 1; col = x + 1; break;  // Z-, its upper edge meets Y-
    default: row = 1 - y; col = x + 1; break; // Z+, its lower edge meets Y-
  }
}

// The facelet of place p on face `side`: the 2x2x2 has no middle row or column.
Facelet& At(Net& net, int side, const GridPoint& p) {
  int row = 0, col = 0;
  FrameOf(side, p, row, col);
  if (net.rubSize == 2) {
    row /= 2;
    col /= 2;
  }
  return net.at[side][row][col];
}

}  // namespace

std::string FaceName(int side) {
  const MoveSide& s = kMoveSides[side];
  return std::string(1, s.axis) + (s.plus ? "+" : "-");
}

void NetCell(int side, int& column, int& row) {
  static constexpr int kColumn[kFaces] = {0, 2, 1, 3, 1, 1};
  static constexpr int kRow[kFaces] = {1, 1, 1, 1, 2, 0};
  column = kColumn[side];
  row = kRow[side];
}

bool MakeNet(const CubeGeometry& g, int rubSize, std::span<const std::int32_t> va, Net& net, std::string& why) {
  const int cells = rubSize == 2 ? kGridCorners : kGridCells;
  if ((rubSize != 2 && rubSize != 3) || static_cast<int>(va.size()) != cells) {
    why = "the puzzle of size " + std::to_string(rubSize) + " takes " + (rubSize == 2 ? "8" : "20") +
          " attitudes, not " + std::to_string(va.size());
    return false;
  }
  net = Net{};
  net.rubSize = rubSize;
  if (rubSize == 3) {
    for (int side = 0; side < kFaces; ++side) net.at[side][1][1] = {side, 0, 0};
  }
  // Every place's facelets, with no cell yet.
  for (int L = 1; L <= cells; ++L)
    for (int k = 0; k < 3; ++k)
      if (const int c = g.home[L][static_cast<std::size_t>(k)]; c != 0) At(net, SideOf(k, c), g.home[L]).location = L;

  int holder[kGridCells + 1] = {};
  for (int h = 1; h <= cells; ++h) {
    const std::int32_t a = va[static_cast<std::size_t>(h - 1)];
    if (a == 0) continue;
    if (a < 1 || a > 24) {
      why = "the attitude of the cell of home location " + std::to_string(h) + " is " + std::to_string(a) +
            ", outside 1..24 (0: no cell)";
      return false;
    }
    const CubeTurn& t = g.turn[a];
    const GridPoint p = t.Of(g.home[h]);
    const int L = g.LocationAt(p);
    if (L < 1 || L > cells) {
      why = "attitude " + std::to_string(a) + " takes the cell of home location " + std::to_string(h) +
            " to no location of this puzzle";
      return false;
    }
    if (holder[L] != 0) {
      why = "the cells of home locations " + std::to_string(holder[L]) + " and " + std::to_string(h) +
            " are both at location " + std::to_string(L);
      return false;
    }
    holder[L] = h;
    // Each of the cell's own facelets shows its home side's colour on the
    // side its turn takes it to.
    for (int k = 0; k < 3; ++k) {
      const int c = g.home[h][static_cast<std::size_t>(k)];
      if (c == 0) continue;
      Facelet& f = At(net, SideOf(t.to[k], t.sign[k] * c), p);
      f.colour = SideOf(k, c);
      f.piece = h;
    }
  }
  return true;
}

}  // namespace zq::draw
