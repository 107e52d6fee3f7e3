// Joining states, signed moves and orders, against the shipped data tables and
// the emulator's move table.
#include <gtest/gtest.h>

#include <vector>

#include "concat/all_moves.h"
#include "concat/compute_order.h"
#include "concat/concatenate.h"
#include "concat/zones.h"
#include "concat/in_data_dir.h"
#include "emulator/emulator.h"
#include "workout/capture.h"
#include "workout/search_files.h"

namespace zqtest {
namespace {

using zq::AttVec;

// Builds the puzzle with attitude 1 in entries 1 to 20. Entries the loop does not reach stay zero,
// which matters because the tests compare whole vectors with ==.
AttVec Solved() {
  AttVec v{};
  for (int i = 1; i <= 20; ++i) v[i] = 1;
  return v;
}

// The state that the positive moves give the solved puzzle, in order.
AttVec StateOf(const std::vector<int>& moves) {
  AttVec v = Solved();
  // The result goes back into the input, so the moves pile up in list order. The closing 0 keeps
  // the call silent; the trace tests pass 6 there.
  for (int m : moves) zq::AllMoves(20, v, v, m, 0);
  return v;
}

// The same state through the emulator's move table, one look-up per cell.
AttVec EmulatedStateOf(const std::vector<int>& moves) {
  // Tests run in any order, so the table is read here if no earlier test has done it.
  if (!zq::MoveTableRead()) zq::ReadMoveTable();
  AttVec v = Solved();
  for (int m : moves)
    for (int L = 1; L <= 20; ++L) v[L] = zq::AECAV(m, v[L], L);
  return v;
}

// The join tables, the move columns and the zone settings are globals shared by the whole test
// program. Each test therefore starts from a reset, and the zones are reset again afterwards so
// that none stays in use for a later suite.
class AlgebraTest : public InDataDir {
 protected:
  void SetUp() override {
    zq::ResetConcatenate();
    zq::ResetAllMoves();
    zq::ResetZones();
  }
  void TearDown() override { zq::ResetZones(); }
  // One zone in use, zone number z, with the given home locations.
  static void UseZone(int k, int z, const std::vector<int>& homes) {
    // Ztot becomes k, so several zones must be set in rising k: UseZone(1, ...) and then
    // UseZone(2, ...) leaves two in use, the other way round only one.
    zq::Ztot = k;
    zq::Z[k] = z;
    zq::EinW[z].Vtot = static_cast<int>(homes.size());
    for (std::size_t j = 0; j < homes.size(); ++j) zq::EinW[z].V[static_cast<int>(j) + 1] = homes[j];
  }
};

// No list may be empty: the negative-move test takes the front move of each one.
const std::vector<std::vector<int>> kScrambles = {
    {1}, {4, 7}, {13, 6, 11}, {2, 5, 17, 10, 1, 15}, {4, 7, 11, 2, 14, 9, 6, 16}, {18, 3, 8, 12, 16, 14, 9}};

TEST_F(AlgebraTest, TheTablesKeepHomeAndUnturnedAsIdentities) {
  for (int L = 1; L <= 27; ++L) EXPECT_EQ(zq::NLAV(1, L), L) << "home location " << L;
  for (int a = 1; a <= 24; ++a) {
    // Attitude 1 must be neutral on both sides of the product, which the solved-state joins below
    // depend on.
    EXPECT_EQ(zq::AOUTAAPREV(a, 1), a);
    EXPECT_EQ(zq::AOUTAAPREV(1, a), a);
  }
}

TEST_F(AlgebraTest, JoiningWithTheSolvedStateChangesNothing) {
  const AttVec solved = Solved();
  for (const auto& moves : kScrambles) {
    const AttVec s = StateOf(moves);
    AttVec out{};
    // The state that comes first in time is the fourth argument and the later one the third, so
    // here the solved state is the earlier one.
    zq::Concatenate(20, out, s, solved, 0);
    EXPECT_EQ(out, s) << "solved first";
    // Cleared so that the second check cannot pass on what the first join left behind.
    out = AttVec{};
    zq::Concatenate(20, out, solved, s, 0);
    EXPECT_EQ(out, s) << "solved second";
  }
}

TEST_F(AlgebraTest, JoiningIsTheStateOfTheJoinedMoveList) {
  // A then B is the state of A's moves followed by B's; the order matters.
  const std::vector<int> a = {4, 7, 11}, b = {2, 14, 9, 6};
  std::vector<int> ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  AttVec out{};
  zq::Concatenate(20, out, StateOf(b), StateOf(a), 0);
  // The expected state comes from the emulator's table and not from AllMoves, so an error shared
  // by StateOf and Concatenate would still show.
  EXPECT_EQ(out, EmulatedStateOf(ab));
  AttVec other{};
  zq::Concatenate(20, other, StateOf(a), StateOf(b), 0);
  EXPECT_NE(other, out);
}

TEST_F(AlgebraTest, AnEmptyCellStaysEmptyWhateverTheSecondStateHolds) {
  AttVec first = StateOf({4, 7});
  first[3] = 0;
  AttVec out{};
  // The 9 tells an entry that was written from one that was not: entry 3 must turn to 0, while
  // entry 9 lies above N = 8 and must keep its 9.
  out.fill(9);
  zq::Concatenate(8, out, StateOf({13, 6}), first, 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[9], 9) << "entries above N are left alone";
}

TEST_F(AlgebraTest, TheResultMayBeEitherInput) {
  const AttVec a = StateOf({2, 5, 17}), b = StateOf({10, 1, 15});
  AttVec expected{};
  zq::Concatenate(20, expected, b, a, 0);
  // The same vector is output and earlier state here, and output and later state below. A join
  // that wrote entries before it had finished reading them would differ from the separate result.
  AttVec inPrev = a;
  zq::Concatenate(20, inPrev, b, inPrev, 0);
  EXPECT_EQ(inPrev, expected);
  AttVec inNext = b;
  zq::Concatenate(20, inNext, inNext, a, 0);
  EXPECT_EQ(inNext, expected);
}

TEST_F(AlgebraTest, TheFirstSilentCallReadsBothFilesAndPrintsNothing) {
  const AttVec solved = Solved();
  AttVec out{};
  // SetUp has reset the join, so this call has to load the tables itself, and it must do so
  // without a word on the console.
  const std::string shown = ConsoleOf([&] { zq::Concatenate(20, out, solved, solved, 0); });
  EXPECT_EQ(shown, "");
  EXPECT_EQ(out, solved);
}

TEST_F(AlgebraTest, TheTraceShowsEveryVectorOfTheJoin) {
  const AttVec a = StateOf({1}), b = StateOf({5});
  zq::ResetConcatenate();  // so that the traced call is the first
  AttVec out{};
  const std::string shown = ConsoleOf([&] { zq::Concatenate(8, out, b, a, 6); });
  EXPECT_TRUE(Contains(shown, "Concatenate:    Concat@L40")) << shown;
  EXPECT_TRUE(Contains(shown, "Import Data-AttConcat.txt:"));
  EXPECT_TRUE(Contains(shown, "nV         :  1  2  3  4  5  6  7  8"));
  // With fewer than 20 entries a line ends at its last number (the colon).
  EXPECT_TRUE(Contains(shown, "\nA VAprev   :  2  1  2  1  2  1  2  1\n     \"     :  b  a  b  a  b  a  b  a"));
  EXPECT_TRUE(Contains(shown, "\nn nVAprev  :  5  2  1  4  7  6  3  8\n"));
  // Cell 1 traced: move 1 gives it attitude 2 and brings it to location 5, where move 5 holds
  // attitude 4, and the product of the two is 11. Cell 2 is unturned and still at location 2, so
  // it simply takes the 4 found there.
  EXPECT_TRUE(Contains(shown, "\nA VAnew    : 11  4 11  1  2  4  2  1\n"));
  const std::string full = ConsoleOf([&] { zq::Concatenate(20, out, b, a, 6); });
  EXPECT_TRUE(Contains(full, "  1  :previous\n")) << full;
  EXPECT_TRUE(Contains(full, "  :concatenation\n"));
  EXPECT_FALSE(Contains(full, "Import")) << "the tables are read once";
}

TEST_F(AlgebraTest, EachSingleMoveTurnsItsSideToTheAttitudesOfItsCodes) {
  // One side of the puzzle: three move codes, the attitude each gives to the cells it turns, and
  // the eight home locations it turns. The other twelve cells must keep attitude 1.
  struct Side { int codes[3]; int attitudes[3]; std::vector<int> homes; };
  const Side sides[] = {
      {{1, 2, 13}, {2, 3, 8}, {1, 3, 5, 7, 10, 13, 15, 18}},   {{3, 4, 14}, {2, 3, 8}, {2, 4, 6, 8, 11, 14, 16, 19}},
      {{5, 6, 15}, {4, 5, 9}, {1, 2, 5, 6, 9, 13, 14, 17}},    {{7, 8, 16}, {4, 5, 9}, {3, 4, 7, 8, 12, 15, 16, 20}},
      {{9, 10, 17}, {6, 7, 10}, {1, 2, 3, 4, 9, 10, 11, 12}},  {{11, 12, 18}, {6, 7, 10}, {5, 6, 7, 8, 17, 18, 19, 20}},
  };
  for (const Side& s : sides)
    for (int k = 0; k < 3; ++k) {
      AttVec expected = Solved();
      for (int L : s.homes) expected[L] = s.attitudes[k];
      EXPECT_EQ(zq::VALL(s.codes[k]), expected) << "move " << s.codes[k];
      // A negative code has the same column as the inverse code. For example -1 matches code 2,
      // which gives attitude 3 to the cells that code 1 gives attitude 2.
      EXPECT_EQ(zq::VALL(-s.codes[k]), zq::VALL(zq::NCINV(s.codes[k]))) << "move " << -s.codes[k];
    }
  EXPECT_EQ(zq::VALL(0), Solved());
}

TEST_F(AlgebraTest, APositiveMoveAgreesWithTheEmulatorForEveryMoveCode) {
  zq::ReadMoveTable();
  for (const auto& moves : kScrambles) {
    const AttVec s = EmulatedStateOf(moves);
    for (int m = 0; m <= 18; ++m) {
      AttVec out{};
      zq::AllMoves(20, out, s, m, 0);
      AttVec expected = s;
      // Reads from s and not from the vector being filled, so each expected value is exactly one
      // move away from the scramble.
      for (int L = 1; L <= 20; ++L) expected[L] = zq::AECAV(m, s[L], L);
      EXPECT_EQ(out, expected) << "move " << m << " after " << moves.size() << " moves";
    }
  }
}

TEST_F(AlgebraTest, ANegativeMoveTakesTheFirstMoveOffTheSolvedEnd) {
  for (const auto& moves : kScrambles) {
    const AttVec s = StateOf(moves);
    AttVec out{};
    // With {13, 6, 11}, undoing 13 must leave the state of {6, 11}. The one-move list {1} leaves
    // an empty list, whose state is the solved one.
    zq::AllMoves(20, out, s, -moves.front(), 0);
    EXPECT_EQ(out, StateOf(std::vector<int>(moves.begin() + 1, moves.end())));
  }
  // A single move and its negative: back to solved; in place as the solver does.
  for (int m = 1; m <= 18; ++m) {
    AttVec v = Solved();
    zq::AllMoves(20, v, v, m, 0);
    zq::AllMoves(20, v, v, -m, 0);
    EXPECT_EQ(v, Solved()) << "move " << m;
  }
}

TEST_F(AlgebraTest, MoveZeroReturnsTheStateUnchanged) {
  const AttVec s = StateOf({2, 5, 17, 10, 1, 15});
  AttVec out{};
  zq::AllMoves(8, out, s, 0, 0);
  // Only N = 8 entries were asked for, so the comparison stops there and not at the full vector.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(out[i], s[i]);
}

TEST_F(AlgebraTest, TheMoveTableTraceListsEveryColumn) {
  const AttVec s = Solved();
  AttVec out{};
  const std::string shown = ConsoleOf([&] { zq::AllMoves(8, out, s, 1, 6); });
  EXPECT_TRUE(Contains(shown, "AllMoves():    Concat@L134")) << shown;
  EXPECT_TRUE(Contains(shown, "Undo moves from the right/solved side:"));
  EXPECT_TRUE(Contains(shown, "-I  aaaajjjjaaaaaaaajjjj"));  // -18 is the half turn 18 itself
  EXPECT_TRUE(Contains(shown, "-1  cacacacaacaacacaacaa"));  // -1 undoes with +90, attitude 3
  EXPECT_TRUE(Contains(shown, "No change:   VAout=VAprevin"));
  EXPECT_TRUE(Contains(shown, " 0  aaaaaaaaaaaaaaaaaaaa"));
  EXPECT_TRUE(Contains(shown, "Add moves to the  left/scrambled side:"));
  EXPECT_TRUE(Contains(shown, "+1  babababaabaababaabaa"));
  EXPECT_TRUE(Contains(shown, " 1    b  a  b  a  b  a  b  a"));
}

TEST_F(AlgebraTest, AMoveOutsideTheSignedRangeStopsTheRun) {
  const AttVec s = Solved();
  // The first values past each end of the accepted range -18 to 18.
  for (int m : {19, -19}) {
    // The call runs in a child process, since it ends the program. The death test matches its
    // pattern against stderr only, which is why the console is sent there first.
    EXPECT_EXIT(
        {
          ConsoleToStderr();
          AttVec out{};
          zq::AllMoves(8, out, s, m, 0);
        },
        testing::ExitedWithCode(1), "Concat@L204  Allmoves: nCin out of range. Halt");
  }
}

TEST_F(AlgebraTest, OrdersOfTheSolvedStateAndOfSingleTurns) {
  UseZone(1, 1, {1, 3, 5, 7});  // on the X- side
  UseZone(2, 2, {2, 4, 6, 8});  // on the X+ side
  zq::Arr<std::int32_t, 0, 9> order{};
  zq::ComputeOrder(8, Solved(), order, 0);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 1);

  struct Case { int move; int moved; int still; };
  for (const Case c : {Case{1, 4, 1}, Case{2, 4, 1}, Case{13, 2, 1}}) {
    // Move 1 is a quarter turn of the side that holds zone 1, so four copies bring it home, while
    // zone 2 is untouched and needs one. Move 13 is a half turn of the same side, hence two.
    zq::ComputeOrder(8, zq::VALL(c.move), order, 0);
    EXPECT_EQ(order[1], c.moved) << "move " << c.move;
    EXPECT_EQ(order[2], c.still) << "move " << c.move;
    EXPECT_EQ(order[0], c.moved) << "the copies at which the last zone got its order";
    for (int z = 3; z <= 9; ++z) EXPECT_EQ(order[z], 0);
  }
}

TEST_F(AlgebraTest, TheOrderOfAScrambleSolvesItsZone) {
  UseZone(1, 6, {1, 2, 3, 4, 5, 6, 7, 8});
  const AttVec s = StateOf({2, 5, 17, 10, 1, 15});
  zq::Arr<std::int32_t, 0, 9> order{};
  zq::ComputeOrder(8, s, order, 0);
  // Without an order above 1 the loop below would not run and the test would check nothing.
  ASSERT_GT(order[6], 1);
  AttVec v = s;
  // v starts as one copy and holds k + 1 after pass k. The zone must be solved at the last pass
  // and at none before it, so the order is shown to be the smallest that works.
  for (int k = 1; k < order[6]; ++k) {
    zq::Concatenate(8, v, s, v, 0);
    bool solved = true;
    for (int i = 1; i <= 8; ++i) solved = solved && v[i] == 1;
    EXPECT_EQ(solved, k + 1 == order[6]) << "after " << k + 1 << " copies";
  }
}

TEST_F(AlgebraTest, NoZoneGivesOneCopyAndNothingElse) {
  zq::Ztot = 0;
  zq::Arr<std::int32_t, 0, 9> order{};
  // The 7s prove that the call itself clears the entries of zones not in use.
  order.fill(7);
  zq::ComputeOrder(20, StateOf({1, 5}), order, 0);
  EXPECT_EQ(order[0], 1);
  for (int z = 1; z <= 9; ++z) EXPECT_EQ(order[z], 0);
}

TEST_F(AlgebraTest, ZoneEntriesThatNameNoZoneOrNoUsableCellsAreNotReadThrough) {
  zq::Ztot = 3;
  zq::Z[1] = 0;   // names no zone
  zq::Z[2] = 12;  // beyond the nine zones
  zq::Z[3] = 4;
  zq::EinW[4].Vtot = 30;  // more cells than a record holds
  zq::Arr<std::int32_t, 0, 9> order{};
  zq::ComputeOrder(20, StateOf({1}), order, 0);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[4], 1) << "a zone without usable cells counts as solved, as a zone never read";
}

TEST_F(AlgebraTest, AnOrderAbove2000StopsTheRun) {
  // A zone cell beyond the N entries never comes home.
  UseZone(1, 1, {15});
  auto order = [] {
    ConsoleToStderr();
    zq::Arr<std::int32_t, 0, 9> nOrder{};
    zq::ComputeOrder(8, Solved(), nOrder, 0);
  };
  EXPECT_EXIT(order(), testing::ExitedWithCode(1), "Computed order exceeded 2000.  Stopping.");
}

TEST_F(AlgebraTest, AttitudesOutsideTheTablesStopTheRunInsteadOfReadingOutside) {
  // 25 is the first value above the 24 attitudes. Zero is left out because it marks an empty cell
  // and is accepted.
  for (int bad : {25, -1, 1000}) {
    AttVec a = Solved();
    a[2] = bad;
    EXPECT_EXIT(
        {
          ConsoleToStderr();
          AttVec out{};
          zq::Concatenate(8, out, Solved(), a, 0);
        },
        testing::ExitedWithCode(1), "Concatenate: attitude");
    // The bad value now sits in the later state. Cell 2 of the solved earlier state is at location
    // 2, so the join does look it up.
    EXPECT_EXIT(
        {
          ConsoleToStderr();
          AttVec out{};
          zq::Concatenate(8, out, a, Solved(), 0);
        },
        testing::ExitedWithCode(1), "Concatenate: attitude");
  }
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        AttVec out{};
        zq::Concatenate(21, out, Solved(), Solved(), 0);
      },
      testing::ExitedWithCode(1), "Concatenate: N = 21 outside 1..20");
}

}  // namespace
}  // namespace zqtest
