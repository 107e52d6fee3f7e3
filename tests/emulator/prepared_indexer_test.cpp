// The prepared indexer against the traced state indexer: the same index,
// index-space size, radices and ranks on random states of every shipped zone
// (reached and not), the zone form's index for every state a zone's moves
// reach, no index for a state whose cells meet, and the cells it refuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "concat/all_moves.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "emulator/model_fixture.h"
#include "emulator/prepared_indexer.h"
#include "emulator/wide_int.h"
#include "io/io.h"

namespace {

struct ZoneCase {
  const char* name;
  int rubSize;
  std::vector<int> cells;
  std::vector<int> moves;
};

const std::vector<int> kMinusMoves = zqtest::PocketMoves();

zq::EinRecord ZoneRecord(const ZoneCase& c) {
  zq::EinRecord e{};
  e.RubSize = c.rubSize;
  e.Vtot = static_cast<std::int32_t>(c.cells.size());
  for (std::size_t j = 0; j < c.cells.size(); ++j) e.V[static_cast<int>(j) + 1] = c.cells[j];
  e.Ctot = static_cast<std::int32_t>(c.moves.size());
  for (std::size_t i = 0; i < c.moves.size(); ++i) e.C[static_cast<int>(i) + 1] = c.moves[i];
  return e;
}

// The zone form, as zq-path prepares a zone from its record.
bool PrepareFor(zq::PreparedIndexer& indexer, const zq::EinRecord& zone, std::string& why) {
  return indexer.Prepare(zone.Vtot, &zone.V[1], zone.RubSize, zone.Ctot, zq::AlV, why);
}

// The traced recursion's index of `sr` (its trace lines to the trace unit),
// leaving its radices and ranks in RV and its size in nRaccum8.
constexpr int kTraceUnit = 41;
std::int64_t TraceTo(zq::SrRecord& sr) { return zq::Indexer(0, sr, kTraceUnit); }

// The traced state indexer's answer for the zone's cells of `state`.
std::int64_t TracedIndex(const zq::EinRecord& zone, const zq::AttVec& state, std::int64_t& size) {
  zq::Ein = zq::EinRecord{};
  zq::Ein.Vtot = zone.Vtot;
  zq::Ein.Ctot = zone.Ctot;
  zq::Work.RubSize = zone.RubSize;
  zq::Work.Ctot = zone.Ctot;
  zq::SrRecord sr{};
  sr.Vtot = static_cast<std::int8_t>(zone.Vtot);
  for (int j = 1; j <= zone.Vtot; ++j) {
    zq::Ein.V[j] = zone.V[j];
    zq::Ein.VA[j] = 1;
    sr.VA[j] = static_cast<std::int8_t>(state[zone.V[j]]);
  }
  const std::int64_t index = TraceTo(sr);
  size = zq::nRaccum8;
  return index;
}

class PreparedIndexerTest : public zqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zq::ReadIndexerTable();
    // The trace lines are not what these tests look at.
    ASSERT_TRUE(zq::io::Open(kTraceUnit, "/dev/null", {zq::io::Status::Old, zq::io::Access::Sequential,
                                                       zq::io::Action::Write}));
  }
  void TearDown() override {
    zq::io::Close(kTraceUnit);
    ModelTest::TearDown();
  }
};

TEST_F(PreparedIndexerTest, GivesTheStateIndexersIndexForEveryReachedState) {
  const std::vector<ZoneCase> cases = {
      {"pocket corners 1..7", 2, {1, 2, 3, 4, 5, 6, 7}, kMinusMoves},
      {"3x3x3 corners 1..7, minus sides", 3, {1, 2, 3, 4, 5, 6, 7}, kMinusMoves},
      {"3x3x3 edges 9..15, 17, 18, minus sides", 3, {9, 10, 11, 12, 13, 14, 15, 17, 18}, kMinusMoves},
      {"the quad, every move", 3, {8, 16, 19, 20}, zqtest::AllMoves()},
      {"corners and edges mixed, every move", 3, {20, 3, 11, 8, 1}, zqtest::AllMoves()},
      {"corners 1..7 and edge 9, minus sides", 3, {1, 2, 3, 4, 5, 6, 7, 9}, kMinusMoves},
  };
  std::mt19937 rng(13);
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const zq::EinRecord zone = ZoneRecord(c);
    zq::PreparedIndexer indexer;
    std::string why;
    ASSERT_TRUE(PrepareFor(indexer, zone, why)) << why;

    zq::AttVec state{};
    for (int L = 1; L <= 20; ++L) state[L] = 1;
    std::int64_t size = 0;
    std::uint8_t bytes[20];
    for (int step = 0; step < 400; ++step) {
      for (int L = 1; L <= 20; ++L) bytes[L - 1] = static_cast<std::uint8_t>(state[L]);
      const std::int64_t expected = TracedIndex(zone, state, size);
      ASSERT_EQ(indexer.IndexByHome(bytes), expected) << "after " << step << " moves";
      ASSERT_EQ(indexer.Size(), size);
      zq::AllMoves(20, state, state, c.moves[rng() % c.moves.size()], 0);
    }
  }
}

TEST_F(PreparedIndexerTest, AStateWhoseCellsMeetOrLackAnAttitudeHasNoIndex) {
  const zq::EinRecord zone = ZoneRecord({"corners", 3, {1, 2, 3}, zqtest::AllMoves()});
  zq::PreparedIndexer indexer;
  std::string why;
  ASSERT_TRUE(PrepareFor(indexer, zone, why)) << why;
  std::uint8_t s[20];
  for (std::uint8_t& a : s) a = 1;
  ASSERT_EQ(indexer.IndexByHome(s), 1);
  // An attitude that puts the cell of home 2 into location 1, where cell 1 sits.
  int meet = 0;
  for (int a = 1; a <= 24 && meet == 0; ++a)
    if (zq::AlV[2].nAloc[a] == 1) meet = a;
  ASSERT_NE(meet, 0);
  s[1] = static_cast<std::uint8_t>(meet);
  EXPECT_EQ(indexer.IndexByHome(s), 0);
  for (int bad : {0, 25}) {
    for (std::uint8_t& a : s) a = 1;
    s[2] = static_cast<std::uint8_t>(bad);
    EXPECT_EQ(indexer.IndexByHome(s), 0) << "attitude " << bad;
  }
}

TEST_F(PreparedIndexerTest, RefusesCellsItCannotIndex) {
  struct Bad {
    ZoneCase zone;
    const char* reason;
  };
  const std::vector<Bad> cases = {
      {{"no cells", 3, {}, kMinusMoves}, "cell count"},
      {{"a centre", 3, {1, 21}, kMinusMoves}, "outside 1..20"},
      {{"a home twice", 3, {4, 4}, kMinusMoves}, "twice"},
      {{"a withheld home", 3, {1, 16}, kMinusMoves}, "withheld"},
  };
  for (const Bad& b : cases) {
    zq::PreparedIndexer indexer;
    std::string why;
    EXPECT_FALSE(PrepareFor(indexer, ZoneRecord(b.zone), why)) << b.zone.name;
    EXPECT_NE(why.find(b.reason), std::string::npos) << b.zone.name << ": " << why;
  }
}

// The cells of every shipped zone (examples/*), under each puzzle size that
// has them, with the nine "-" side moves and with every move: on states that
// random moves reach from solved, and on random attitudes of every cell
// (cells that meet, cells in withheld locations), the fast path, its general
// and fixed-radix forms and the full walk give the traced recursion's index,
// index-space size, radices and ranks; the fixed radices are the traced ones
// wherever the cells sit apart.
TEST_F(PreparedIndexerTest, FastPathAndWalkGiveTheTracedIndexSizeRadicesAndRanks) {
  struct Cells {
    const char* name;
    std::vector<int> homes;
    bool onBothSizes;  // corners only: the 2x2x2 has them too
  };
  const std::vector<Cells> shipped = {
      {"corners 1..7 (pocket, cube-corners)", {1, 2, 3, 4, 5, 6, 7}, true},
      {"corners 1..8 (pocket-scramble, pocket-solve)", {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"corners 1..7 and edge 9 (cube-corners9)", {1, 2, 3, 4, 5, 6, 7, 9}, false},
      {"edges (cube-edges)", {9, 10, 11, 12, 13, 14, 15, 17, 18}, false},
      {"the quad (cube-quad)", {8, 16, 19, 20}, false},
      {"every cell (cube-scramble, cube-solve)",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, false},
  };
  struct MoveList {
    const char* name;
    std::vector<int> moves;
  };
  const std::vector<MoveList> moveLists = {{"quarter moves", kMinusMoves}, {"every move", zqtest::AllMoves()}};
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> anyAttitude(1, 24);
  testing::internal::CaptureStdout();  // the overflow warnings of every cell under every move
  for (const Cells& cells : shipped) {
    for (const int rubSize : {2, 3}) {
      if (rubSize == 2 && !cells.onBothSizes) continue;
      for (const MoveList& ml : moveLists) {
        SCOPED_TRACE(std::string(cells.name) + ", size " + std::to_string(rubSize) + ", " + ml.name);
        const zq::EinRecord zone = ZoneRecord({cells.name, rubSize, cells.homes, ml.moves});
        zq::PreparedIndexer x;
        std::string why;
        ASSERT_TRUE(x.Build(zone.Vtot, &zone.V[1], zone.RubSize, zone.Ctot, zq::AlV, why)) << why;
        const std::uint32_t withheld = zq::WithheldLocations(rubSize, zone.Ctot);
        auto check = [&](const zq::AttVec& state, int trial) {
          std::int64_t size = 0;
          const std::int64_t expected = TracedIndex(zone, state, size);
          std::int8_t va[20];
          for (int n = 1; n <= zone.Vtot; ++n) va[n - 1] = static_cast<std::int8_t>(state[zone.V[n]]);
          ASSERT_EQ(x.Index(va), expected) << "trial " << trial;
          ASSERT_EQ(x.GeneralIndex<false>(va), expected) << "trial " << trial;
          if (x.OneWord()) {
            ASSERT_EQ(x.GeneralIndex<true>(va), expected) << "trial " << trial;
          }
          if (x.FixedRadices()) {
            ASSERT_EQ(x.FixedIndex<false>(va), expected) << "trial " << trial;
            if (x.OneWord()) {
              ASSERT_EQ(x.FixedIndex<true>(va), expected) << "trial " << trial;
            }
          }
          zq::CellRecord steps[20];
          std::int64_t product = 0;
          bool overflowed = false;
          ASSERT_EQ(x.Walk(va, steps, product, overflowed), expected) << "trial " << trial;
          ASSERT_EQ(product, size) << "trial " << trial;
          zq::Wide exact = 1;
          std::uint32_t taken = withheld;
          bool apart = true;
          for (int n = 1; n <= zone.Vtot; ++n) {
            const zq::CellRecord& r = zq::RV[n];
            ASSERT_EQ(steps[n - 1].nA, r.nA) << "trial " << trial << ", cell " << n;
            ASSERT_EQ(steps[n - 1].nlused, r.nlused) << "trial " << trial << ", cell " << n;
            ASSERT_EQ(steps[n - 1].nAavail, r.nAavail) << "trial " << trial << ", cell " << n;
            ASSERT_EQ(steps[n - 1].nAcount, r.nAcount) << "trial " << trial << ", cell " << n;
            exact *= r.nAavail;
            const std::uint32_t at = std::uint32_t{1} << (r.nlused - 1);
            apart = apart && (taken & at) == 0;
            taken |= at;
          }
          ASSERT_EQ(overflowed, exact > static_cast<zq::Wide>(INT64_MAX)) << "trial " << trial;
          if (x.FixedRadices() && apart) {
            for (int n = 1; n <= zone.Vtot; ++n) {
              ASSERT_EQ(x.Radix(static_cast<std::size_t>(n - 1)), zq::RV[n].nAavail) << "trial " << trial;
            }
          }
          if (trial == 0) {
            ASSERT_EQ(x.Size(), size) << "the solved state's index space";
          }
        };
        zq::AttVec state{};
        for (int L = 1; L <= 20; ++L) state[L] = 1;
        for (int trial = 0; trial < 150; ++trial) {
          check(state, trial);
          zq::AllMoves(20, state, state, ml.moves[rng() % ml.moves.size()], 0);
        }
        for (int trial = 150; trial < 250; ++trial) {
          zq::AttVec wild{};
          for (int L = 1; L <= 20; ++L) wild[L] = anyAttitude(rng);
          check(wild, trial);
        }
      }
    }
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
