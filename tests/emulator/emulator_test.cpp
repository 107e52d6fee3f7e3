// EmulatorRC: the import at the first call, the move-number check, every field
// of the record it builds, its trace lines, and data or states it must refuse.
#include "io/io.h"
#include "model_fixture.h"

namespace zqtest {
namespace {

using zq::EmulatorRC;
using zq::SrRecord;

// Captures what the calls in `body` print on the console.
template <typename Body>
std::string Console(Body body) {
  // One stdout capture can be active at a time in gtest, so `body` must not start another.
  // FlushAll comes before the captured text is fetched, so that text still held by the io layer is
  // part of the result.
  testing::internal::CaptureStdout();
  body();
  zq::io::FlushAll();
  return testing::internal::GetCapturedStdout();
}

// Runs `body` writing its trace on a file unit and returns the lines.
template <typename Body>
std::vector<std::string> Traced(const TempDir& dir, Body body) {
  // The unit is closed before the file is read back, so the returned lines are the whole trace.
  // Opening with Replace lets a test call this twice in one folder: the second trace starts from
  // an empty file.
  const int unit = 40;
  const std::string path = dir.file("trace.txt");
  EXPECT_TRUE(zq::io::Open(unit, path, {zq::io::Status::Replace, zq::io::Access::Sequential, zq::io::Action::Write}));
  body(unit);
  zq::io::Close(unit);
  return Lines(ReadFile(path));
}

using EmulatorTest = ModelTest;

// The same call is made twice. The import line must come out on the first and nothing on the
// second, because the table stays in memory between calls.
TEST_F(EmulatorTest, FirstCallImportsTheTableAndSaysSo) {
  Use2x2x2();
  SrRecord in = Solved(8), out{};
  std::int32_t nce = -1;
  const std::string first = Console([&] { EmulatorRC(in, 1, out, nce, 0); });
  EXPECT_EQ(first, "EmulatorRC:Import Data-Emulator.txt:AECAV18(0:18,24,27):\n");
  EXPECT_TRUE(zq::MoveTableRead());
  const std::string second = Console([&] { EmulatorRC(in, 1, out, nce, 0); });
  EXPECT_EQ(second, "");
}

TEST_F(EmulatorTest, TableReadByAnotherToolStillImportedAtTheFirstMove) {
  // The scramble tools read the same table with their own flag; the emulator
  // keeps its own and announces its import all the same.
  zq::ReadMoveTable();
  EXPECT_TRUE(zq::MoveTableRead());
  // Reads as move code 1, old attitude 1, home location 1: the turn takes a solved corner from
  // attitude 1 to 2. It shows that the table was really filled, not merely flagged as read.
  EXPECT_EQ(zq::AECAV(1, 1, 1), 2);
  Use2x2x2();
  SrRecord in = Solved(8), out{};
  std::int32_t nce = 0;
  const std::string said = Console([&] { EmulatorRC(in, 1, out, nce, 0); });
  EXPECT_EQ(said, "EmulatorRC:Import Data-Emulator.txt:AECAV18(0:18,24,27):\n");
  // The reset also clears the flag of the table itself, so the next user has to import it again.
  zq::ResetEmulator();
  EXPECT_FALSE(zq::MoveTableRead());
}

TEST_F(EmulatorTest, TraceLinesOfTheFirstCall) {
  Use2x2x2();
  SrRecord in = Solved(8), out{};
  std::int32_t nce = 0;
  std::vector<std::string> lines;
  // The first call prints its import line on the console besides the trace. The outer Console call
  // takes that text off the test's output, and its result is dropped.
  Console([&] { lines = Traced(dir_, [&](int unit) { EmulatorRC(in, 3, out, nce, unit); }); });
  const std::vector<std::string> expected = {
      "",
      "EmulatorRC(SRin...) initializing @L50:",
      "Import AECAV(0:18,24,27): 2024.08.05.1729:",
      "",
      "EmulatorRC: nCin =   3  %Va = aaaaaaaa",
      "      nCE =  5",
  };
  EXPECT_EQ(lines, expected);
  // The number returned is the move code, not the position in the move list: entry 3 of the 2x2x2
  // list holds code 5.
  EXPECT_EQ(nce, 5);
  // A refused move still shows the state it was given, and nothing after.
  std::vector<std::string> refused;
  // The 2x2x2 accepts move numbers 1 to 9, so 10 is the first one refused. The table is already in
  // memory, hence no import lines in this trace.
  Console([&] { refused = Traced(dir_, [&](int unit) { EmulatorRC(in, 10, out, nce, unit); }); });
  EXPECT_EQ(refused, (std::vector<std::string>{"", "EmulatorRC: nCin =  10  %Va = aaaaaaaa"}));
  EXPECT_EQ(nce, 0);
}

// The limit follows RubSize and not the length of the move list: 18 moves are configured
// throughout, yet with RubSize 2 number 9 passes and 10 is refused. With RubSize 0 number 18 is
// still accepted.
TEST_F(EmulatorTest, MoveNumberRangeDependsOnThePuzzleSize) {
  Use3x3x3({1, 2, 3, 4, 5, 6, 7, 8}, 18);
  SrRecord in = Solved(20);
  in.H8 = 77;
  struct Case { int rubSize, nCin; bool accepted; };
  const Case cases[] = {{2, 0, false}, {2, 1, true}, {2, 9, true}, {2, 10, false},
                        {3, 0, false}, {3, 18, true}, {3, 19, false}, {3, -1, false}, {0, 18, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RubSize " << c.rubSize << " nCin " << c.nCin);
    zq::Work.RubSize = c.rubSize;
    SrRecord out{};
    out.nS8 = -5;  // a record the refusal must leave alone
    // Starts at -1 so that the 0 of a refusal is seen to be written by the call and is not left
    // over from the initial value.
    std::int32_t nce = -1;
    const std::string said = Console([&] { EmulatorRC(in, static_cast<std::int8_t>(c.nCin), out, nce, 0); });
    if (c.accepted) {
      // An accepted number is translated through the configured list, and the new record counts
      // one more move than the solved input, whose count is 0.
      EXPECT_EQ(nce, zq::Work.C[c.nCin]);
      EXPECT_EQ(out.Mused, 1);
    } else {
      EXPECT_EQ(nce, 0);
      EXPECT_EQ(out.nS8, -5);
      EXPECT_EQ(out.Mused, 0);
      EXPECT_NE(said.find("EmulatorRC error @L113"), std::string::npos) << said;
    }
  }
}

TEST_F(EmulatorTest, MoveNumberAboveTheListIsTheNoMoveColumn) {
  Use2x2x2();
  zq::Work.Ctot = 3;
  // The entries past the shortened list are cleared, so move number 7 reads code 0. That column of
  // the table leaves attitudes as they are, but the call still counts as a move: Mused becomes 1
  // and a 0 goes into the list.
  for (int i = 4; i <= 18; ++i) zq::Work.C[i] = 0;
  SrRecord in = Solved(8), out{};
  std::int32_t nce = -1;
  EmulatorRC(in, 7, out, nce, 0);
  EXPECT_EQ(nce, 0);
  EXPECT_EQ(out.Mused, 1);
  EXPECT_EQ(out.MC[1], 0);
  EXPECT_EQ(out.VA, in.VA);
}

TEST_F(EmulatorTest, EveryFieldOfTheNewRecord) {
  Use2x2x2();
  SrRecord in = Solved(8);
  in.nS8 = 3;
  in.H8 = 1234;
  in.Vtot = 8;
  // A repeating pattern of 1 to 6 and 0 fills the old move list, so the check of slots 2 to 30 can
  // tell copied entries from cleared ones.
  for (int k = 1; k <= 30; ++k) in.MC[k] = static_cast<std::int8_t>(k % 7);
  for (int i = 9; i <= 20; ++i) in.VA[i] = 5, in.cVAsymb[i] = 'q';  // beyond Vtot: kept
  SrRecord out{};
  std::int32_t nce = 0;
  // The last argument is the number of records so far and decides nS8: 41 gives 42. The 3 in the
  // input record plays no part.
  EmulatorRC(in, 1, out, nce, 0, 41);  // move number 1 is code 1: X "-" side -90; 41 records so far
  EXPECT_EQ(nce, 1);
  EXPECT_EQ(out.nS8, 42);
  EXPECT_EQ(out.H8, 1234);
  EXPECT_EQ(out.Mused, 1);
  EXPECT_EQ(out.MC[1], 1);
  for (int k = 2; k <= 30; ++k) EXPECT_EQ(out.MC[k], in.MC[k]);
  EXPECT_EQ(out.Vtot, 8);
  // Corners 1, 3, 5, 7 lie on the X "-" side and take attitude 2 ("b").
  for (int i = 1; i <= 8; ++i) {
    // Attitude and symbol have to change together: attitude 1 is written 'a' and attitude 2 is
    // 'b'. The even corners lie on the opposite side and keep both.
    const bool moved = i % 2 == 1;
    EXPECT_EQ(out.VA[i], moved ? 2 : 1) << i;
    EXPECT_EQ(out.cVAsymb[i], moved ? 'b' : 'a') << i;
  }
  for (int i = 9; i <= 20; ++i) {
    EXPECT_EQ(out.VA[i], 5);
    EXPECT_EQ(out.cVAsymb[i], 'q');
  }
  // The next move goes after the first in the move list.
  SrRecord next{};
  // The previous output is now the input, with Mused at 1, so the code lands in slot 2 over the
  // old pattern value 2. Slot 1 keeps the first move.
  EmulatorRC(out, 5, next, nce, 0);  // code 9: Z "-" side -90
  EXPECT_EQ(nce, 9);
  EXPECT_EQ(next.Mused, 2);
  EXPECT_EQ(next.MC[1], 1);
  EXPECT_EQ(next.MC[2], 9);
}

TEST_F(EmulatorTest, InPlaceCallEqualsSeparateRecords) {
  Use3x3x3({1}, 18);
  zq::Work.RubSize = 3;
  SrRecord a = Apply(Solved(20), {1, 7, 12, 16, 3});
  SrRecord separate{};
  std::int32_t nce = 0;
  // The separate call has to run first, because the in-place call overwrites its own input.
  // Comparing whole records also covers the counters and the move list, not just the attitudes.
  EmulatorRC(a, 9, separate, nce, 0);
  EmulatorRC(a, 9, a, nce, 0);
  EXPECT_EQ(a, separate);
}

TEST_F(EmulatorTest, InverseMovesRestoreTheState) {
  Use3x3x3({1}, 18);
  const SrRecord start = Apply(Solved(20), {2, 6, 11, 14, 18, 7, 9});
  struct Case { std::initializer_list<int> moves; };
  // Each list cancels itself out: a quarter turn and its opposite in either order, a half turn
  // twice, or one quarter turn four times.
  for (auto moves : {std::initializer_list<int>{1, 2}, {2, 1}, {13, 13}, {3, 4}, {11, 12}, {18, 18},
                     {5, 5, 5, 5}, {16, 16}}) {
    const SrRecord back = Apply(start, moves);
    // Attitudes and symbols are compared instead of whole records, because the move list keeps
    // growing even when the puzzle returns to the same state.
    EXPECT_EQ(back.VA, start.VA);
    EXPECT_EQ(back.cVAsymb, start.cVAsymb);
  }
}

TEST_F(EmulatorTest, UntouchedCellsKeepAttitudeAndSymbol) {
  Use3x3x3({1}, 18);
  const SrRecord start = Apply(Solved(20), {1, 6, 10});
  const SrRecord moved = Apply(start, {4});  // X "+" side
  int changed = 0;
  for (int i = 1; i <= 20; ++i) {
    const int before = start.VA[i];
    // A turned cell gets a different attitude whichever one it had, so comparing attitudes is
    // enough to tell the turned cells from the others.
    if (moved.VA[i] == before) {
      EXPECT_EQ(moved.cVAsymb[i], start.cVAsymb[i]) << i;
    } else {
      ++changed;
      EXPECT_EQ(moved.cVAsymb[i], static_cast<char>('a' + moved.VA[i] - 1)) << i;
    }
  }
  // Four corners and four edges. The scramble before it does not matter, since some eight cells
  // are on the side at that moment.
  EXPECT_EQ(changed, 8) << "a face turn moves 8 cells";
}

// ------------------------------------------------------------ refusals


TEST_F(EmulatorTest, BadMoveTablesStopNamingFileAndBlock) {
  const std::string good = ReadFile("Data-Emulator.txt");
  const std::vector<std::string> lines = Lines(good);
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\n";
    return s;
  };
  struct Case { const char* name; std::string text; const char* message; };
  // Six copies of the good file, each damaged in one place. Five header lines come first, so
  // lines[5 + n - 1] is block n; the 648 blocks are 27 locations times 24 attitudes.
  std::vector<std::string> badL = lines, badA = lines, badV = lines, twice = lines, cut = lines, slash = lines;
  // Numbers are three columns wide, so the first six characters hold the home location and the
  // attitude. Those are replaced and the rest of the line is kept.
  badL[5 + 2] = " 28  3" + lines[5 + 2].substr(6);
  badA[5 + 0] = "  1 25" + lines[5].substr(6);
  badV[5 + 30] = lines[5 + 30].substr(0, lines[5 + 30].size() - 3) + " 25";
  twice[5 + 1] = lines[5];
  // Keeps the header and 600 blocks, so the read fails at block 601.
  cut.resize(5 + 600);
  slash[5 + 1] = "  1  2  2 /";  // a '/' ends the block early: the rest is not the previous block's
  const Case cases[] = {
      {"location", join(badL), "Data-Emulator.txt, block 3 of 648: home location 28 outside 1..27"},
      {"attitude", join(badA), "Data-Emulator.txt, block 1 of 648: attitude 25 outside 1..24"},
      {"value", join(badV), "Data-Emulator.txt, block 31 of 648: attitude 25 after move code 19 outside"},
      {"twice", join(twice), "Data-Emulator.txt, block 2 of 648: home location 1 with attitude 1 given a second"},
      {"short", join(cut), "Data-Emulator.txt, block 601 of 648: the file ends"},
      {"slash", join(slash), "Data-Emulator.txt, block 2 of 648: attitude 0 after move code 1 outside 1..24"},
      {"header", "one\ntwo\n", "Data-Emulator.txt ends within its five header lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteFile(d.file("Data-Emulator.txt"), c.text);
    // The call runs in a child process: its exit does not end the test, and this process does not
    // take over a half-read table.
    EXPECT_EXIT(IN_FOLDER(d.path(), zq::ReadMoveTable()), testing::ExitedWithCode(1), c.message);
  }
  TempDir empty;
  EXPECT_EXIT(IN_FOLDER(empty.path(), zq::ReadMoveTable()), testing::ExitedWithCode(1),
              "Data-Emulator.txt cannot be opened");
}

TEST_F(EmulatorTest, StatesOutsideTheTableStop) {
  Use2x2x2();
  SrRecord in = Solved(8), out{};
  std::int32_t nce = 0;
  // Loading the table beforehand makes the refusals below come from the checks on states and
  // configuration, not from the import.
  Console([&] { EmulatorRC(in, 1, out, nce, 0); });  // the table is in memory
  SrRecord bad = in;
  bad.VA[3] = 25;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(bad, 1, out, nce, 0)), testing::ExitedWithCode(1),
              "EmulatorRC: cell 3: home location 3 \\(1..27\\), attitude 25");
  bad.VA[3] = 0;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(bad, 1, out, nce, 0)), testing::ExitedWithCode(1), "attitude 0");
  SrRecord full = in;
  // The record has 30 move slots, so a 31st move has nowhere to go.
  full.Mused = 30;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(full, 1, out, nce, 0)), testing::ExitedWithCode(1),
              "already holds 30 moves");
  zq::Work.C[2] = 20;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(in, 2, out, nce, 0)), testing::ExitedWithCode(1),
              "move code C\\(2\\) = 20 outside 0..19");
  // Each changed setting is put back before the next one is spoiled, so a stop can be traced to a
  // single cause.
  zq::Work.C[2] = 2;
  zq::Work.V[4] = 28;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(in, 2, out, nce, 0)), testing::ExitedWithCode(1),
              "cell 4: home location 28");
  zq::Work.V[4] = 4;
  zq::Work.Vtot = 21;
  EXPECT_EXIT(IN_FOLDER(dir_.path(), EmulatorRC(in, 2, out, nce, 0)), testing::ExitedWithCode(1),
              "Vtot = 21 outside 0..20");
}

// The layout is nS8 at byte 0, H8 at 8, Mused at 16, the 30 moves from 17, Vtot at 47, the 20
// symbols from 48 and the 20 attitudes from 68.
TEST(SrRecordTest, BinaryFormHasTheFixedOffsets) {
  zq::SrRecord sr{};
  sr.nS8 = 0x0102030405060708LL;
  sr.H8 = -2;
  sr.Mused = 3;
  for (int k = 1; k <= 30; ++k) sr.MC[k] = static_cast<std::int8_t>(k);
  sr.Vtot = 20;
  for (int i = 1; i <= 20; ++i) {
    sr.cVAsymb[i] = static_cast<char>('a' + i);
    sr.VA[i] = static_cast<std::int8_t>(i + 1);
  }
  std::uint8_t bytes[zq::kSrBytes];
  zq::PackSr(sr, bytes);
  // The eight-byte numbers are stored lowest byte first: 0x08 leads and 0x01 ends. The -2 in H8
  // becomes FE followed by seven FF bytes.
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[8], 0xFE);
  for (int k = 9; k < 16; ++k) EXPECT_EQ(bytes[k], 0xFF);
  EXPECT_EQ(bytes[16], 3);
  EXPECT_EQ(bytes[17], 1);
  EXPECT_EQ(bytes[46], 30);
  EXPECT_EQ(bytes[47], 20);
  EXPECT_EQ(bytes[48], 'b');
  EXPECT_EQ(bytes[67], 'u');
  EXPECT_EQ(bytes[68], 2);
  EXPECT_EQ(bytes[87], 21);
  zq::SrRecord back{};
  zq::UnpackSr(bytes, back);
  EXPECT_EQ(back, sr);
  // Negative one-byte values come back negative.
  bytes[16] = 0xFE;
  // 0xFE must come back as -2 and not as 254, so the byte has to be read as signed.
  zq::UnpackSr(bytes, back);
  EXPECT_EQ(back.Mused, -2);
}

}  // namespace
}  // namespace zqtest
