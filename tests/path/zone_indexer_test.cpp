// The path finder's prepared indexer against the state indexer itself: the
// same index for every state a zone's moves reach, the same index-space size,
// and no index for a state whose cells meet.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "concat/all_moves.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "emulator/model_fixture.h"
#include "path/zone_indexer.h"
#include "workout/search_files.h"

namespace {

// Runs zq::path::ZoneIndexer and zq::Indexer over the same states and demands equal answers.
// ZoneRecord turns a table row into a record; Prepare takes that record once, while TracedIndex
// loads it into the globals zq::Ein and zq::Work at every comparison. The states come from a walk
// that starts solved and uses the row's own moves. The other tests give Index states without an
// index, which must yield 0, and give Prepare unusable records, which must yield false and a
// reason.
struct ZoneCase {
  const char* name;
  int rubSize;
  std::vector<int> cells;
  std::vector<int> moves;
};

const std::vector<int> kMinusMoves = zqtest::PocketMoves();

// Lists go in from subscript 1: cells {4, 4} give Vtot = 2, V[1] = 4 and V[2] = 4. Nothing is
// checked here, so that unusable lists reach Prepare unchanged.
zq::EinRecord ZoneRecord(const ZoneCase& c) {
  zq::EinRecord e{};
  e.RubSize = c.rubSize;
  e.Vtot = static_cast<std::int32_t>(c.cells.size());
  for (std::size_t j = 0; j < c.cells.size(); ++j) e.V[static_cast<int>(j) + 1] = c.cells[j];
  e.Ctot = static_cast<std::int32_t>(c.moves.size());
  for (std::size_t i = 0; i < c.moves.size(); ++i) e.C[static_cast<int>(i) + 1] = c.moves[i];
  return e;
}

// The state indexer's answer for the zone's cells of `state`.
std::int64_t TracedIndex(const zq::EinRecord& zone, const zq::AttVec& state, std::int64_t& size) {
  // Cleared whole, or the cells of a longer zone would stay behind the new Vtot.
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
    // Packed by position in the zone, not by home: for cells {20, 3, 11, 8, 1}, sr.VA[1] is
    // state[20].
    sr.VA[j] = static_cast<std::int8_t>(state[zone.V[j]]);
  }
  const std::int64_t index = zq::Indexer(0, sr, 0);
  size = zq::nRaccum8;
  return index;
}

class ZoneIndexerTest : public zqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    zq::ReadIndexerTable();
  }
};

TEST_F(ZoneIndexerTest, GivesTheStateIndexersIndexForEveryReachedState) {
  const std::vector<ZoneCase> cases = {
      {"pocket corners 1..7", 2, {1, 2, 3, 4, 5, 6, 7}, kMinusMoves},
      {"3x3x3 corners 1..7, minus sides", 3, {1, 2, 3, 4, 5, 6, 7}, kMinusMoves},
      {"3x3x3 edges 9..15, 17, 18, minus sides", 3, {9, 10, 11, 12, 13, 14, 15, 17, 18}, kMinusMoves},
      {"the quad, every move", 3, {8, 16, 19, 20}, zqtest::AllMoves()},
      {"corners and edges mixed, every move", 3, {20, 3, 11, 8, 1}, zqtest::AllMoves()},
      {"corners 1..7 and edge 9, minus sides", 3, {1, 2, 3, 4, 5, 6, 7, 9}, kMinusMoves},
  };
  // The fixed seed repeats the same walks on each run. The cases share one generator, so a row
  // added in the middle changes the walks after it.
  std::mt19937 rng(13);
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const zq::EinRecord zone = ZoneRecord(c);
    zq::path::ZoneIndexer indexer;
    std::string why;
    ASSERT_TRUE(indexer.Prepare(zone, why)) << why;

    zq::AttVec state{};
    for (int L = 1; L <= 20; ++L) state[L] = 1;
    std::int64_t size = 0;
    std::uint8_t bytes[20];
    for (int step = 0; step < 400; ++step) {
      for (int L = 1; L <= 20; ++L) bytes[L - 1] = static_cast<std::uint8_t>(state[L]);
      const std::int64_t expected = TracedIndex(zone, state, size);
      // Compared before the move, so step 0 tests the solved state.
      ASSERT_EQ(indexer.Index(bytes), expected) << "after " << step << " moves";
      ASSERT_EQ(indexer.Size(), size);
      // The turn is made in place, so the moves add up. The modulo needs a case with at least one
      // move.
      zq::AllMoves(20, state, state, c.moves[rng() % c.moves.size()], 0);
    }
  }
}

TEST_F(ZoneIndexerTest, AStateWhoseCellsMeetOrLackAnAttitudeHasNoIndex) {
  const zq::EinRecord zone = ZoneRecord({"corners", 3, {1, 2, 3}, zqtest::AllMoves()});
  zq::path::ZoneIndexer indexer;
  std::string why;
  ASSERT_TRUE(indexer.Prepare(zone, why)) << why;
  std::uint8_t s[20];
  for (std::uint8_t& a : s) a = 1;
  // The solved state has index 1, which leaves 0 free to mean no index.
  ASSERT_EQ(indexer.Index(s), 1);
  // An attitude that puts the cell of home 2 into location 1, where cell 1 sits.
  int meet = 0;
  for (int a = 1; a <= 24 && meet == 0; ++a)
    if (zq::AlV[2].nAloc[a] == 1) meet = a;
  ASSERT_NE(meet, 0);
  s[1] = static_cast<std::uint8_t>(meet);
  EXPECT_EQ(indexer.Index(s), 0);
  // The values just outside the attitudes 1..24. Resetting the array first removes the meeting
  // cells, so home 3 alone can cause the 0.
  for (int bad : {0, 25}) {
    for (std::uint8_t& a : s) a = 1;
    s[2] = static_cast<std::uint8_t>(bad);
    EXPECT_EQ(indexer.Index(s), 0) << "attitude " << bad;
  }
}

TEST_F(ZoneIndexerTest, RefusesCellsItCannotIndex) {
  struct Bad {
    ZoneCase zone;
    const char* reason;
  };
  // Home 16 is refused here beside home 1 with the minus moves, yet the quad above holds it with
  // every move: whether a home is withheld depends on the zone.
  const std::vector<Bad> cases = {
      {{"no cells", 3, {}, kMinusMoves}, "cell count"},
      {{"a centre", 3, {1, 21}, kMinusMoves}, "outside 1..20"},
      {{"a home twice", 3, {4, 4}, kMinusMoves}, "twice"},
      {{"a withheld home", 3, {1, 16}, kMinusMoves}, "withheld"},
  };
  for (const Bad& b : cases) {
    zq::path::ZoneIndexer indexer;
    std::string why;
    EXPECT_FALSE(indexer.Prepare(ZoneRecord(b.zone), why)) << b.zone.name;
    EXPECT_NE(why.find(b.reason), std::string::npos) << b.zone.name << ": " << why;
  }
}

}  // namespace
