// Whether moves can reach a state: the rules every move keeps, with the
// geometry read off the move table (see reachable.h).
#include "emulator/reachable.h"

#include <array>
#include <string>
#include <vector>

#include "emulator/emulator.h"
#include "symbols/moves.h"

namespace zq {

namespace {

constexpr int kCorners = 8;   // home locations 1..8
constexpr int kCells = 20;    // and the edges, 9..20
constexpr int kX = 0, kY = 1, kZ = 2;

// A place of the grid: per axis X, Y, Z, +1 on its "+" side, -1 on its "-"
// side, 0 on neither (a corner is on three sides, an edge on two).
using Point = std::array<int, 3>;

// A turn of the cube as a signed permutation of the axes: axis k goes to
// axis to[k], its direction times sign[k].
struct Turn {
  int to[3] = {kX, kY, kZ};
  int sign[3] = {1, 1, 1};
  Point Of(const Point& p) const {
    Point q{};
    for (int k = 0; k < 3; ++k) q[static_cast<std::size_t>(to[k])] = sign[k] * p[static_cast<std::size_t>(k)];
    return q;
  }
};

struct Geometry {
  Point home[kCells + 1];  // the home places of locations 1..20
  Turn turn[25];           // what attitudes 1..24 turn
};

// Where the move table puts the cell of home L under attitude a: on each side
// whose quarter turn changes its attitude (a move gives back the attitude of
// a cell it does not touch). False when that is both sides of one axis.
bool PlaceOf(int L, int a, Point& p) {
  p = {0, 0, 0};
  for (const MoveSide& s : kMoveSides) {
    if (AECAV(s.codes[0], a, L) == a) continue;
    int& c = p[static_cast<std::size_t>(s.axis - 'X')];
    if (c != 0) return false;
    c = s.plus ? 1 : -1;
  }
  return true;
}

int Sides(const Point& p) { return (p[0] != 0) + (p[1] != 0) + (p[2] != 0); }

// The home places, and for each attitude the one turn that takes every home
// place where the table puts that cell under it. False for a table that is
// not one cube's (then nothing is judged).
bool Derive(Geometry& g) {
  for (int L = 1; L <= kCells; ++L) {
    if (!PlaceOf(L, 1, g.home[L]) || Sides(g.home[L]) != (L <= kCorners ? 3 : 2)) return false;
    for (int M = 1; M < L; ++M)
      if (g.home[M] == g.home[L]) return false;
  }
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int a = 1; a <= 24; ++a) {
    Point at[kCells + 1];
    for (int L = 1; L <= kCells; ++L)
      if (!PlaceOf(L, a, at[L])) return false;
    bool found = false;
    for (int o = 0; o < 6 && !found; ++o) {
      for (int signs = 0; signs < 8 && !found; ++signs) {
        Turn t;
        for (int k = 0; k < 3; ++k) {
          t.to[k] = kOrders[o][k];
          t.sign[k] = (signs >> k & 1) != 0 ? -1 : 1;
        }
        bool fits = true;
        for (int L = 1; L <= kCells && fits; ++L) fits = t.Of(g.home[L]) == at[L];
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
  if (!Derive(g)) return {};

  ReachVerdict v;
  int at[kCells + 1] = {};      // the place of each cell, as the home location that is there
  int holder[kCells + 1] = {};  // the cell at each place
  int twist = 0, flips = 0;
  for (int h = 1; h <= cells; ++h) {
    const Turn& t = g.turn[va[static_cast<std::size_t>(h - 1)]];
    const Point p = t.Of(g.home[h]);
    int L = 0;
    for (int M = 1; M <= kCells; ++M)
      if (g.home[M] == p) L = M;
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
