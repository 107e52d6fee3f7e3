// The geometry data files as properties of the real puzzle: the move table,
// the location table and the attitude products must describe one cube.
#include <array>
#include <set>

#include "emulator/indexer.h"
#include "io/io.h"
#include "model_fixture.h"

namespace zqtest {
namespace {

using zq::AECAV;

// Move codes per side: the -90, +90 and 180 turn.
struct Side {
  int quarterMinus, quarterPlus, half;
  int axisAttitudes[3];  // the attitudes a single move gives: -90, +90, 180
  std::array<int, 8> locations;
};
const Side kSides[6] = {
    {1, 2, 13, {2, 3, 8}, {1, 3, 5, 7, 10, 13, 15, 18}},
    {3, 4, 14, {2, 3, 8}, {2, 4, 6, 8, 11, 14, 16, 19}},
    {5, 6, 15, {4, 5, 9}, {1, 2, 5, 6, 9, 13, 14, 17}},
    {7, 8, 16, {4, 5, 9}, {3, 4, 7, 8, 12, 15, 16, 20}},
    {9, 10, 17, {6, 7, 10}, {1, 2, 3, 4, 9, 10, 11, 12}},
    {11, 12, 18, {6, 7, 10}, {5, 6, 7, 8, 17, 18, 19, 20}},
};

class GeometryTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zq::ReadMoveTable();
    ReadTable("Data-nLAV.txt", 28, [&](int row, const std::int32_t* v) {
      for (int a = 1; a <= 24; ++a) nlav[a][row] = v[a - 1];  // row = home location 0..27
    });
    ReadTable("Data-AttConcat.txt", 24, [&](int row, const std::int32_t* v) {
      for (int ap = 1; ap <= 24; ++ap) product[row + 1][ap] = v[ap - 1];
    });
  }

  // Three header lines, then `rows` list-directed reads of 24 numbers.
  template <typename Store>
  void ReadTable(const char* name, int rows, Store store) {
    const int unit = zq::io::JobUnit(11);
    ASSERT_TRUE(zq::io::Open(unit, name, {}));
    ASSERT_TRUE(zq::io::SkipLines(unit, "(//)"));
    for (int row = 0; row < rows; ++row) {
      std::int32_t v[24];
      ASSERT_TRUE(zq::io::ReadInts(unit, v, 24)) << name << " row " << row;
      for (int x : v) ASSERT_TRUE(x >= 1 && x <= 27) << name << " row " << row;
      store(row, v);
    }
    zq::io::Close(unit);
  }

  // The attitudes of the 20 corner and edge cells after the given move codes.
  static std::array<int, 21> AfterMoves(std::initializer_list<int> codes, int repeat = 1) {
    std::array<int, 21> att{};
    att.fill(1);
    for (int r = 0; r < repeat; ++r)
      for (int m : codes)
        for (int L = 1; L <= 20; ++L) att[L] = AECAV(m, att[L], L);
    return att;
  }
  static bool IsSolved(const std::array<int, 21>& att) {
    for (int L = 1; L <= 20; ++L)
      if (att[L] != 1) return false;
    return true;
  }
  static int OrderOf(std::initializer_list<int> codes) {
    std::array<int, 21> att{};
    att.fill(1);
    for (int n = 1; n <= 2000; ++n) {
      for (int m : codes)
        for (int L = 1; L <= 20; ++L) att[L] = AECAV(m, att[L], L);
      if (IsSolved(att)) return n;
    }
    return 0;
  }

  int nlav[25][28] = {};
  int product[25][25] = {};
};

TEST_F(GeometryTest, TurnsUndoThemselves) {
  for (const Side& s : kSides) {
    for (int L = 1; L <= 27; ++L)
      for (int a = 1; a <= 24; ++a) {
        SCOPED_TRACE(testing::Message() << "side " << s.quarterMinus << " L " << L << " a " << a);
        EXPECT_EQ(AECAV(s.quarterPlus, AECAV(s.quarterMinus, a, L), L), a);
        EXPECT_EQ(AECAV(s.quarterMinus, AECAV(s.quarterPlus, a, L), L), a);
        EXPECT_EQ(AECAV(s.half, AECAV(s.half, a, L), L), a);
        int q = a;
        for (int k = 0; k < 4; ++k) q = AECAV(s.quarterPlus, q, L);
        EXPECT_EQ(q, a);
        // Two quarter turns the same way are the half turn.
        EXPECT_EQ(AECAV(s.quarterPlus, AECAV(s.quarterPlus, a, L), L), AECAV(s.half, a, L));
      }
  }
}

TEST_F(GeometryTest, NoMoveColumnsAreTheIdentity) {
  for (int L = 1; L <= 27; ++L)
    for (int a = 1; a <= 24; ++a) {
      EXPECT_EQ(AECAV(0, a, L), a);
      EXPECT_EQ(AECAV(19, a, L), a);
    }
}

TEST_F(GeometryTest, EachMoveTurnsExactlyItsSide) {
  for (const Side& s : kSides) {
    for (int k = 0; k < 3; ++k) {
      const int m = k == 0 ? s.quarterMinus : k == 1 ? s.quarterPlus : s.half;
      const std::set<int> side(s.locations.begin(), s.locations.end());
      for (int L = 1; L <= 20; ++L) {
        // A single move on the solved puzzle: the attitudes of the VALL table.
        const int expected = side.count(L) ? s.axisAttitudes[k] : 1;
        EXPECT_EQ(AECAV(m, 1, L), expected) << "move " << m << " location " << L;
      }
      // From any attitude: a cell moves exactly when it currently sits on the side.
      for (int L = 1; L <= 20; ++L)
        for (int a = 1; a <= 24; ++a)
          EXPECT_EQ(AECAV(m, a, L) != a, side.count(nlav[a][L]) == 1)
              << "move " << m << " L " << L << " a " << a;
    }
  }
}

TEST_F(GeometryTest, AttitudeProductsFormTheRotationGroup) {
  for (int a = 1; a <= 24; ++a) {
    EXPECT_EQ(product[a][1], a);
    EXPECT_EQ(product[1][a], a);
    int inverses = 0;
    std::set<int> row, column;
    for (int b = 1; b <= 24; ++b) {
      row.insert(product[a][b]);
      column.insert(product[b][a]);
      if (product[a][b] == 1) {
        ++inverses;
        EXPECT_EQ(product[b][a], 1) << "left and right inverses of " << a;
      }
    }
    EXPECT_EQ(row.size(), 24u) << "row " << a;
    EXPECT_EQ(column.size(), 24u) << "column " << a;
    EXPECT_EQ(inverses, 1) << a;
  }
  for (int a = 1; a <= 24; ++a)
    for (int b = 1; b <= 24; ++b)
      for (int c = 1; c <= 24; ++c)
        ASSERT_EQ(product[a][product[b][c]], product[product[a][b]][c]) << a << ' ' << b << ' ' << c;
  // The named turns: quarter turns are inverse pairs of order 4, half turns of order 2.
  for (int q : {2, 4, 6}) {
    EXPECT_EQ(product[q][q + 1], 1);
    EXPECT_EQ(product[q][q], product[q + 1][q + 1]);
    EXPECT_EQ(product[q][q], 8 + (q - 2) / 2) << "two quarter turns are the half turn";
  }
  for (int h : {8, 9, 10}) EXPECT_EQ(product[h][h], 1);
}

TEST_F(GeometryTest, LocationsFollowTheAttitudes) {
  for (int a = 1; a <= 24; ++a) EXPECT_EQ(nlav[a][0], 27) << "the core stays";
  for (int L = 0; L <= 27; ++L) EXPECT_EQ(nlav[1][L], L == 0 ? 27 : L);
  for (int L = 1; L <= 20; ++L) {
    std::array<int, 28> reached{};
    for (int a = 1; a <= 24; ++a) ++reached[nlav[a][L]];
    const bool corner = L <= 8;
    for (int to = 1; to <= 27; ++to) {
      const bool sameKind = corner ? to <= 8 : (to >= 9 && to <= 20);
      EXPECT_EQ(reached[to], sameKind ? (corner ? 3 : 2) : 0) << "home " << L << " location " << to;
    }
  }
  // Turning the whole cube: the location under a product is the location under
  // the second turn of the location under the first.
  for (int L = 1; L <= 27; ++L)
    for (int an = 1; an <= 24; ++an)
      for (int ap = 1; ap <= 24; ++ap)
        ASSERT_EQ(nlav[product[an][ap]][L], nlav[an][nlav[ap][L]]) << L << ' ' << an << ' ' << ap;
}

TEST_F(GeometryTest, MovingAStateEqualsConcatenatingTheMove) {
  for (int m = 1; m <= 18; ++m)
    for (int L = 1; L <= 20; ++L)
      for (int a = 1; a <= 24; ++a) {
        // The move's single-move vector read at the cell's current location.
        const int turn = AECAV(m, 1, nlav[a][L]);
        EXPECT_EQ(AECAV(m, a, L), product[turn][a]) << "move " << m << " L " << L << " a " << a;
      }
}

TEST_F(GeometryTest, IndexerLocationsAgreeWithTheLocationTable) {
  Use3x3x3({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 9);
  zq::SrRecord sr = Solved(20);
  zq::Indexer(0, sr, 0);
  for (int n = 1; n <= 20; ++n)
    for (int a = 1; a <= 24; ++a) EXPECT_EQ(zq::RVbase[n].nAloc[a], nlav[a][n]) << n << ' ' << a;
}

TEST_F(GeometryTest, KnownOrdersOfTheRealPuzzle) {
  // With R the X "+" side and U the Y "+" side: R U has order 105, R U' 63,
  // R U R' U' 6, a face turn 4, a half turn 2.
  EXPECT_EQ(OrderOf({4, 8}), 105);
  EXPECT_EQ(OrderOf({4, 7}), 63);
  EXPECT_EQ(OrderOf({4, 8, 3, 7}), 6);
  EXPECT_EQ(OrderOf({1}), 4);
  EXPECT_EQ(OrderOf({17}), 2);
  // Turns of opposite sides commute; turns of adjacent sides do not.
  EXPECT_EQ(AfterMoves({1, 4}), AfterMoves({4, 1}));
  EXPECT_EQ(AfterMoves({9, 18}), AfterMoves({18, 9}));
  EXPECT_NE(AfterMoves({1, 5}), AfterMoves({5, 1}));
  // Turning both X sides the same way turns the whole cube but the middle slice:
  // no corner keeps its place.
  const auto both = AfterMoves({2, 4});
  for (int L = 1; L <= 8; ++L) EXPECT_EQ(both[L], 3);
}

TEST(GeneratedData, RegeneratedFilesEqualTheCommittedOnes) {
  TempDir out;
  const std::string cmd = GendataPath() + " " + out.path().string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"}) {
    const std::string made = ReadFile(out.file(name));
    const std::string kept = ReadFile(SourceDir() + "/data/" + name);
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_EQ(made, kept) << name << " differs from what zq-gendata writes";
  }
}

TEST(GeneratedData, GeneratorWantsAnOutputFolder) {
  const std::string cmd = GendataPath() + " > /dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  const std::string bad = GendataPath() + " /nonexistent/folder/zq > /dev/null 2>&1";
  EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
}  // namespace zqtest
