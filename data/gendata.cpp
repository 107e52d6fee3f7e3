// zq-gendata OUTDIR: writes the four geometry data files of zq-rc
// ("Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt",
// "Data-AttConcat.txt") from first principles, so that every number in them can
// be traced back to a rotation matrix and a grid coordinate.
//
// Grid. Locations are points of the 3x3x3 grid with coordinates -1, 0, +1:
//   corners 1..8: corner k has x = +1 when k is even, y = +1 when k is 3, 4, 7
//                 or 8, z = +1 when k is above 4 (else -1);
//   edges 9..20:  9 (0,-,-)  10 (-,0,-)  11 (+,0,-)  12 (0,+,-)
//                13 (-,-,0)  14 (+,-,0)  15 (-,+,0)  16 (+,+,0)
//                17 (0,-,+)  18 (-,0,+)  19 (+,0,+)  20 (0,+,+)
//   centres 21..26: X-, X+, Y-, Y+, Z-, Z+ (the point one step along that side);
//   27: the core (0,0,0). "Home location 0" of the location table is the core too.
// A location lies on a side when its coordinate on that axis equals the side's sign.
//
// Attitudes are the 24 rotations of a cube, as integer 3x3 matrices acting on
// column vectors. The sign convention, used everywhere: a +90 degree turn about
// an axis turns counter-clockwise seen from the + end of the axis looking at the
// core (right-hand rule): +90 about X takes Y to Z, about Y takes Z to X, about Z
// takes X to Y. The numbering:
//    1       the identity (home)
//    2,  3   -90, +90 about X       4,  5   -90, +90 about Y
//    6,  7   -90, +90 about Z       8, 9, 10  180 about X, Y, Z
//   11..18   +120 and -120 about the axis from the core through corner 1, then
//            corner 2, corner 3, corner 4 (11 +120 corner 1, 12 -120 corner 1, ...)
//   19..24   180 about the axis from the core through edge 9, 10, 11, 12, 13, 14
//            (each axis also passes through the opposite edge 20, 19, 18, 17, 16, 15)
// Letters: attitude a prints as the a-th letter, "a" for 1 through "x" for 24.
//
// Move codes: one face turn each. X "-" side -90/+90/180 = 1/2/13, X "+" side
// 3/4/14, Y "-" 5/6/15, Y "+" 7/8/16, Z "-" 9/10/17, Z "+" 11/12/18. A move turns
// every cell whose current location lies on its side by its rotation (the same
// rotation for both sides of an axis and the same angle); 0 and 19 move nothing.
//
// Tables:
//   AECAV(m, a, L)       attitude after move m of the cell with home L at attitude a:
//                        R(m) * R(a) when R(a) * pos(L) lies on m's side, else a.
//   NLAV(a, L)           location of R(a) * pos(L), for L = 0..27.
//   AOUTAAPREV(an, ap)   the attitude R(an) * R(ap): ap first, then an.
//   Indexer section 1    for home location nV, the letter of the inverse of each
//                        attitude (the turn that brings the cell back home).
//   Indexer section 2    the order of each attitude (1 home, 2 half turns, 3 the
//                        120 degree turns, 4 the quarter turns).
//   Indexer section 3    nAloc(a) = NLAV(a, nV).
//
// The generator checks its own group before writing (24 distinct proper
// rotations, closed under products) and exits non-zero if anything is wrong.
#include <array>
#include <cstdio>
#include <string>

namespace {

using Vec = std::array<int, 3>;
using Mat = std::array<std::array<int, 3>, 3>;

constexpr int kAttitudes = 24;
constexpr int kLocations = 27;
constexpr int kCore = 27;
constexpr int kColumns = 20;  // move codes 0..19

Mat Identity() {
  Mat r{};
  for (int i = 0; i < 3; ++i) r[i][i] = 1;
  return r;
}

Mat Mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

Vec Apply(const Mat& a, const Vec& v) {
  Vec r{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) r[i] += a[i][k] * v[k];
  return r;
}

// The cross-product matrix [d]x, so that [d]x * v = d x v.
Mat Cross(const Vec& d) {
  Mat r{};
  r[0][1] = -d[2]; r[0][2] = d[1];
  r[1][0] = d[2];  r[1][2] = -d[0];
  r[2][0] = -d[1]; r[2][1] = d[0];
  return r;
}

// Rodrigues' formula in integer form for the angles a cube allows.
// Quarter turn about a unit axis u (s = +1 for +90): R = s [u]x + u u^T.
Mat Quarter(int axis, int s) {
  Vec u{};
  u[axis] = 1;
  Mat c = Cross(u);
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = s * c[i][j] + u[i] * u[j];
  return r;
}

// Half turn about an axis along d (d holds 0 or +-1, |d|^2 = k): R = -I + 2 d d^T / k.
Mat Half(const Vec& d) {
  int k = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? -1 : 0) + 2 * d[i] * d[j] / k;
  return r;
}

// 120 degree turn about a body diagonal d (entries +-1), s = +1 for +120:
// 2R = -I + s [d]x + d d^T.
Mat Third(const Vec& d, int s) {
  Mat c = Cross(d);
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = ((i == j ? -1 : 0) + s * c[i][j] + d[i] * d[j]) / 2;
  return r;
}

struct Geometry {
  std::array<Vec, kLocations + 1> pos{};   // pos[1..27]
  std::array<Mat, kAttitudes + 1> rot{};   // rot[1..24]
  int aecav[kColumns][kAttitudes + 1][kLocations + 1]{};
  int nlav[kAttitudes + 1][kLocations + 1]{};  // L = 0..27
  int concat[kAttitudes + 1][kAttitudes + 1]{};
  int inverse[kAttitudes + 1]{};
  int order[kAttitudes + 1]{};
};

int LocationOf(const Geometry& g, const Vec& p) {
  for (int L = 1; L <= kLocations; ++L)
    if (g.pos[L] == p) return L;
  return 0;
}

int AttitudeOf(const Geometry& g, const Mat& m) {
  for (int a = 1; a <= kAttitudes; ++a)
    if (g.rot[a] == m) return a;
  return 0;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "zq-gendata: %s\n", what);
  return false;
}

bool Build(Geometry& g) {
  for (int k = 1; k <= 8; ++k) {
    int b = k - 1;
    g.pos[k] = {(b & 1) ? 1 : -1, (b & 2) ? 1 : -1, (b & 4) ? 1 : -1};
  }
  const Vec edges[12] = {{0, -1, -1}, {-1, 0, -1}, {1, 0, -1}, {0, 1, -1},
                         {-1, -1, 0}, {1, -1, 0},  {-1, 1, 0}, {1, 1, 0},
                         {0, -1, 1},  {-1, 0, 1},  {1, 0, 1},  {0, 1, 1}};
  for (int e = 0; e < 12; ++e) g.pos[9 + e] = edges[e];
  for (int axis = 0; axis < 3; ++axis) {
    Vec minus{}, plus{};
    minus[axis] = -1;
    plus[axis] = 1;
    g.pos[21 + 2 * axis] = minus;
    g.pos[22 + 2 * axis] = plus;
  }
  g.pos[kCore] = {0, 0, 0};

  g.rot[1] = Identity();
  for (int axis = 0; axis < 3; ++axis) {
    g.rot[2 + 2 * axis] = Quarter(axis, -1);
    g.rot[3 + 2 * axis] = Quarter(axis, +1);
    Vec u{};
    u[axis] = 1;
    g.rot[8 + axis] = Half(u);
  }
  for (int c = 1; c <= 4; ++c) {
    g.rot[11 + 2 * (c - 1)] = Third(g.pos[c], +1);
    g.rot[12 + 2 * (c - 1)] = Third(g.pos[c], -1);
  }
  for (int e = 9; e <= 14; ++e) g.rot[19 + (e - 9)] = Half(g.pos[e]);

  // The group must be the real one before anything is derived from it.
  for (int a = 1; a <= kAttitudes; ++a) {
    const Mat& r = g.rot[a];
    Mat t{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = r[j][i];
    if (Mul(r, t) != Identity()) return Fail("an attitude is not orthogonal");
    int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
              r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
              r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (det != 1) return Fail("an attitude is not a proper rotation");
    for (int b = 1; b < a; ++b)
      if (g.rot[b] == r) return Fail("two attitudes are the same rotation");
  }
  for (int an = 1; an <= kAttitudes; ++an)
    for (int ap = 1; ap <= kAttitudes; ++ap) {
      int c = AttitudeOf(g, Mul(g.rot[an], g.rot[ap]));
      if (c == 0) return Fail("the attitudes are not closed under products");
      g.concat[an][ap] = c;
      if (c == 1) g.inverse[an] = ap;
    }
  for (int a = 1; a <= kAttitudes; ++a) {
    Mat p = g.rot[a];
    int n = 1;
    while (p != Identity()) {
      p = Mul(g.rot[a], p);
      ++n;
    }
    g.order[a] = n;
  }

  for (int a = 1; a <= kAttitudes; ++a) {
    g.nlav[a][0] = kCore;
    for (int L = 1; L <= kLocations; ++L) {
      int to = LocationOf(g, Apply(g.rot[a], g.pos[L]));
      if (to == 0) return Fail("a turn leaves the grid");
      g.nlav[a][L] = to;
    }
  }

  // Move code m -> (axis, side sign, attitude of its rotation).
  struct Move { int axis, side, att; };
  Move moves[kColumns] = {};
  for (int axis = 0; axis < 3; ++axis) {
    int base = 1 + 4 * axis;                  // 1, 5, 9
    moves[base] = {axis, -1, 2 + 2 * axis};
    moves[base + 1] = {axis, -1, 3 + 2 * axis};
    moves[base + 2] = {axis, +1, 2 + 2 * axis};
    moves[base + 3] = {axis, +1, 3 + 2 * axis};
    moves[13 + 2 * axis] = {axis, -1, 8 + axis};
    moves[14 + 2 * axis] = {axis, +1, 8 + axis};
  }
  for (int m = 0; m < kColumns; ++m)
    for (int a = 1; a <= kAttitudes; ++a)
      for (int L = 1; L <= kLocations; ++L) {
        int result = a;
        if (m >= 1 && m <= 18) {
          Vec now = Apply(g.rot[a], g.pos[L]);
          if (now[moves[m].axis] == moves[m].side) result = g.concat[moves[m].att][a];
        }
        g.aecav[m][a][L] = result;
      }
  return true;
}

char Letter(int a) { return static_cast<char>('a' + a - 1); }

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "zq-gendata: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "zq-gendata: cannot write %s\n", path.c_str());
  return ok;
}

void Num(std::string& s, int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, v);
  s += buf;
}

std::string EmulatorText(const Geometry& g) {
  std::string s;
  s += "zq-rc move table AECAV(0:19, 1:24, 1:27), written by zq-gendata.\n";
  s += "Block: home location L, attitude a, then AECAV(m, a, L) for move codes m = 0..19.\n";
  s += "Codes: X- side 1/2/13 = -90/+90/180, X+ 3/4/14, Y- 5/6/15, Y+ 7/8/16, Z- 9/10/17, Z+ 11/12/18; 0, 19 none.\n";
  s += "Attitudes: 1 home, 2/3 X -90/+90, 4/5 Y, 6/7 Z, 8/9/10 half turns X/Y/Z; +90 about X takes Y to Z.\n";
  s += "Locations: 1..8 corners, 9..20 edges, 21..26 centres X- X+ Y- Y+ Z- Z+, 27 the core.\n";
  for (int L = 1; L <= kLocations; ++L)
    for (int a = 1; a <= kAttitudes; ++a) {
      Num(s, L, 3);
      Num(s, a, 3);
      for (int m = 0; m < kColumns; ++m) Num(s, g.aecav[m][a][L], 3);
      s += '\n';
    }
  return s;
}

std::string IndexerText(const Geometry& g) {
  std::string s;
  auto letters = [&](int nV) {
    Num(s, nV, 3);
    for (int a = 1; a <= kAttitudes; ++a) {
      s += " '";
      s += Letter(g.inverse[a]);
      s += '\'';
    }
    s += '\n';
  };
  auto numbers = [&](int nV, auto value) {
    Num(s, nV, 3);
    for (int a = 1; a <= kAttitudes; ++a) Num(s, value(a), 3);
    s += '\n';
  };
  s += "zq-rc indexer location tables, written by zq-gendata.\n";
  s += "Section 1: home location nV, then for attitudes a = 1..24 the letter of the inverse of a.\n";
  s += "Section 2: home location nV, then for attitudes a = 1..24 the order of a (1, 2, 3 or 4).\n";
  s += "Section 3: home location nV, then for attitudes a = 1..24 the location nAloc(a) of the cell.\n";
  s += "Section 1, corners 1..8:\n";
  for (int nV = 1; nV <= 8; ++nV) letters(nV);
  s += "\n";
  s += "Section 1, edges 9..20:\n";
  for (int nV = 9; nV <= 20; ++nV) letters(nV);
  s += "\n";
  s += "Section 2: the order of each attitude.\n";
  s += "\n";
  s += "Section 2, corners 1..8:\n";
  for (int nV = 1; nV <= 8; ++nV) numbers(nV, [&](int a) { return g.order[a]; });
  s += "\n";
  s += "Section 2, edges 9..20:\n";
  for (int nV = 9; nV <= 20; ++nV) numbers(nV, [&](int a) { return g.order[a]; });
  s += "\n";
  s += "Section 3: nAloc(1..24), the location of the cell under each attitude.\n";
  s += "A corner reaches each corner location under 3 attitudes, an edge each edge location under 2.\n";
  s += "\n";
  s += "Section 3, corners 1..8 then edges 9..20:\n";
  for (int nV = 1; nV <= 20; ++nV) numbers(nV, [&](int a) { return g.nlav[a][nV]; });
  return s;
}

std::string LocationText(const Geometry& g) {
  std::string s;
  s += "zq-rc location table NLAV(1:24, 0:27), written by zq-gendata.\n";
  s += "One line per home location L = 0..27 (0 is the core): NLAV(a, L) for a = 1..24.\n";
  s += "Locations: 1..8 corners, 9..20 edges, 21..26 centres X- X+ Y- Y+ Z- Z+, 27 the core.\n";
  for (int L = 0; L <= kLocations; ++L) {
    for (int a = 1; a <= kAttitudes; ++a) Num(s, g.nlav[a][L], 3);
    s += '\n';
  }
  return s;
}

std::string ConcatText(const Geometry& g) {
  std::string s;
  s += "zq-rc attitude products AOUTAAPREV(1:24, 1:24), written by zq-gendata.\n";
  s += "One line per aNext = 1..24: the attitude of aPrev followed by aNext, for aPrev = 1..24.\n";
  s += "Attitude 1 is home; row 1 and column 1 are the other attitude unchanged.\n";
  for (int an = 1; an <= kAttitudes; ++an) {
    for (int ap = 1; ap <= kAttitudes; ++ap) Num(s, g.concat[an][ap], 3);
    s += '\n';
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zq-gendata OUTDIR\n");
    return 2;
  }
  static Geometry g;
  if (!Build(g)) return 1;
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  bool ok = WriteFile(dir + "Data-Emulator.txt", EmulatorText(g));
  ok = WriteFile(dir + "Data-Indexer.txt", IndexerText(g)) && ok;
  ok = WriteFile(dir + "Data-nLAV.txt", LocationText(g)) && ok;
  ok = WriteFile(dir + "Data-AttConcat.txt", ConcatText(g)) && ok;
  return ok ? 0 : 1;
}
