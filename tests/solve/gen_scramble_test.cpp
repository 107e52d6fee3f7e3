// The scramble generator: the configured moves applied to the solved puzzle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "concat/all_moves.h"
#include "concat/in_data_dir.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "solve/gen_scramble.h"
#include "workout/capture.h"
#include "workout/search_files.h"

namespace zqtest {
namespace {

// The side each code turns and the attitude it gives there.
struct SingleMove { int code; int attitude; std::vector<int> homes; };
// Three codes share each side, so the eighteen rows cover six sides. Homes 1..8 are corners and
// 9..20 edges, four of each per row. Opposite sides use the same attitudes: codes 1 and 3 both
// give 2, on different homes.
const std::vector<SingleMove> kSingleMoves = {
    {1, 2, {1, 3, 5, 7, 10, 13, 15, 18}},  {2, 3, {1, 3, 5, 7, 10, 13, 15, 18}},  {13, 8, {1, 3, 5, 7, 10, 13, 15, 18}},
    {3, 2, {2, 4, 6, 8, 11, 14, 16, 19}},  {4, 3, {2, 4, 6, 8, 11, 14, 16, 19}},  {14, 8, {2, 4, 6, 8, 11, 14, 16, 19}},
    {5, 4, {1, 2, 5, 6, 9, 13, 14, 17}},   {6, 5, {1, 2, 5, 6, 9, 13, 14, 17}},   {15, 9, {1, 2, 5, 6, 9, 13, 14, 17}},
    {7, 4, {3, 4, 7, 8, 12, 15, 16, 20}},  {8, 5, {3, 4, 7, 8, 12, 15, 16, 20}},  {16, 9, {3, 4, 7, 8, 12, 15, 16, 20}},
    {9, 6, {1, 2, 3, 4, 9, 10, 11, 12}},   {10, 7, {1, 2, 3, 4, 9, 10, 11, 12}},  {17, 10, {1, 2, 3, 4, 9, 10, 11, 12}},
    {11, 6, {5, 6, 7, 8, 17, 18, 19, 20}}, {12, 7, {5, 6, 7, 8, 17, 18, 19, 20}}, {18, 10, {5, 6, 7, 8, 17, 18, 19, 20}},
};

// Runs the generator in this process on the shared zq::Ein and zq::Work records. A test calls
// Configure, then Run, and reads the result from Ein.VA as numbers or from Ein.cVAtest as letters,
// where 'a' stands for attitude 1. Since those records are global, they are reset before and after
// each test.
class GenScrambleTest : public InDataDir {
 protected:
  void SetUp() override { zq::ResetConfiguration(); }
  void TearDown() override { zq::ResetConfiguration(); }

  // Cells 1..cells at their own homes, the given moves in the list.
  static void Configure(int cells, const std::vector<int>& moves) {
    // The counts are written to both records, because the generator checks the cell count in Work
    // and the move count in Ein. The lists start at index 1, so moves[0] lands in MCvis[1].
    zq::Ein.Vtot = cells;
    zq::Work.Vtot = cells;
    for (int i = 1; i <= cells; ++i) zq::Ein.V[i] = i;
    zq::Ein.Mtotvis = static_cast<std::int16_t>(moves.size());
    zq::Work.Mtot = zq::Ein.Mtotvis;
    for (std::size_t m = 0; m < moves.size(); ++m) zq::Ein.MCvis[static_cast<int>(m) + 1] = static_cast<std::int8_t>(moves[m]);
  }
  // The default unit lies below 6, so the move-by-move block is not printed and only the computed
  // state matters.
  static std::string Run(std::int32_t unit = 0) {
    return ConsoleOf([&] { zq::GenScramble(unit); });
  }
  // Gives the letters of cells 1..cells; the first character belongs to cell 1.
  static std::string Letters(int cells) { return std::string(zq::Ein.cVAtest.begin(), static_cast<std::size_t>(cells)); }
};

TEST_F(GenScrambleTest, ASingleMoveTurnsItsSideAndLeavesTheRestHome) {
  // With 8 cells only the corner homes of a row can match; with 20 the edges are checked too.
  for (int cells : {8, 20}) {
    for (const SingleMove& s : kSingleMoves) {
      Configure(cells, {s.code});
      Run();
      for (int i = 1; i <= cells; ++i) {
        const bool onSide = std::find(s.homes.begin(), s.homes.end(), i) != s.homes.end();
        EXPECT_EQ(zq::Ein.VA[i], onSide ? s.attitude : 1) << "move " << s.code << " cell " << i;
        EXPECT_EQ(zq::Ein.cVAtest[i], onSide ? static_cast<char>('a' + s.attitude - 1) : 'a');
      }
      // Slots past the configured cells must hold the solved attitude, not remains of an earlier
      // run with more cells.
      for (int i = cells + 1; i <= 27; ++i) EXPECT_EQ(zq::Ein.VA[i], 1);
    }
  }
}

TEST_F(GenScrambleTest, AScrambleAndItsInversesInReverseOrderGiveTheSolvedPuzzle) {
  for (const std::vector<int>& scramble :
       {std::vector<int>{2, 5, 17, 10, 1, 15}, std::vector<int>{4, 7, 11, 2, 14, 9, 6, 16, 18, 3, 8, 12}}) {
    std::vector<int> moves = scramble;
    // The inverses go on from the last move back to the first: 2, 5 becomes 2, 5, inverse of 5,
    // inverse of 2. In any other order the turns would not cancel.
    for (auto m = scramble.rbegin(); m != scramble.rend(); ++m) moves.push_back(zq::NCINV(*m));
    Configure(20, scramble);
    Run();
    // Guards the second half: a generator that did nothing would also end solved.
    EXPECT_NE(Letters(20), std::string(20, 'a')) << "the scramble moves something";
    Configure(20, moves);
    Run();
    EXPECT_EQ(Letters(20), std::string(20, 'a'));
  }
}

TEST_F(GenScrambleTest, CellsAreLookedUpAtTheirHomeLocations) {
  // Cell i at home 9 - i: move 1 turns the cells whose homes are on X-.
  Configure(8, {1});
  // Cell 1 now has home 8, which move 1 does not turn, and stays 'a'; cell 2 has home 7, which it
  // does turn, and becomes 'b'.
  for (int i = 1; i <= 8; ++i) zq::Ein.V[i] = 9 - i;
  Run();
  EXPECT_EQ(Letters(8), "abababab");
}

TEST_F(GenScrambleTest, AnEmptyListLeavesTheSolvedAttitudesAndTheOldLetters) {
  Configure(8, {});
  zq::SetText(zq::Ein.cVAtest, "qrstuvwx");
  // Preset to a value that is not solved, so the ones below show that the attitudes are reset even
  // when there is no move to apply. The letters are left alone in that case.
  zq::Ein.VA.fill(5);
  Run();
  for (int i = 1; i <= 27; ++i) EXPECT_EQ(zq::Ein.VA[i], 1);
  EXPECT_EQ(Letters(8), "qrstuvwx");
}

TEST_F(GenScrambleTest, TheReportShowsEachMoveAndTheStateAfterIt) {
  Configure(8, {1, 5});
  const std::string shown = Run(6);
  EXPECT_TRUE(Contains(shown, "GenScramble:    ZQ6-RC-Solve @L41")) << shown;
  EXPECT_TRUE(Contains(shown, "Mtot =  2 Vtot =  8"));
  EXPECT_TRUE(Contains(shown, "Voters:  1, 2, 3, 4, 5, 6, 7, 8,"));
  // The "Move Choice" rows show the move by itself on the solved puzzle and the "result#" rows the
  // state so far. After the first move the two agree.
  EXPECT_TRUE(Contains(shown, "Move Choice =  1   babababa\n         2, 1, 2, 1, 2, 1, 2, 1,\n"
                              "result#  1         babababa\n         2, 1, 2, 1, 2, 1, 2, 1,\n"));
  EXPECT_TRUE(Contains(shown, "Move Choice =  5   ddaaddaa\n         4, 4, 1, 1, 4, 4, 1, 1,\nresult#  2"));
  EXPECT_TRUE(Contains(shown, "GenScramble output @L93"));
}

TEST_F(GenScrambleTest, BelowUnitSixOnlyTheRecordBlockIsLeftOut) {
  Configure(8, {1, 5});
  const std::string shown = Run(5);
  EXPECT_FALSE(Contains(shown, "Move Choice")) << shown;
  EXPECT_FALSE(Contains(shown, "GenScramble output"));
  // The second move acts on where the pieces are by then, not on their homes. Move 1 carries
  // corner 3 onto the side that move 5 turns and corner 5 off it, so 1 and 3 get both turns ('k'),
  // 5 and 7 only the first ('b'), 2 and 6 only the second ('d').
  EXPECT_EQ(Letters(8), "kdkabdba") << "the state is still computed";
}

TEST_F(GenScrambleTest, OnlyTheFirstCallImportsTheMoveTable) {
  Configure(8, {1});
  Run();  // whichever test came first, the table is in by now
  const std::string second = Run(6);
  EXPECT_FALSE(Contains(second, "Import")) << second;
  EXPECT_EQ(Letters(8), "babababa");
}

TEST_F(GenScrambleTest, ValuesOutsideTheTablesStopTheRun) {
  struct Case { void (*spoil)(); const char* message; };
  // Each bad value lies one step outside its range. The messages are regular expressions, hence
  // the escaped parentheses.
  const Case cases[] = {
      {[] { zq::Ein.MCvis[1] = 20; }, "Ein%MCvis\\(1\\) = 20 outside 0..19"},
      {[] { zq::Ein.MCvis[1] = -1; }, "Ein%MCvis\\(1\\) = -1 outside 0..19"},
      {[] { zq::Ein.V[3] = 28; }, "Ein%V\\(3\\) = 28 outside 1..27"},
      {[] { zq::Work.Vtot = 21; }, "Vtot = 21 outside 0..20"},
      {[] { zq::Ein.Mtotvis = 1023; }, "Ein%Mtotvis = 1023 outside 0..1022"},
  };
  for (const Case& c : cases) {
    // The spoiling happens in this process, before the exit test starts its child, so each round
    // must first overwrite the bad value of the round before.
    Configure(8, {1});
    c.spoil();
    // The exit test matches its pattern against the error stream only, so the child sends its
    // console text there first.
    EXPECT_EXIT(
        {
          ConsoleToStderr();
          std::int32_t unit = 0;
          zq::GenScramble(unit);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

TEST(GenScrambleRun, TheJobRunsFromItsConfiguration) {
  TempDir dir;
  CopyDataFiles(dir.path());
  WriteFile(dir.file("ZQ3.ini"), "'scramble.nml'\n");
  WriteFile(dir.file("scramble.nml"),
            "&NnNml\n  UtIn = 12\n  Ein%NameRoot = 'Scr'\n  Ein%iType = 1\n  Ein%RubSize = 2\n  Ein%Vtot = 8\n"
            "  Ein%V = 1, 2, 3, 4, 5, 6, 7, 8\n  Ein%Mtotvis = 2\n  Ein%MCvis = 9, 10\n/\n");
  // Moves 9 and 10 undo each other: the row for move 10 alone shows 'g' on corners 1 to 4, and the
  // second result is solved again.
  const RunResult r = RunProgram(dir.path(), "\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "GenScramble:Import Data-Emulator.txt:AECAV(0:19,24,27):")) << r.out;
  const std::string report = ReadFile(dir.file("Scr-Summary.txt"));
  EXPECT_TRUE(Contains(report, "GenScramble initializing @L45")) << report;
  EXPECT_TRUE(Contains(report, "Import AECAV(0:19,24,27): 2025.01.05.1946:"));
  EXPECT_TRUE(Contains(report, "Move Choice = 10   ggggaaaa"));
  EXPECT_TRUE(Contains(report, "result#  2         aaaaaaaa"));
}

}  // namespace
}  // namespace zqtest
