// zq-draw's pictures read back from their own elements: every facelet's
// fill, face, row, column and location. The colours a state must show come
// from a sticker model of the cube kept here, apart from the program: each
// sticker a point of the grid and the direction its face points, turned by
// the rotation a move code names. The program draws from the move table's
// attitudes; the two must agree for the solved cube, every single move, a
// scramble and its inverse.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "draw/pictures.h"
#include "emulator/emulator.h"
#include "emulator/indexer_data.h"
#include "emulator/model_fixture.h"
#include "symbols/moves.h"
#include "testutil.h"

namespace zqtest {
namespace {

namespace fs = std::filesystem;

std::string DrawPath() { return ZQ_DRAW_BINARY; }

// ---------------------------------------------------------------- the sticker model

using P = std::array<int, 3>;

// Location L's place on the grid: corner k has x = + when k is even, y = +
// when k is 3, 4, 7 or 8, z = + when k is above 4; the edges as listed.
P Place(int L) {
  if (L <= 8) return {L % 2 == 0 ? 1 : -1, (L == 3 || L == 4 || L == 7 || L == 8) ? 1 : -1, L > 4 ? 1 : -1};
  static const P kEdges[12] = {{0, -1, -1}, {-1, 0, -1}, {1, 0, -1}, {0, 1, -1}, {-1, -1, 0}, {1, -1, 0},
                               {-1, 1, 0},  {1, 1, 0},   {0, -1, 1}, {-1, 0, 1}, {1, 0, 1},  {0, 1, 1}};
  return kEdges[L - 9];
}

int LocationOf(const P& p) {
  for (int L = 1; L <= 20; ++L)
    if (Place(L) == p) return L;
  return 0;
}

const char* const kFace[6] = {"X-", "X+", "Y-", "Y+", "Z-", "Z+"};

// The face a unit direction points to: X- 0, X+ 1, ..., Z+ 5.
int FaceOf(const P& n) {
  for (int k = 0; k < 3; ++k)
    if (n[static_cast<std::size_t>(k)] != 0) return 2 * k + (n[static_cast<std::size_t>(k)] > 0 ? 1 : 0);
  return -1;
}

struct Sticker {
  P at, normal;
  int colour;  // the face it belongs on
};

std::vector<Sticker> SolvedStickers(int rubSize) {
  std::vector<Sticker> s;
  for (int L = 1; L <= (rubSize == 2 ? 8 : 20); ++L)
    for (std::size_t k = 0; k < 3; ++k)
      if (Place(L)[k] != 0) {
        P n{0, 0, 0};
        n[k] = Place(L)[k];
        s.push_back({Place(L), n, FaceOf(n)});
      }
  return s;
}

// +90 degrees about an axis, counter-clockwise seen from its + end: about X
// it takes Y to Z, about Y Z to X, about Z X to Y.
P QuarterPlus(const P& v, std::size_t axis) {
  const std::size_t j = (axis + 1) % 3, k = (axis + 2) % 3;
  P w = v;
  w[k] = v[j];
  w[j] = -v[k];
  return w;
}

// Move codes: X- 1 (-90), 2 (+90), 13 (180); X+ 3, 4, 14; Y- 5, 6, 15; Y+ 7,
// 8, 16; Z- 9, 10, 17; Z+ 11, 12, 18.
void Turn(std::vector<Sticker>& stickers, int code) {
  static const int kSide[19] = {-1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 1, 2, 3, 4, 5};
  const int side = kSide[code];
  const std::size_t axis = static_cast<std::size_t>(side / 2);
  const int sign = side % 2 == 1 ? 1 : -1;
  const int quarters = code >= 13 ? 2 : (code % 2 == 1 ? 3 : 1);  // odd codes below 13 are -90
  for (Sticker& s : stickers) {
    if (s.at[axis] != sign) continue;
    for (int q = 0; q < quarters; ++q) {
      s.at = QuarterPlus(s.at, axis);
      s.normal = QuarterPlus(s.normal, axis);
    }
  }
}

// The colour each (face, location) must show.
std::map<std::pair<int, int>, int> Expected(const std::vector<Sticker>& stickers) {
  std::map<std::pair<int, int>, int> out;
  for (const Sticker& s : stickers) out[{FaceOf(s.normal), LocationOf(s.at)}] = s.colour;
  return out;
}

// ---------------------------------------------------------------- reading a picture back

std::string Attr(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

struct Facelet {
  std::string fill, colour, text;
  int location = 0, piece = 0;
};
// By face name, row and column.
using Facelets = std::map<std::tuple<std::string, int, int>, Facelet>;

Facelets Read(const std::string& svg) {
  Facelets out;
  std::size_t k = 0;
  while ((k = svg.find("<rect ", k)) != std::string::npos) {
    const std::size_t end = svg.find("/>", k);
    const std::string tag = svg.substr(k, end - k);
    k = end;
    if (Attr(tag, "data-face").empty()) continue;
    Facelet f;
    f.fill = Attr(tag, "fill");
    f.colour = Attr(tag, "data-colour");
    f.location = std::stoi(Attr(tag, "data-location"));
    f.piece = std::stoi(Attr(tag, "data-piece"));
    // The map's number follows its facelet.
    const std::size_t next = svg.find('<', end);
    if (svg.compare(next, 6, "<text ") == 0) {
      const std::size_t open = svg.find('>', next) + 1;
      f.text = svg.substr(open, svg.find("</text>", open) - open);
    }
    out[{Attr(tag, "data-face"), std::stoi(Attr(tag, "data-row")), std::stoi(Attr(tag, "data-col"))}] = f;
  }
  return out;
}

// The fill of each face in the solved picture: the colours every other
// picture is read by.
std::map<std::string, std::string> FaceFills(const Facelets& solved) {
  std::map<std::string, std::string> fills;
  for (const auto& [key, f] : solved) fills[std::get<0>(key)] = f.fill;
  return fills;
}

class DrawTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zq::ReadMoveTable();
    std::string why;
    ASSERT_TRUE(zq::draw::LoadGeometry(g_, why)) << why;
  }

  std::string Svg(int rubSize, const std::vector<std::int32_t>& va) {
    zq::draw::State s;
    s.rubSize = rubSize;
    s.va = va;
    std::string svg, note, why;
    EXPECT_TRUE(zq::draw::StateSvg(g_, s, svg, note, why)) << why;
    EXPECT_EQ(note, "");
    return svg;
  }

  // The attitudes by home location after the move codes, as the emulator's table gives them.
  static std::vector<std::int32_t> Apply(int rubSize, const std::vector<int>& codes) {
    std::vector<std::int32_t> va(rubSize == 2 ? 8 : 20, 1);
    for (int m : codes)
      for (std::size_t k = 0; k < va.size(); ++k) va[k] = zq::AECAV(m, va[k], static_cast<int>(k) + 1);
    return va;
  }

  // Every facelet of the picture shows the colour the sticker model says, by
  // the fills of the solved picture.
  void ExpectColours(const Facelets& got, const std::vector<Sticker>& stickers, const std::string& what) {
    const auto fills = FaceFills(Read(Svg(rubSizeOf(stickers), std::vector<std::int32_t>(rubSizeOf(stickers) == 2 ? 8 : 20, 1))));
    const auto want = Expected(stickers);
    int seen = 0;
    for (const auto& [key, f] : got) {
      const int face = FaceOfName(std::get<0>(key));
      if (f.location == 0) {  // a centre: never moves
        EXPECT_EQ(f.fill, fills.at(std::get<0>(key))) << what;
        continue;
      }
      const auto it = want.find({face, f.location});
      ASSERT_NE(it, want.end()) << what << ": face " << std::get<0>(key) << " location " << f.location;
      EXPECT_EQ(f.fill, fills.at(kFace[it->second]))
          << what << ": face " << std::get<0>(key) << " row " << std::get<1>(key) << " col " << std::get<2>(key)
          << " (location " << f.location << ") should be " << kFace[it->second] << "'s colour";
      EXPECT_EQ(f.colour, kFace[it->second]) << what;
      ++seen;
    }
    EXPECT_EQ(seen, static_cast<int>(want.size())) << what;
  }

  static int rubSizeOf(const std::vector<Sticker>& s) { return s.size() == 24 ? 2 : 3; }
  static int FaceOfName(const std::string& name) {
    for (int k = 0; k < 6; ++k)
      if (name == kFace[k]) return k;
    return -1;
  }

  zq::CubeGeometry g_;
};

// The map as a person reads it off a real cube held with Y- at the front and
// Z+ on top, each face seen from outside: the location on each facelet, row
// by row (0 for a centre).
const std::map<std::string, std::array<int, 9>> kCubeMap = {
    {"Z+", {7, 20, 8, 18, 0, 19, 5, 17, 6}},  {"X-", {7, 18, 5, 15, 0, 13, 3, 10, 1}},
    {"Y-", {5, 17, 6, 13, 0, 14, 1, 9, 2}},   {"X+", {6, 19, 8, 14, 0, 16, 2, 11, 4}},
    {"Y+", {8, 20, 7, 16, 0, 15, 4, 12, 3}},  {"Z-", {1, 9, 2, 10, 0, 11, 3, 12, 4}},
};

TEST_F(DrawTest, TheMapsNumberEveryFaceletWithItsLocationAsOnARealCube) {
  for (int rubSize : {3, 2}) {
    SCOPED_TRACE(rubSize);
    const Facelets map = Read(zq::draw::MapSvg(g_, rubSize));
    const int n = rubSize == 2 ? 2 : 3;
    ASSERT_EQ(map.size(), static_cast<std::size_t>(6 * n * n));
    const auto fills = FaceFills(Read(Svg(rubSize, std::vector<std::int32_t>(rubSize == 2 ? 8 : 20, 1))));
    for (const auto& [face, grid] : kCubeMap) {
      for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
          // The 2x2x2's facelets are the cube's corners.
          const int r = rubSize == 2 ? 2 * row : row, c = rubSize == 2 ? 2 * col : col;
          const Facelet& f = map.at({face, row, col});
          const int want = grid[static_cast<std::size_t>(3 * r + c)];
          EXPECT_EQ(f.location, want) << face << " " << row << " " << col;
          EXPECT_EQ(f.text, want == 0 ? "" : std::to_string(want)) << face << " " << row << " " << col;
          EXPECT_EQ(f.fill, fills.at(face)) << face;
        }
      }
    }
  }
  // Corner 8 is marked on the 2x2x2 alone: a dashed frame on each of its facelets.
  const std::string pocket = zq::draw::MapSvg(g_, 2), cube = zq::draw::MapSvg(g_, 3);
  std::size_t frames = 0;
  for (std::size_t k = 0; (k = pocket.find("stroke-dasharray", k)) != std::string::npos; ++k) ++frames;
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(cube.find("stroke-dasharray"), std::string::npos);
}

TEST_F(DrawTest, TheSolvedPuzzleShowsSixColoursOneAFace) {
  for (int rubSize : {3, 2}) {
    SCOPED_TRACE(rubSize);
    const Facelets solved = Read(Svg(rubSize, std::vector<std::int32_t>(rubSize == 2 ? 8 : 20, 1)));
    std::map<std::string, std::string> fills;
    for (const auto& [key, f] : solved) {
      const std::string& face = std::get<0>(key);
      if (fills.count(face)) {
        EXPECT_EQ(f.fill, fills[face]) << face;
      }
      fills[face] = f.fill;
      EXPECT_EQ(f.colour, face);
      EXPECT_EQ(f.piece, f.location);  // every piece at home
    }
    std::set<std::string> distinct;
    for (const auto& [face, fill] : fills) distinct.insert(fill);
    EXPECT_EQ(distinct.size(), 6u);
    ExpectColours(solved, SolvedStickers(rubSize), "solved");
  }
}

TEST_F(DrawTest, EachSingleMoveShowsTheStickersItsRotationTurns) {
  for (int code = 1; code <= 18; ++code) {
    std::vector<Sticker> s = SolvedStickers(3);
    Turn(s, code);
    ExpectColours(Read(Svg(3, Apply(3, {code}))), s, "move " + std::to_string(code));
  }
  for (int code : zq::kPocketMoves) {
    std::vector<Sticker> s = SolvedStickers(2);
    Turn(s, code);
    ExpectColours(Read(Svg(2, Apply(2, {code}))), s, "2x2x2 move " + std::to_string(code));
  }
}

// ---------------------------------------------------------------- the program

std::string Namelist(int job, int rubSize, const std::string& fields) {
  return "&NnNml\n  Ein%cTitle = 'a test state'\n  Ein%NameRoot = 'T'\n  Ein%iType = " + std::to_string(job) +
         "\n  Ein%RubSize = " + std::to_string(rubSize) + "\n" + fields + "/\n";
}

std::string List(const std::vector<int>& v) {
  std::string s;
  for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
  return s;
}

std::string Words(const std::vector<std::int32_t>& v) {
  std::string s;
  for (std::size_t k = 0; k < v.size(); ++k) s += (k ? " " : "") + std::to_string(v[k]);
  return s;
}

// A working folder with the data files and a namelist named by ZQ3.ini.
void MakeFolder(const fs::path& dir, const std::string& nml) {
  fs::create_directories(dir);
  CopyDataFiles(dir);
  WriteFile((dir / "ZQ3.ini").string(), "'t.nml'\n");
  WriteFile((dir / "t.nml").string(), nml);
}

std::vector<int> Identity(int n) {
  std::vector<int> v;
  for (int k = 1; k <= n; ++k) v.push_back(k);
  return v;
}

RunResult Draw(const fs::path& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, "", DrawPath(), 0, args, 60);
}

TEST_F(DrawTest, AScrambleFolderShowsItsEndStateAndItsInverseBringsItBackToSolved) {
  const std::vector<int> scramble = {4, 7, 11, 2, 14, 9, 6, 16, 1, 18, 5};
  std::vector<int> undo;
  for (auto it = scramble.rbegin(); it != scramble.rend(); ++it) undo.push_back(zq::NCINV(*it));
  std::vector<int> both = scramble;
  both.insert(both.end(), undo.begin(), undo.end());
  std::vector<Sticker> model = SolvedStickers(3);
  for (int m : scramble) Turn(model, m);
  std::vector<int> reversed = Identity(20);  // cell i at home 21 - i: the picture goes by home location
  std::reverse(reversed.begin(), reversed.end());

  struct Case {
    std::string name, fields;
    std::vector<Sticker> want;
  };
  const std::vector<Case> cases = {
      {"scramble", "  Ein%Vtot = 20\n  Ein%V = " + List(Identity(20)) + "\n  Ein%Mtotvis = 11\n  Ein%MCvis = " +
                       List(scramble) + "\n",
       model},
      {"cells listed backwards", "  Ein%Vtot = 20\n  Ein%V = " + List(reversed) + "\n  Ein%Mtotvis = 11\n  Ein%MCvis = " +
                                     List(scramble) + "\n",
       model},
      {"scramble and its inverse", "  Ein%Vtot = 20\n  Ein%V = " + List(Identity(20)) +
                                       "\n  Ein%Mtotvis = 22\n  Ein%MCvis = " + List(both) + "\n",
       SolvedStickers(3)},
  };
  for (const Case& c : cases) {
    const fs::path dir = dir_.path() / "f";
    fs::remove_all(dir);
    MakeFolder(dir, Namelist(1, 3, c.fields));
    const RunResult r = Draw(dir_.path(), {"f"});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "picture of the state: f/state.svg\n") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    ExpectColours(Read(ReadFile((dir / "state.svg").string())), c.want, c.name);
  }

  // A solver's Ein%VA of the scramble's end draws the same picture.
  const fs::path dir = dir_.path() / "solver";
  MakeFolder(dir, Namelist(4, 3, "  Ein%Vtot = 20\n  Ein%V = " + List(Identity(20)) +
                                     "\n  Ein%VA = " + Words(Apply(3, scramble)) + "\n"));
  const RunResult r = Draw(dir, {"--output", "picture.svg"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "picture of the state: picture.svg\n");
  ExpectColours(Read(ReadFile((dir / "picture.svg").string())), model, "solver");

  // The same on the command line, in numbers and in letters, from a folder without data files.
  std::string letters;
  for (std::int32_t a : Apply(3, scramble)) letters += static_cast<char>('a' + a - 1);
  const fs::path bare = dir_.path() / "bare";
  fs::create_directories(bare);
  for (const std::string& given : {Words(Apply(3, scramble)), letters}) {
    const RunResult c = Draw(bare, {"--attitudes", given, "--output", "given.svg"});
    ASSERT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out, "picture of the state: given.svg\n");
    ExpectColours(Read(ReadFile((bare / "given.svg").string())), model, "--attitudes " + given);
  }
}

TEST_F(DrawTest, APocketSolverFolderShowsItsState) {
  const std::vector<int> scramble = {2, 5, 17, 10, 1, 15};
  std::vector<Sticker> model = SolvedStickers(2);
  for (int m : scramble) Turn(model, m);
  const fs::path dir = dir_.path() / "p";
  MakeFolder(dir, Namelist(4, 2, "  Ein%Vtot = 8\n  Ein%V = " + List(Identity(8)) +
                                     "\n  Ein%VA = " + Words(Apply(2, scramble)) + "\n"));
  const RunResult r = Draw(dir, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "picture of the state: state.svg\n");
  const Facelets got = Read(ReadFile((dir / "state.svg").string()));
  EXPECT_EQ(got.size(), 24u);
  ExpectColours(got, model, "2x2x2 solver");
}

TEST_F(DrawTest, AStateNoMovesReachIsDrawnWithANote) {
  zq::ReadIndexerTable();
  // Corner 1 turned in its own place: a twist no sequence of moves gives.
  std::vector<std::int32_t> va(20, 1);
  for (int a = 2; a <= 24 && va[0] == 1; ++a)
    if (zq::AlV[1].nAloc[a] == 1) va[0] = a;
  ASSERT_NE(va[0], 1);
  const RunResult r = Draw(dir_.path(), {"--attitudes", Words(va)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "picture of the state: state.svg\n");
  ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("zq-draw: no sequence of moves reaches this state: the corners' twists", 0), 0u) << r.err;
  EXPECT_NE(ReadFile(dir_.file("state.svg")).find("Note: no sequence of moves reaches this state"), std::string::npos);
}

// Every refusal: one line on the error stream naming the fault, nothing on
// standard output, and no file written or replaced (an earlier picture stays).
TEST_F(DrawTest, RefusalsSayOneLineAndLeaveNoFile) {
  const std::string full = "  Ein%Vtot = 20\n  Ein%V = " + List(Identity(20)) + "\n";
  std::vector<std::int32_t> clash(20, 1);
  clash[0] = zq::AECAV(9, 1, 1);  // corner 1 where move 9 takes it: corner 3's place
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;  // the folder "f"
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  auto folder = [](const std::string& nml) { return [nml](const fs::path& d) { MakeFolder(d, nml); }; };
  const std::vector<Case> cases = {
      {"no namelist", [](const fs::path& d) { fs::create_directories(d); CopyDataFiles(d); }, {"f"}, 1,
       "neither ZQ3.ini nor ZQ-RC-R3-Scrambler.nml, the namelist file read without it, is in this folder"},
      {"a namelist ZQ3.ini names is missing",
       [](const fs::path& d) { MakeFolder(d, ""); WriteFile((d / "ZQ3.ini").string(), "'gone.nml'\n"); }, {"f"}, 1,
       "ZQ3.ini names the namelist file \"gone.nml\", which is not in this folder"},
      {"a namelist that cannot be opened",
       [full](const fs::path& d) {
         MakeFolder(d, Namelist(4, 3, full));
         fs::remove(d / "t.nml");
         ASSERT_EQ(::mkfifo((d / "t.nml").c_str(), 0644), 0);
       },
       {"f"}, 1, "zq-draw: t.nml cannot be opened: it is not a regular file\n"},
      {"a search", folder(Namelist(5, 3, full)), {"f"}, 1, "t.nml: Ein%iType = 5; a picture is drawn of"},
      {"a field not in the group", folder(Namelist(4, 3, "  Ein%VAA = 1\n")), {"f"}, 1, "t.nml, line 6, column 3:"},
      {"an attitude out of range", folder(Namelist(4, 3, "  Ein%Vtot = 20\n  Ein%VA(3) = 25\n")), {"f"}, 1,
       "t.nml: Configuration refused: Ein%VA(3) = 25 is outside 0..24."},
      {"two cells at one place", folder(Namelist(4, 3, "  Ein%Vtot = 20\n  Ein%VA = " + Words(clash) + "\n")), {"f"},
       1, "the cells of home locations 1 and 3 are both at location 3"},
      {"no data file",
       [full](const fs::path& d) { MakeFolder(d, Namelist(4, 3, full)); fs::remove(d / "Data-Emulator.txt"); }, {"f"}, 1,
       "Data-Emulator.txt is not in f (the data files are in the project's data/)"},
      {"no such folder", [](const fs::path&) {}, {"f"}, 1, "f is not a folder"},
      {"too few attitudes", [](const fs::path&) {}, {"--attitudes", "1 1 1"}, 1,
       "--attitudes gives 3 attitudes; the 3x3x3 takes 20, one per home location 1..20"},
      {"a 3x3x3 state for the 2x2x2", [](const fs::path&) {}, {"--rub-size", "2", "--attitudes", Words(clash)}, 1,
       "--attitudes gives 20 attitudes; the 2x2x2 takes 8, one per home location 1..8"},
      {"an attitude above 24", [](const fs::path&) {}, {"--attitudes", "1,25"}, 1,
       "--attitudes: entry 2, \"25\", is not an attitude 0..24 (0: no cell)"},
      {"a number too long for any integer", [](const fs::path&) {},
       {"--attitudes", "1 184467440737095516161844674407370955161"}, 1,
       "--attitudes: entry 2, \"18446744073709551616...\", is not an attitude 0..24"},
      {"a negative attitude", [](const fs::path&) {}, {"--attitudes=-1"}, 1, "entry 1, \"-1\", is not an attitude"},
      {"letters beyond x", [](const fs::path&) {}, {"--attitudes", "aaaaaaaaaaaaaaaaaaay"}, 1,
       "is neither whole numbers 0..24 nor the letters a..x"},
      {"a clash on the command line", [](const fs::path&) {}, {"--attitudes", Words(clash)}, 1,
       "the cells of home locations 1 and 3 are both at location 3"},
      {"a file in a folder that is not there", folder(Namelist(4, 3, full)), {"--output", "none/x.svg", "f"}, 2,
       "cannot write none/x.svg: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_.path() / c.name;
    fs::create_directories(dir);
    c.make(dir / "f");
    // An earlier picture where this one would go.
    const fs::path earlier = c.args.back() == "f" ? dir / "f" / "state.svg" : dir / "state.svg";
    if (fs::is_directory(earlier.parent_path())) WriteFile(earlier.string(), "earlier");
    const RunResult r = Draw(dir, c.args);
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("zq-draw: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (fs::is_directory(earlier.parent_path())) {
      EXPECT_EQ(ReadFile(earlier.string()), "earlier");
    }
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

TEST_F(DrawTest, TheCommandLineTakesItsOptionsAndRefusesOthersWithItsUsage) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: zq-draw [--output FILE] [FOLDER]\n", ""},
      {{"-h"}, 0, "usage: zq-draw [--output FILE] [FOLDER]\n", ""},
      {{"--version"}, 0, "zq-draw v1.0\n", ""},
      {{"--map", "3"}, 0, "map of the locations: map-cube.svg\n", ""},
      {{"--map=2", "--output", "m.svg"}, 0, "map of the locations: m.svg\n", ""},
      {{"--moves"}, 0, "table of the moves: moves.md\n", ""},
      {{"--bogus"}, 2, "", "zq-draw: unknown option \"--bogus\"\nusage: zq-draw"},
      {{"--map", "4"}, 2, "", "zq-draw: --map takes 2 or 3, not \"4\"\nusage: zq-draw"},
      {{"--map"}, 2, "", "zq-draw: --map needs a value\nusage: zq-draw"},
      {{"--map", "3", "--map", "2"}, 2, "", "zq-draw: --map is given twice\nusage: zq-draw"},
      {{"--map", "3", "folder"}, 2, "", "zq-draw: a FOLDER, --attitudes, --map and --moves are one picture each"},
      {{"--rub-size", "2"}, 2, "", "zq-draw: --rub-size goes with --attitudes\nusage: zq-draw"},
      {{"a", "b"}, 2, "", "zq-draw: one FOLDER only: \"a\" and \"b\"\nusage: zq-draw"},
  };
  // A folder without data files: a map made there comes from the project's.
  const fs::path bare = dir_.path() / "bare";
  fs::create_directories(bare);
  for (const Case& c : cases) {
    const std::string name = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    const RunResult r = Draw(bare, c.args);
    EXPECT_EQ(r.exit_code, c.status) << name << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << name << ": " << r.out;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << name;
    }
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << name << ": " << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << name;
    }
  }
  EXPECT_EQ(ReadFile((bare / "m.svg").string()), zq::draw::MapSvg(g_, 2));
}

TEST_F(DrawTest, APictureRendersWithARealRenderer) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (Debian's librsvg2-bin, which scripts/install-deps installs) is not installed";
  const std::vector<int> scramble = {4, 7, 11, 2, 14, 9, 6, 16};
  WriteFile(dir_.file("state.svg"), Svg(3, Apply(3, scramble)));
  WriteFile(dir_.file("map.svg"), zq::draw::MapSvg(g_, 2));
  for (const char* name : {"state", "map"}) {
    const std::string cmd = "rsvg-convert -o '" + dir_.file(std::string(name) + ".png") + "' '" +
                            dir_.file(std::string(name) + ".svg") + "' 2>'" + dir_.file("rsvg.err") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << name << ": " << ReadFile(dir_.file("rsvg.err"));
    const std::string png = ReadFile(dir_.file(std::string(name) + ".png"));
    ASSERT_GT(png.size(), 1000u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
}

// The pictures and the table under doc/ are the ones the program makes now.
TEST_F(DrawTest, TheCommittedPicturesAreCurrent) {
  const fs::path into = dir_.path() / "made";
  fs::create_directories(into);
  ASSERT_EQ(setenv("ZQ_DRAW", DrawPath().c_str(), 1), 0);
  const RunResult r =
      RunProgram(dir_.path(), "", SourceDir() + "/scripts/make-pictures", 0, {"--into", into.string()}, 120);
  unsetenv("ZQ_DRAW");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> files = {"map-cube.svg",         "map-pocket.svg",        "state-cube-scramble.svg",
                                          "state-cube-solve.svg", "state-pocket-solve.svg", "moves.md"};
  std::size_t made = 0;
  for (const auto& e : fs::directory_iterator(into)) {
    (void)e;
    ++made;
  }
  EXPECT_EQ(made, files.size());
  for (const std::string& f : files) {
    const std::string committed = SourceDir() + "/doc/" + f;
    ASSERT_TRUE(fs::exists(committed)) << f << " is not under doc/: scripts/make-pictures makes it";
    EXPECT_TRUE(ReadFile((into / f).string()) == ReadFile(committed))
        << "doc/" << f << " is not what zq-draw makes now: run scripts/make-pictures";
  }
  // The scramble's end and the solver that starts from it show one state.
  const Facelets scramble = Read(ReadFile(SourceDir() + "/doc/state-cube-scramble.svg"));
  const Facelets solve = Read(ReadFile(SourceDir() + "/doc/state-cube-solve.svg"));
  EXPECT_EQ(scramble.size(), 54u);
  for (const auto& [key, f] : scramble) EXPECT_EQ(f.fill, solve.at(key).fill);
}

}  // namespace
}  // namespace zqtest
