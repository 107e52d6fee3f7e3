// Whether moves can reach a state: the rules every move keeps, with the
// geometry read off the move table (see reachable.h).
#include "emulator/reachable.h"

#include <array>
#include <string>
#include <vector>

#include "emulator/cube_geometry.h"
#include "emulator/emulator.h"

namespace zq {

namespace {

constexpr int kCorners = kGridCorners;  // home locations 1..8
constexpr int kCells = kGridCells;      // and the edges, 9..20
constexpr int kX = 0, kY = 1, kZ = 2;

using Point = GridPoint;
using Turn = CubeTurn;
using Geometry = CubeGeometry;

// The twist of a corner at place p whose own Z face now lies on `axis`:
// thirds of a turn from the place's Z face, counted one way round every
// corner (seen from outside, Z, X, Y run one way where the product of the
// place's signs is positive, the other way where it is negative).
int Twist(const Point& p, int axis) {
  if (axis == kZ) return 0;
  const bool zxy = p[0] * p[1] * p[2] > 0;
  return (axis == kX) == zxy ? 1 : 2;
}

// An edge's first face: its Z face, else its Y face.
int FirstAxis(const Point& p) { return p[kZ] != 0 ? kZ : p[kY] != 0 ? kY : kX; }

// Whether the places of `count` cells from home `first` on, by home
// location, make an odd order.
bool Odd(const int* at, int first, int count) {
  bool seen[kCells + 1] = {};
  int cycles = 0;
  for (int h = first; h < first + count; ++h) {
    if (seen[h]) continue;
    ++cycles;
    for (int k = h; !seen[k]; k = at[k]) seen[k] = true;
  }
  return (count - cycles) % 2 != 0;
}

const char* Parity(bool odd) { return odd ? "odd" : "even"; }

}  // namespace

ReachVerdict JudgeReach(std::int32_t rubSize, std::span<const std::int32_t> va) {
  if (rubSize != 2 && rubSize != 3) return {};
  const int cells = rubSize == 2 ? kCorners : kCells;
  if (static_cast<int>(va.size()) < cells || !MoveTableRead()) return {};
  for (int h = 1; h <= cells; ++h)
    if (va[static_cast<std::size_t>(h - 1)] < 1 || va[static_cast<std::size_t>(h - 1)] > 24) return {};
  Geometry g;
  if (!DeriveCubeGeometry(g)) return {};

  ReachVerdict v;
  int at[kCells + 1] = {};      // the place of each cell, as the home location that is there
  int holder[kCells + 1] = {};  // the cell at each place
  int twist = 0, flips = 0;
  for (int h = 1; h <= cells; ++h) {
    const Turn& t = g.turn[va[static_cast<std::size_t>(h - 1)]];
    const Point p = t.Of(g.home[h]);
    const int L = g.LocationAt(p);
    if (L == 0) return {};
    if (holder[L] != 0) {
      v.reach = Reach::kNotReached;
      v.broken = "the cells of home locations " + std::to_string(holder[L]) + " and " + std::to_string(h) +
                 " are both at location " + std::to_string(L);
      return v;
    }
    holder[L] = h;
    at[h] = L;
    if (h <= kCorners)
      twist += Twist(p, t.to[kZ]);
    else
      flips += t.to[FirstAxis(g.home[h])] != FirstAxis(p);
  }

  std::vector<std::string> broken;
  if (rubSize == 3) {
    const bool corners = Odd(at, 1, kCorners), edges = Odd(at, kCorners + 1, kCells - kCorners);
    if (corners != edges)
      broken.push_back(std::string("the corners are in ") + Parity(corners) + " order and the edges in " +
                       Parity(edges) + " order, where every move keeps the two alike");
  }
  if (twist % 3 != 0)
    broken.push_back(std::string("the corners' twists add up to ") + (twist % 3 == 1 ? "one third" : "two thirds") +
                     " of a turn, where every move keeps their sum whole");
  if (rubSize == 3 && flips % 2 != 0)
    broken.push_back("an odd number of edges are flipped, where every move keeps the number even");
  v.reach = broken.empty() ? Reach::kReached : Reach::kNotReached;
  for (const std::string& b : broken) v.broken += (v.broken.empty() ? "" : "; ") + b;
  return v;
}

}  // namespace zq
