// Indexer: the index-space sizes of the real puzzle, the solved state, digit
// arithmetic, the silent path against the traced one, trace lines, and the
// data and configurations it must refuse.
#include <algorithm>
#include <map>
#include <random>
#include <iomanip>
#include <set>
#include <sstream>

#include "emulator/indexer.h"
#include "emulator/model_check.h"
#include "io/io.h"
#include "model_fixture.h"

namespace zqtest {
namespace {

using zq::Indexer;
using zq::SrRecord;

// The recursion multiplies in 64 bits, as its return type is std::int64_t. The largest value
// needed here, 12! = 479001600, is far inside that range; it is the product of all four factors in
// the overflow test that is not.
constexpr std::int64_t Factorial(int n) { return n <= 1 ? 1 : n * Factorial(n - 1); }
constexpr std::int64_t Power(std::int64_t b, int e) { return e == 0 ? 1 : b * Power(b, e - 1); }

template <typename Body>
std::string Console(Body body) {
  // gtest allows one stdout capture at a time, so a body may write a trace to a file but must not
  // call Console again.
  testing::internal::CaptureStdout();
  body();
  zq::io::FlushAll();
  return testing::internal::GetCapturedStdout();
}

// Indexes with the trace on a file unit; returns the trace lines.
std::vector<std::string> TracedIndex(const TempDir& dir, SrRecord& sr, std::int64_t& index) {
  // A file unit selects the traced path, where unit 0 selects the silent one. `sr` is passed by
  // reference because Indexer also stores the index in its H8, and the unit is closed before the
  // file is read back.
  const int unit = 41;
  const std::string path = dir.file("index-trace.txt");
  EXPECT_TRUE(zq::io::Open(unit, path, {zq::io::Status::Replace, zq::io::Access::Sequential, zq::io::Action::Write}));
  index = Indexer(0, sr, unit);
  zq::io::Close(unit);
  return Lines(ReadFile(path));
}

// A random reachable state: `count` random moves of the move list from solved.
SrRecord RandomState(std::mt19937& rng, int cells, int count) {
  // All 20 attitudes are set to 1, even when `cells` is 8, so no slot holds the invalid attitude
  // 0. The moves come from the configured list, so a Use... call must have set Work.Ctot to at
  // least 1 first.
  SrRecord sr{};
  sr.Vtot = static_cast<std::int8_t>(cells);
  for (int i = 1; i <= 20; ++i) sr.VA[i] = 1;
  std::uniform_int_distribution<int> pick(1, zq::Work.Ctot);
  for (int k = 0; k < count; ++k) {
    std::int32_t nce = 0;
    // EmulatorRC stops the program once a record holds 30 moves. Setting the count back before
    // each move keeps `count` free of that limit; just the attitudes matter for the index.
    sr.Mused = 0;
    zq::EmulatorRC(sr, static_cast<std::int8_t>(pick(rng)), sr, nce, 0);
  }
  return sr;
}

class IndexerTest : public ModelTest {
 protected:
  // Takes the record by value, so the index that Indexer writes into H8 does not reach the
  // caller's copy.
  std::int64_t IndexOf(SrRecord sr) { return Indexer(0, sr, 0); }
};

TEST_F(IndexerTest, SolvedStateIsIndexOne) {
  Use2x2x2();
  SrRecord sr = Solved(8);
  // A value that cannot be the answer, so the later check on H8 proves that Indexer wrote it. The
  // index is delivered in three places: the return value, H8 and index8.
  sr.H8 = -9;
  EXPECT_EQ(Indexer(0, sr, 0), 1);
  EXPECT_EQ(sr.H8, 1);
  EXPECT_EQ(zq::index8, 1);
  // Ranks count from 1, and the digit a cell adds is its rank less 1. With all digits 0 the index
  // is 1, the lowest there is.
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(zq::RV[n].nAcount, 1) << n;
}

TEST_F(IndexerTest, IndexSpaceSizesOfTheRealPuzzle) {
  struct Case {
    const char* name;
    int rubSize, ctot;
    std::vector<int> homes;
    std::int64_t size;
  };
  // With seven corners the eighth is held back as the fixed reference. The size is then 3^7 * 7! =
  // 2187 * 5040 = 11022480, one 24th of the 264539520 for eight free corners.
  const std::vector<int> corners7 = {1, 2, 3, 4, 5, 6, 7};
  const std::vector<int> corners8 = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<int> sixteen = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18};
  const Case cases[] = {
      {"8 corners, nothing withheld", 3, 18, corners8, Power(3, 8) * Factorial(8)},
      {"2x2x2, 7 corners", 2, 9, corners7, Power(3, 7) * Factorial(7)},
      {"2x2x2, all 8 corners", 2, 9, corners8, Power(3, 7) * Factorial(7)},
      {"3x3x3, 9 moves, 16 cells", 3, 9, sixteen, Power(3, 7) * Factorial(7) * Power(2, 9) * Factorial(9)},
      {"3x3x3, 6 moves, 16 cells", 3, 6, sixteen, Power(3, 7) * Factorial(7) * Power(2, 9) * Factorial(9)},
      {"12 edges", 3, 18, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, Power(2, 12) * Factorial(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zq::Work.RubSize = c.rubSize;
    zq::Work.Ctot = c.ctot;
    zq::Ein.Vtot = static_cast<int>(c.homes.size());
    // Entries past Vtot are cleared, so that a shorter list does not keep homes from the case
    // before it. The vector counts from 0 and Ein.V from 1, hence the shift.
    for (int n = 1; n <= 27; ++n) zq::Ein.V[n] = n <= zq::Ein.Vtot ? c.homes[n - 1] : 0;
    SrRecord sr = Solved(20);
    EXPECT_EQ(Indexer(0, sr, 0), 1);
    EXPECT_EQ(zq::nRaccum8, c.size);
    // The size of the index space must equal the product of the cells' radices. For the seven
    // corners of the 2x2x2 that is 21 * 18 * 15 * 12 * 9 * 6 * 3 = 11022480.
    std::int64_t product = 1;
    for (int n = 1; n <= zq::Ein.Vtot; ++n) product *= zq::RV[n].nAavail;
    EXPECT_EQ(product, c.size);
    // The first cell's radix: 3 or 2 attitudes for every open location of its kind.
    const int open = c.rubSize == 2 ? 7 : (c.ctot == 6 || c.ctot == 9) ? (c.homes[0] <= 8 ? 7 : 9)
                                                                       : (c.homes[0] <= 8 ? 8 : 12);
    // Worked values: a first corner with 7 open locations has radix 3 * 7 = 21, with 8 open it has
    // 24, and a first edge with 12 open locations has 2 * 12 = 24.
    EXPECT_EQ(zq::RV[1].nAavail, (c.homes[0] <= 8 ? 3 : 2) * open);
  }
}

TEST_F(IndexerTest, AllCellsWithEighteenMovesOverflowAndWarn) {
  Use3x3x3({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 18);
  SrRecord sr = Solved(20);
  std::int64_t index = 0;
  // An overflow gives a warning and the run goes on. The index of the solved state is still right,
  // because its digits are all 0 and no oversized product is added to it.
  const std::string said = Console([&] { index = Indexer(0, sr, 0); });
  EXPECT_EQ(said, "***** Integer(8) overflowed. @L364. Press enter to continue.\n");
  EXPECT_EQ(index, 1);
  // The 64-bit product keeps the low 64 bits of 3^8 8! 2^12 12!.
  const std::uint64_t low = static_cast<std::uint64_t>(Power(3, 8) * Factorial(8)) *
                            static_cast<std::uint64_t>(Power(2, 12) * Factorial(12));
  // The product is formed in unsigned numbers, where overflow is defined to wrap around modulo
  // 2^64. The same product in signed numbers would be undefined behaviour.
  EXPECT_EQ(static_cast<std::uint64_t>(zq::nRaccum8), low);
  // The traced path says the same, and shows the exact product in its real form.
  std::vector<std::string> lines;
  const std::string traced = Console([&] { lines = TracedIndex(dir_, sr, index); });
  EXPECT_NE(traced.find("***** Integer(8) overflowed. @L364."), std::string::npos);
  bool exact = false, stamped = false;
  for (const std::string& l : lines) {
    // A result of 0 from find means that the line begins with this text; a match further along
    // does not count.
    exact |= l.find("de-recur :  1  1 24 519024039293878272000.0 *  0 + ^> =                     1.0") == 0;
    stamped |= l.find("***** Integer(8) overflowed: @L361 *****") == 0;
  }
  EXPECT_TRUE(exact) << "the exact 3^8 8! 2^12 12! in the real form";
  EXPECT_TRUE(stamped);
}

TEST_F(IndexerTest, TwoByTwoWithEightCornersIndexesLikeSeven) {
  Use2x2x2(7);
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    // The same state is indexed twice, first as seven cells and then as eight. Changing Ein
    // between the calls also shows that the indexer follows the new configuration without a reset.
    const SrRecord sr = RandomState(rng, 8, 1 + trial % 15);
    zq::Ein.Vtot = 7;
    const std::int64_t seven = IndexOf(sr);
    const std::int64_t size7 = zq::nRaccum8;
    zq::Ein.Vtot = 8;
    zq::Ein.V[8] = 8;
    const std::int64_t eight = IndexOf(sr);
    EXPECT_EQ(eight, seven);
    EXPECT_EQ(zq::nRaccum8, size7);
    // On the 2x2x2 the eighth corner has a single open attitude. Radix 1 leaves the size as it was
    // and rank 1 adds the digit 0, so the index cannot change.
    EXPECT_EQ(zq::RV[8].nAavail, 1);
    EXPECT_EQ(zq::RV[8].nAcount, 1);
  }
}

TEST_F(IndexerTest, LastCellIsTheLeastSignificantDigit) {
  Use3x3x3({1, 2, 3, 9, 10});
  // Cells 1..4 at home; the last cell (home 10) in any of its open attitudes.
  SrRecord sr = Solved(20);
  EXPECT_EQ(IndexOf(sr), 1);
  // There are 12 edge locations and home 9 already stands on one of them, which leaves 11 for the
  // last cell.
  ASSERT_EQ(zq::RV[5].nAavail, 2 * 11) << "two attitudes for each of the 11 free edge locations";
  // From the traced record: every open attitude of the last cell, in order.
  SrRecord t = Solved(20);
  std::int64_t index = 0;
  TracedIndex(dir_, t, index);
  // A copy, because the Indexer calls in the loop below write RV again while the list of open
  // attitudes is still being read.
  const zq::CellRecord traced = zq::RV[5];
  ASSERT_EQ(traced.nAavail, 22);
  std::int64_t first = 0;
  for (int k = 1; k <= traced.nAavail; ++k) {
    SrRecord s = Solved(20);
    // The record is indexed by slot and not by home: slot 5 is the cell configured fifth, which is
    // home 10.
    s.VA[5] = static_cast<std::int8_t>(traced.nAu[k]);
    const std::int64_t i = IndexOf(s);
    if (k == 1) first = i;
    // The last digit has weight 1, so moving on by one open attitude raises the index by one. Over
    // the 22 ranks the index runs from 1 to 22.
    EXPECT_EQ(i - first, k - 1) << "rank " << k;
    EXPECT_EQ(i, k) << "the other digits are 0";
    EXPECT_EQ(zq::RV[5].nAcount, k);
  }
  // An attitude that puts the last cell where cell 4 (home 9) stands is not
  // open: its rank is 0 and the digit -1.
  int blocked = 0;
  for (int a = 1; a <= 24; ++a)
    if (zq::RVbase[5].nAloc[a] == 9) blocked = a;
  // Guards the cast below: had no attitude put the cell on location 9, the state would carry the
  // invalid attitude 0 and Indexer would stop the program.
  ASSERT_NE(blocked, 0);
  SrRecord clash = Solved(20);
  clash.VA[5] = static_cast<std::int8_t>(blocked);
  // The index comes to 1 + (0 - 1) = 0, below the valid range that starts at 1. The clash is
  // reported through the value and does not end the program.
  EXPECT_EQ(IndexOf(clash), 0);
  EXPECT_EQ(zq::RV[5].nAcount, 0);
}

TEST_F(IndexerTest, ReachableStatesGetDistinctIndicesInRange) {
  Use2x2x2();
  std::mt19937 rng(11);
  std::map<std::int64_t, zq::Arr<std::int8_t, 1, 20>> seen;
  for (int trial = 0; trial < 3000; ++trial) {
    const SrRecord sr = RandomState(rng, 8, 1 + trial % 20);
    const std::int64_t i = IndexOf(sr);
    ASSERT_GE(i, 1);
    ASSERT_LE(i, zq::nRaccum8);
    zq::Arr<std::int8_t, 1, 20> key = sr.VA;
    // Slots 8 to 20 are blanked, so states are told apart by the seven corners that can move.
    for (int k = 8; k <= 20; ++k) key[k] = 0;  // cell 8 never moves on the 2x2x2
    // emplace leaves an existing entry alone and returns it. Random scrambles may meet the same
    // state again, so a repeated index is an error just when the stored attitudes differ.
    const auto [it, fresh] = seen.emplace(i, key);
    if (!fresh) {
      ASSERT_EQ(it->second, key) << "two states share index " << i;
    }
  }
}

// Breadth-first counts of the real puzzles, by number of face turns (quarter
// and half turns each count 1): the emulator and the index together must
// reproduce them.
TEST_F(IndexerTest, DistanceCountsOfTheRealPuzzles) {
  Use2x2x2();
  {
    // One flag per index. The extra element is there because indices run from 1 up to and
    // including the size, 11022480.
    std::vector<bool> seen(static_cast<std::size_t>(Power(3, 7) * Factorial(7)) + 1);
    std::vector<SrRecord> level = {Solved(8)};
    SrRecord first = level[0];
    seen[static_cast<std::size_t>(IndexOf(first))] = true;
    // Depth 1 has the 9 moves. Depth 2 has 9 * 6 = 54, since three of the nine second moves turn
    // the same side again and give nothing new.
    const std::vector<std::size_t> expected = {1, 9, 54, 321, 1847, 9992};
    for (std::size_t depth = 1; depth < expected.size(); ++depth) {
      std::vector<SrRecord> next;
      for (const SrRecord& s : level)
        for (int k = 1; k <= 9; ++k) {
          SrRecord child{};
          std::int32_t nce = 0;
          zq::EmulatorRC(s, static_cast<std::int8_t>(k), child, nce, 0);
          const std::int64_t i = IndexOf(child);
          // Stops before the index is used as a subscript: 0 or a negative value would mark the
          // wrong flag or reach outside the vector.
          ASSERT_GE(i, 1);
          // Breadth-first order means that the first visit to a state is by a shortest way, so a
          // state is counted at its own distance and not again deeper down.
          if (!seen[static_cast<std::size_t>(i)]) {
            seen[static_cast<std::size_t>(i)] = true;
            next.push_back(child);
          }
        }
      EXPECT_EQ(next.size(), expected[depth]) << "2x2x2 depth " << depth;
      level.swap(next);
    }
  }
  // The 3x3x3 with all 18 moves, states told apart by their attitudes.
  Use3x3x3({1}, 18);
  // Whole attitude vectors are the keys here because an index over all 20 cells with 18 moves does
  // not fit in 64 bits.
  std::set<std::vector<int>> seen;
  auto key = [](const SrRecord& s) { return std::vector<int>(s.VA.begin(), s.VA.end()); };
  std::vector<SrRecord> level = {Solved(20)};
  seen.insert(key(level[0]));
  // Depth 2 is 18 * 15 = 270 sequences less 27, because turns of opposite sides give the same
  // state in either order: 243.
  const std::vector<std::size_t> expected = {1, 18, 243, 3240};
  for (std::size_t depth = 1; depth < expected.size(); ++depth) {
    std::vector<SrRecord> next;
    for (const SrRecord& s : level)
      for (int k = 1; k <= 18; ++k) {
        SrRecord child{};
        std::int32_t nce = 0;
        zq::EmulatorRC(s, static_cast<std::int8_t>(k), child, nce, 0);
        // insert reports through `second` whether the key was new, so the test for an earlier
        // visit and the marking are one step.
        if (seen.insert(key(child)).second) next.push_back(child);
      }
    EXPECT_EQ(next.size(), expected[depth]) << "3x3x3 depth " << depth;
    level.swap(next);
  }
}

// The silent and the traced path on the same states: same index, size, H8 and
// per-cell radices and ranks.
void ExpectPathsAgree(const TempDir& dir, const SrRecord& state) {
  // Two copies of the state, since both calls write H8 and the two results are compared
  // afterwards.
  SrRecord silent = state, traced = state;
  const std::int64_t a = Indexer(0, silent, 0);
  const std::int64_t sizeA = zq::nRaccum8;
  // Both paths leave their results in the same globals. What the silent call left has to be saved
  // here, or the traced call would overwrite it and the comparison would be of one result with
  // itself.
  std::vector<int> radices, ranks, used;
  for (int n = 1; n <= zq::Ein.Vtot; ++n) {
    radices.push_back(zq::RV[n].nAavail);
    ranks.push_back(zq::RV[n].nAcount);
    used.push_back(zq::RV[n].nlused);
  }
  const zq::Arr<zq::CellRecord, 0, 20> base = zq::RVbase;
  std::int64_t b = 0;
  TracedIndex(dir, traced, b);
  // A failing ASSERT leaves this helper alone. The caller's loop carries on with its next state.
  ASSERT_EQ(a, b);
  ASSERT_EQ(silent.H8, traced.H8);
  ASSERT_EQ(sizeA, zq::nRaccum8);
  for (int n = 1; n <= zq::Ein.Vtot; ++n) {
    ASSERT_EQ(radices[n - 1], zq::RV[n].nAavail) << n;
    ASSERT_EQ(ranks[n - 1], zq::RV[n].nAcount) << n;
    ASSERT_EQ(used[n - 1], zq::RV[n].nlused) << n;
  }
  // RVbase holds the configured records and not the state's, so a traced call on the same
  // configuration has to leave it as the silent call did.
  ASSERT_EQ(base, zq::RVbase) << "the configured cell records";
}

TEST_F(IndexerTest, SilentPathEqualsTracedPath) {
  struct Zone {
    const char* name;
    int rubSize, ctot;
    std::vector<int> homes;
  };
  // The zones cover a withheld corner, a cell with radix 1, corners mixed with edges, homes in no
  // particular order, and withheld locations of both kinds.
  const Zone zones[] = {
      {"2x2x2", 2, 9, {1, 2, 3, 4, 5, 6, 7}},
      {"2x2x2, 8 corners", 2, 9, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"3x3x3 corners and four edges", 3, 18, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"3x3x3 cells out of order", 3, 18, {17, 3, 12, 8, 20, 1, 14}},
      {"3x3x3, 9 moves, 16 cells", 3, 9, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18}},
  };
  std::mt19937 rng(5);
  Console([&] {
    for (const Zone& z : zones) {
      SCOPED_TRACE(z.name);
      // The puzzle and its moves are set first, then the zone replaces just the indexer's cell
      // list in Ein. Scrambling still turns the whole puzzle, as it works from the settings in
      // Work.
      if (z.rubSize == 2) Use2x2x2(); else Use3x3x3({1}, z.ctot);
      zq::Ein.Vtot = static_cast<int>(z.homes.size());
      for (int n = 1; n <= 27; ++n) zq::Ein.V[n] = n <= zq::Ein.Vtot ? z.homes[n - 1] : 0;
      for (int trial = 0; trial < 60; ++trial) {
        SrRecord sr = RandomState(rng, zq::Work.Vtot, trial % 25);
        // Present the zone's cells in the zone's order, as the discord tool does.
        SrRecord zone = sr;
        // Slot n takes the attitude of the cell whose home is the zone's nth. In the zone that
        // starts with 17 and 3, slot 1 gets VA[17] and slot 2 gets VA[3].
        for (int n = 1; n <= zq::Ein.Vtot; ++n) zone.VA[n] = sr.VA[z.homes[n - 1]];
        ExpectPathsAgree(dir_, zone);
      }
      // Unreachable states too: cells clashing and at withheld locations.
      for (int trial = 0; trial < 40; ++trial) {
        SrRecord wild = Solved(20);
        std::uniform_int_distribution<int> att(1, 24);
        // Attitudes are drawn independently, so two cells may claim one location. Both paths must
        // then agree on ranks of 0 and on whatever index follows from them.
        for (int n = 1; n <= 20; ++n) wild.VA[n] = static_cast<std::int8_t>(att(rng));
        ExpectPathsAgree(dir_, wild);
      }
    }
  });
}

// A location table where a cell's locations do not all take the same number
// of its attitudes (one attitude of corner 2 and of edge 9 moved to another
// location): the radices then depend on where the earlier cells are, and the
// silent path must still agree with the traced one.
TEST_F(IndexerTest, SilentPathEqualsTracedPathWithUnevenLocations) {
  // Such a table disagrees with the move table on purpose: the load checks
  // that refuse it in a run stand aside here.
  struct ChecksOff {
    // The destructor turns the checks on again however the test ends, including an early return
    // from a failed ASSERT. Later tests in this process would otherwise run without them.
    ChecksOff() { zq::SetCellRecordChecks(false); }
    ~ChecksOff() { zq::SetCellRecordChecks(true); }
  } checksOff;
  std::vector<std::string> lines = Lines(ReadFile("Data-Indexer.txt"));
  const int s3 = 5 + 8 + 2 + 12 + 4 + 8 + 2 + 12 + 5;  // line (from 0) of home 1 in section 3
  for (const int home : {2, 9}) {
    std::string& line = lines[static_cast<std::size_t>(s3 + home - 1)];
    std::istringstream in(line);
    // The first number on the line is the home and the second its location under attitude 1. What
    // remains in the stream is copied unchanged further down.
    int nV = 0, first = 0;
    in >> nV >> first;
    ASSERT_EQ(nV, home);
    // Picks a location of the same kind that differs from the present one: corner 2 goes from
    // location 2 to 1 and edge 9 from location 9 to 10. Both stay inside 1..20, so the range
    // checks still accept the file.
    const int other = home == 2 ? (first == 1 ? 2 : 1) : (first == 9 ? 10 : 9);
    std::ostringstream out;
    out << std::setw(3) << nV << std::setw(3) << other;
    for (int L = 0; in >> L;) out << std::setw(3) << L;
    line = out.str();
  }
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  // The file has to be replaced before the first Indexer call, since the tables are read once and
  // then kept.
  WriteFile("Data-Indexer.txt", text);

  Use3x3x3({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  std::mt19937 rng(17);
  Console([&] {
    for (int trial = 0; trial < 60; ++trial) ExpectPathsAgree(dir_, RandomState(rng, 20, trial % 25));
    for (int trial = 0; trial < 40; ++trial) {
      // `wild` breaks the one-cell-per-location rule as well, so uneven radices and blocked ranks
      // are met together.
      SrRecord wild = Solved(20);
      std::uniform_int_distribution<int> att(1, 24);
      for (int n = 1; n <= 20; ++n) wild.VA[n] = static_cast<std::int8_t>(att(rng));
      ExpectPathsAgree(dir_, wild);
    }
  });
  // The uneven cell really changes a radix: corner 2's radix follows where
  // corner 1 sits.
  SrRecord sr = Solved(20);
  std::set<std::int32_t> radices;
  for (int a = 1; a <= 24; ++a) {
    sr.VA[1] = static_cast<std::int8_t>(a);
    Indexer(0, sr, 0);
    radices.insert(zq::RV[2].nAavail);
  }
  // Location 1 now takes four of corner 2's attitudes, location 2 takes two, and the other six
  // take three each. With corner 1 on location 1 the radix is 24 - 4 = 20, on location 2 it is 22,
  // and elsewhere 21.
  EXPECT_EQ(radices, (std::set<std::int32_t>{20, 21, 22}));
}

TEST_F(IndexerTest, SilentTablesFollowAConfigurationSwap) {
  // Two zones indexed in turn, as the discord tool does with one Ein per zone.
  Use3x3x3({1});
  std::mt19937 rng(3);
  const std::vector<int> zoneA = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<int> zoneB = {9, 10, 11, 12, 13, 14};
  // Changes Ein and nothing else, without a reset, so the indexer itself has to notice that its
  // tables belong to another zone.
  auto setZone = [](const std::vector<int>& homes) {
    zq::Ein.Vtot = static_cast<int>(homes.size());
    for (int n = 1; n <= 27; ++n) zq::Ein.V[n] = n <= zq::Ein.Vtot ? homes[n - 1] : 0;
  };
  for (int trial = 0; trial < 30; ++trial) {
    const SrRecord sr = RandomState(rng, 20, 12);
    // Both zones are cut from the same scrambled puzzle: eight corners, then six edges. The
    // configuration therefore changes on every pass, in cell count as well as in homes.
    for (const auto* homes : {&zoneA, &zoneB}) {
      setZone(*homes);
      SrRecord zone = sr;
      for (int n = 1; n <= zq::Ein.Vtot; ++n) zone.VA[n] = sr.VA[(*homes)[n - 1]];
      ExpectPathsAgree(dir_, zone);
    }
  }
  // A traced call for another zone in between must not leave that zone's
  // records behind for the silent path.
  SrRecord sr = Solved(20);
  setZone(zoneA);
  IndexOf(sr);
  // Kept as a copy, because the traced call for the other zone may rewrite the global records
  // before they are compared.
  const zq::Arr<zq::CellRecord, 0, 20> baseA = zq::RVbase;
  setZone(zoneB);
  std::int64_t index = 0;
  TracedIndex(dir_, sr, index);
  setZone(zoneA);
  IndexOf(sr);
  EXPECT_EQ(zq::RVbase, baseA);
  // The size has to be zone A's again, 3^8 * 8! = 264539520. A size left over from zone B's edges
  // would show here.
  EXPECT_EQ(zq::nRaccum8, Power(3, 8) * Factorial(8));
}

TEST_F(IndexerTest, FirstCallTraceAndSilence) {
  Use2x2x2();
  SrRecord sr = Solved(8);
  const std::string silent = Console([&] { Indexer(0, sr, 0); });
  EXPECT_EQ(silent, "") << "a silent first call prints nothing";

  // Makes the next call a first call again, so the trace includes the import and the global
  // initialization, which the silent call had already used up.
  zq::ResetIndexer();
  std::int64_t index = 0;
  const std::vector<std::string> lines = TracedIndex(dir_, sr, index);
  // Stops here on a short trace, because the fixed subscripts below would otherwise run past the
  // end of the vector.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "Indexer: Import Data-Indexer.txt:  Alp(1:20):");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " n, RVbase(n)%nAloc(1:24):");
  EXPECT_EQ(lines[3], "     a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r  s  t  u  v  w  x");
  EXPECT_EQ(lines[4].substr(0, 8), " 1:  1, ");
  EXPECT_EQ(lines[10].substr(0, 8), " 7:  7, ");
  EXPECT_EQ(lines[11], "Indexer: Global initialization completed");
  // Joins the lines into one text, so that the expected pieces below can span several lines and
  // also fix which line follows which.
  const std::string all = [&] {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }();
  EXPECT_EQ(all.find("Import AlV(nV)"), std::string::npos) << "needs a unit above 99";
  for (const char* want : {"Find the next address recursively:\n", "\nIndexer   :  n nV\n",
                           "...start :  n =   1   Indexer() recursive initialization\n",
                           "\nRubSize       =  2\n", "Vtot          =  7\n", "RV(1:Vtot)%nA =  1, 1, 1, 1, 1, 1, 1,\n",
                           "RP( 0)%lavail =  1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n",
                           "\nn  =  1 --------------------\nnV =  1\nnA =  1\nRV( 0)%nlused =  0\n",
                           "1:8  locations / still open / RV( 1)%nAl:\n"
                           "    1   |    2   |    3   |    4   |    5   |    6   |    7   |    8   |\n"
                           "    1   |    2   |    3   |    4   |    5   |    6   |    7   |    0   |\n",
                           "RV( 1)%nLused =  1\n", "RV( 1)%nAavail = 21\nRV( 1)%nAcount =  1\n",
                           "pre-recur:  1  1 21                     1\n",
                           "full-in  :  7  7                        1                                 1\n",
                           "de-recur :  7  7  3                     3   *  0 + ^> =                     1\n",
                           "de-recur :  1  1 21              11022480   *  0 + ^> =                     1\n",
                           "                 \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\\n",
                           "                 ^25^22^18^15^12^9 ^6 ^3 ^0        ^25^22^18^15^12^9 ^6 ^3 ^0\n"}) {
    // The pieces are looked for one by one, so their order in the trace is not checked here. The
    // numbers follow the way back up: the size is 3 after cell 7 and has grown to 11022480 at cell
    // 1.
    EXPECT_NE(all.find(want), std::string::npos) << "missing:\n" << want;
  }
  EXPECT_EQ(index, 1);

  // A unit above 99 also gets the data file's version line.
  zq::ResetIndexer();
  // The version line depends on the unit number: unit 41 above did not get it and unit 120 does.
  // The reset before this is needed because the line belongs to the import.
  const int unit = 120;
  ASSERT_TRUE(zq::io::Open(unit, dir_.file("wide.txt"), {zq::io::Status::Replace, zq::io::Access::Sequential, zq::io::Action::Write}));
  Indexer(0, sr, unit);
  zq::io::Close(unit);
  const std::vector<std::string> wide = Lines(ReadFile(dir_.file("wide.txt")));
  ASSERT_GE(wide.size(), 2u);
  EXPECT_EQ(wide[0], "Indexer: Import Data-Indexer.txt:  Alp(1:20):");
  EXPECT_EQ(wide[1], "Import AlV(nV): 2024.07.17.2055:");
}

// A zone of two edge cells, traced whole from the call's own first line: the
// edge form of the location rows, every line of each level in its order, the
// digits on the way back up.
TEST_F(IndexerTest, EdgeZoneTraceLineByLine) {
  Use3x3x3({9, 10}, 18);
  SrRecord sr = Solved(2);
  // The location row of edge 10 starts 10, 13, 15, so attitude 3 puts it on location 15. Cell 1
  // stays on location 9, and attitudes 1 to 3 of cell 2 are all open, which gives it rank 3.
  sr.VA[2] = 3;  // edge 10 in location 15, the third of its open attitudes
  std::int64_t index = 0;
  const std::vector<std::string> lines = TracedIndex(dir_, sr, index);
  // The import lines before this point are cut off; they are checked in the test of the first
  // call.
  const auto from = std::find(lines.begin(), lines.end(), "Find the next address recursively:");
  // Has to come before the vector is built from `from`; with the line missing, the comparison
  // would be of an empty trace.
  ASSERT_NE(from, lines.end());
  const std::vector<std::string> traced(from, lines.end());
  const std::string rows = "  9  | 10  | 11  | 12  | 13  | 14  | 15  | 16  | 17  | 18  | 19  | 20  |";
  const std::string letters = " 1, 3, 2, 5, 4, 7, 6, 8, 9,10,12,11,14,13,16,15,18,17,19,20,21,22,23,24";
  // For cell 2, location 9 shows 0 because cell 1 stands there. Attitudes 7 and 11 lead to it and
  // so drop out of nAu, which leaves 22 entries and two zeros as filling.
  const std::vector<std::string> expected = {
      "Find the next address recursively:",
      "",
      " 1:  9,17,12,14,13,10,11,20,17,12,13,10,11,14,18,16,15,19, 9,15,16,20,18,19",
      " 2: 10,13,15,11,18,12, 9,18,19,11, 9,13,16,17,15,12,20,14,14,10,19,16,17,20",
      "",
      "Indexer   :  n nV",
      "...start :  n =   1   Indexer() recursive initialization",
      "",
      "RubSize       =  3",
      "Vtot          =  2",
      "RV(1:Vtot)%nA =  1, 3,",
      "RP( 0)%lavail =  1, 2, 3, 4, 5, 6, 7, 8, 9,10,11,12,13,14,15,16,17,18,19,20",
      "",
      "n  =  1 --------------------",
      "nV =  9",
      "nA =  1",
      "RV( 0)%nlused =  0",
      "RV( 1)%lavail =  1, 2, 3, 4, 5, 6, 7, 8, 9,10,11,12,13,14,15,16,17,18,19,20",
      "9:20 locations: / still open / RV( 1)%nAl:",
      rows,
      rows,
      letters,
      "RV( 1)%nLused =  9",
      "RV( 1)%nAu    =  1, 2, 3, 4, 5, 6, 7, 8, 9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24",
      "RV( 1)%nAavail = 24",
      "RV( 1)%nAcount =  1",
      "pre-recur:  1  9 24                     1",
      "",
      "n  =  2 --------------------",
      "nV = 10",
      "nA =  3",
      "RV( 1)%nlused =  9",
      "RV( 2)%lavail =  1, 2, 3, 4, 5, 6, 7, 8, 0,10,11,12,13,14,15,16,17,18,19,20",
      "9:20 locations: / still open / RV( 2)%nAl:",
      rows,
      "  0" + rows.substr(3),
      letters,
      "RV( 2)%nLused = 15",
      "RV( 2)%nAu    =  1, 2, 3, 4, 5, 6, 8, 9,10,12,13,14,15,16,17,18,19,20,21,22,23,24, 0, 0",
      "RV( 2)%nAavail = 22",
      "RV( 2)%nAcount =  3",
      "pre-recur:  2 10 22                     3",
      "full-in  :  2 10                        1                                 1",
      "de-recur :  2 10 22                    22   *  2 + ^> =                     3",
      "de-recur :  1  9 24                   528   *  0 + ^> =                     3",
      "                 \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\",
      "                 ^25^22^18^15^12^9 ^6 ^3 ^0        ^25^22^18^15^12^9 ^6 ^3 ^0",
  };
  EXPECT_EQ(traced, expected);
  // Worked back up from the last cell: 1 + 2 * 1 = 3 with digit 2 and weight 1, then 3 + 0 * 22 =
  // 3 with digit 0 at cell 1.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(sr.H8, 3);
  EXPECT_EQ(zq::nRaccum8, 24 * 22);
}

// ------------------------------------------------------------ refusals


TEST_F(IndexerTest, BadIndexerDataStopsNamingFileAndBlock) {
  const std::vector<std::string> lines = Lines(ReadFile("Data-Indexer.txt"));
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
  };
  // Line numbers (from 0) of the first block of each section.
  const int s1 = 5, s1e = 5 + 8 + 2, s2 = s1e + 12 + 4, s3 = s2 + 8 + 2 + 12 + 5;
  // Seven copies of the good file, each spoiled in one place. Blocks are counted through a
  // section, so its first edge is block 9 even though two text lines separate it from the corners.
  std::vector<std::string> letter = lines, home = lines, loc = lines, twice = lines, cut = lines, missing = lines,
                           slash = lines;
  // The letter is the attitude's name, with 'x' the 24th. A 'y' would be a 25th, so it is refused.
  letter[s1 + 1].replace(letter[s1 + 1].find("'x'"), 3, "'y'");
  home[s1e] = " 21" + lines[s1e].substr(3);
  // The last three columns of block 5 hold the location for attitude 24; 21 is one past the last
  // cell location.
  loc[s3 + 4] = lines[s3 + 4].substr(0, lines[s3 + 4].size() - 3) + " 21";
  // Block 3 becomes a copy of block 2. Its numbers are all in range, so what gives it away is a
  // home that was already filled.
  twice[s2 + 2] = lines[s2 + 1];
  missing[s3 + 19] = lines[s3 + 18];  // home 19 twice, home 20 missing
  // Ten blocks of section 3 are left, so the read fails at block 11.
  cut.resize(s3 + 10);
  slash[s3 + 1] = "  2  2  6 /";  // a '/' ends the block early: the rest is not the previous block's
  struct Case { const char* name; std::string text; const char* message; };
  const Case cases[] = {
      {"letter", join(letter), "Data-Indexer.txt, section 1, block 2: letter 'y' for attitude 24 outside"},
      {"home", join(home), "Data-Indexer.txt, section 1, block 9: home location 21 outside 1..20"},
      {"location", join(loc), "Data-Indexer.txt, section 3, block 5: location 21 for attitude 24 outside 1..20"},
      {"twice", join(twice), "Data-Indexer.txt, section 2, block 3: home location 2 given a second time"},
      {"repeat", join(missing), "Data-Indexer.txt, section 3, block 20: home location 19 given a second time"},
      {"short", join(cut), "Data-Indexer.txt, section 3, block 11: the file ends"},
      {"slash", join(slash), "Data-Indexer.txt, section 3, block 2: location 0 for attitude 3 outside 1..20"},
      {"header", "a\nb\nc\n", "Data-Indexer.txt ends within the free-text lines before section 1"},
  };
  // A valid configuration, so the stops below come from reading the file and not from the checks
  // on Ein.
  Use2x2x2();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteFile(d.file("Data-Indexer.txt"), c.text);
    SrRecord sr = Solved(8);
    // The call runs in a child process, so its exit does not end the test and the tables here stay
    // unread for the next case.
    EXPECT_EXIT(IN_FOLDER(d.path(), Indexer(0, sr, 0)), testing::ExitedWithCode(1), c.message);
  }
  TempDir empty;
  SrRecord sr = Solved(8);
  EXPECT_EXIT(IN_FOLDER(empty.path(), Indexer(0, sr, 0)), testing::ExitedWithCode(1),
              "Data-Indexer.txt cannot be opened");
}

TEST_F(IndexerTest, ConfigurationsAndStatesOutsideTheDomainStop) {
  Use2x2x2();
  SrRecord sr = Solved(8);
  IndexOf(sr);  // tables read, silent tables built
  // Unit 0 takes the silent path and unit 6 the traced one. Both must refuse the same input with
  // the same message.
  for (int unit : {0, 6}) {
    SCOPED_TRACE(unit);
    SrRecord bad = sr;
    bad.VA[2] = 25;
    EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(0, bad, unit)), testing::ExitedWithCode(1),
                "Indexer: attitude 25 of cell 2 outside 1..24");
    bad.VA[2] = 0;
    EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(0, bad, unit)), testing::ExitedWithCode(1), "attitude 0 of cell 2");
    zq::Ein.V[3] = 21;
    EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(0, sr, unit)), testing::ExitedWithCode(1),
                "Indexer: Ein%V\\(3\\) = 21 outside 1..20");
    // Each setting is put back before the next one is spoiled, so a stop has one cause.
    zq::Ein.V[3] = 3;
    zq::Ein.Vtot = 21;
    EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(0, sr, unit)), testing::ExitedWithCode(1),
                "Indexer: Ein%Vtot = 21 outside 1..20");
    // An empty zone is refused as well: at least one cell is needed to form an index.
    zq::Ein.Vtot = 0;
    EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(0, sr, unit)), testing::ExitedWithCode(1),
                "Indexer: Ein%Vtot = 0 outside 1..20");
    // Back to the seven corners, because the second pass of the loop starts from the same
    // configuration.
    zq::Ein.Vtot = 7;
  }
  // The first argument has to be 0 from outside; another value stops the program before an index
  // is returned.
  EXPECT_EXIT(IN_FOLDER(dir_.path(), Indexer(3, sr, 0)), testing::ExitedWithCode(1), "callers pass 0");
}

}  // namespace
}  // namespace zqtest
