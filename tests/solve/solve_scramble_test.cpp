// The interactive solver, driven through its standard input as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "concat/all_moves.h"
#include "config/ein.h"
#include "solve/atod.h"
#include "solve/solve_scramble.h"
#include "solve/zone_files.h"
#include "workout/capture.h"

namespace zqtest {
namespace {

// Runs the solver as a separate program and checks what it prints. A test fills a SolverSetup,
// whose Namelist text SolveScrambleTest::Run writes to the zone directory before starting the
// program with the typed answers as its input. Count and LastTable then pick prompts and candidate
// rows out of the captured text; some tests also read the error stream or the report file. No
// puzzle state survives from one run to the next, so a test that plays on must carry the attitudes
// over in va. Only the last test calls the solver inside this process.
struct SolverSetup {
  int utIn = 0;  // the console
  int rubSize = 2;
  std::vector<int> va = {4, 4, 1, 1, 4, 4, 1, 1};  // one Y- quarter turn (move 5)
  std::string moves = "5";                          // the list shown as "Moves:"
  int movesCount = 1;
  std::vector<std::pair<int, std::string>> zones = {{1, "Pocket3-Ein.bim"}};

  // Builds the configuration text. The cell count follows the length of va, and va[0] is cell 1.
  // The moves are pasted in as raw namelist text, so a repeat such as "25*5" works, but movesCount
  // must then be set to match.
  std::string Namelist() const {
    std::ostringstream t;
    t << "&NnNml\n  UtIn = " << utIn << "\n  Ein%NameRoot = 'Solve'\n  Ein%iType = 4\n  Ein%RubSize = " << rubSize
      << "\n  Ein%Vtot = " << va.size() << "\n  Ein%V =";
    for (std::size_t i = 1; i <= va.size(); ++i) t << ' ' << i;
    t << "\n  Ein%VA =";
    for (int a : va) t << ' ' << a;
    t << "\n  Ein%Mtotvis = " << movesCount << "\n";
    // With no moves the list is left out altogether, so the default "5" does no harm when
    // movesCount is 0.
    if (movesCount > 0) t << "  Ein%MCvis = " << moves << "\n";
    t << "  Ein%Ztot = " << zones.size() << "\n  Ein%Z =";
    for (const auto& z : zones) t << ' ' << z.first;
    t << "\n";
    // The file name is indexed by zone number, while the Z list above follows the order of the
    // vector.
    for (const auto& z : zones) t << "  Ein%cZrFilename(" << z.first << ") = '" << z.second << "'\n";
    t << "/\n";
    return t.str();
  }
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits would count as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One row of a candidate table: the move, its attitudes, Discords and orders.
struct Row {
  int move = 0;
  std::string letters;
  // One entry per zone, in the order in which the table prints the zones.
  std::vector<int> discord, order;
};

// The rows of the last candidate table in the output.
std::vector<Row> LastTable(const std::string& out, int zones) {
  // Reads rows by fixed columns: the move number in 0..2, a blank, a two-character move token in
  // 4..5, a blank, twenty letters in 7..26, then the numbers. The caller must pass the number of
  // configured zones, since that decides where the Discords end and the orders begin.
  std::vector<Row> rows;
  for (const std::string& line : Lines(out)) {
    // Each table begins with this heading, so dropping the rows collected so far leaves those of
    // the last table.
    if (line.find("The current scramble") != std::string::npos) rows.clear();
    // The length check comes first because the column tests and substr calls below need at least
    // 28 characters.
    if (line.size() < 28 || line[3] != ' ' || line[6] != ' ') continue;
    if (line[4] != '+' && line[4] != '-' && line[4] != ' ') continue;
    Row r;
    try {
      // Headings and other text can pass the column tests; stoi throws on them and the line is
      // skipped.
      r.move = std::stoi(line.substr(0, 3));
    } catch (...) {
      continue;
    }
    r.letters = line.substr(7, 20);
    std::istringstream rest(line.substr(27));
    int v = 0;
    // The first numbers are Discords, the next ones orders: with one zone, "1 4" gives Discord 1
    // and order 4.
    for (int k = 0; k < 2 * zones && rest >> v; ++k) (k < zones ? r.discord : r.order).push_back(v);
    // A line with too few numbers is no candidate row and is dropped.
    if (static_cast<int>(r.order.size()) == zones) rows.push_back(r);
  }
  return rows;
}

// Turns a table letter back into an attitude: '.' is a cell that is not there (0), 'a' is 1 and
// 'd' is 4.
int AttitudeOf(char letter) { return letter == '.' ? 0 : letter - 'a' + 1; }

// Each Run overwrites the same two files, so a setup holds for that one run and runs must follow
// one another.
class SolveScrambleTest : public WithZoneFiles {
 protected:
  static RunResult Run(const SolverSetup& s, const std::string& input) {
    WriteFile(Dir().file("ZQ3.ini"), "'solve.nml'\n");
    WriteFile(Dir().file("solve.nml"), s.Namelist());
    return RunProgram(Dir().path(), "\n" + input);  // the first line answers the start pause
  }
};

TEST_F(SolveScrambleTest, MoveZeroAtTheFirstPromptEndsAfterOneTable) {
  SolverSetup s;
  s.moves = "5, 9";
  s.movesCount = 2;
  const RunResult r = Run(s, "0\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Count(r.out, "The current scramble, pre-mult`s on left, post-mults on right:"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "input next move [-18:18] = "), 1);
  // The list prints from its last entry back to its first, so "5, 9" shows 9 before 5.
  EXPECT_TRUE(Contains(r.out, "Moves:( 2:1)  =   +9,+5,\n"));
  EXPECT_TRUE(Contains(r.out, "Move = 0 closes this program."));
  EXPECT_TRUE(Contains(r.out, "SolveScramble input @L236"));
  EXPECT_TRUE(Contains(r.out, "Subroutine AtoD(): initialized."));
}

TEST_F(SolveScrambleTest, TheTableShowsEachAllowedMoveWithItsDiscordAndOrder) {
  const RunResult r = Run(SolverSetup{}, "0\n");
  const auto rows = LastTable(r.out, 1);
  std::vector<int> moves;
  for (const Row& row : rows) moves.push_back(row.move);
  // The 2x2x2 offers three sides with three codes each, in both signs, which makes 18 moves, plus
  // row 0 for the state as it stands.
  EXPECT_EQ(moves, (std::vector<int>{-17, -15, -13, -10, -9, -6, -5, -2, -1, 0, 1, 2, 5, 6, 9, 10, 13, 15, 17}))
      << r.out;
  // The twelve dots are the edge cells that a 2x2x2 lacks. The quarter turn is one move from
  // solved (Discord 1) and comes back to solved after four repeats (order 4).
  EXPECT_TRUE(Contains(r.out, "\n\n  0  0 ddaaddaa............    1         4\n\n")) << r.out;
  // A solved result has Discord 0 and order 1.
  EXPECT_TRUE(Contains(r.out, "\n -5 -5 aaaaaaaa............    0         1\n")) << "undoes the scramble";
  EXPECT_TRUE(Contains(r.out, "\n  6 +6 aaaaaaaa............    0         1\n")) << "so does its inverse";
  EXPECT_TRUE(Contains(r.out, "Ztot = 1" + std::string(13, ' ') + "Discord:     Order:\nMove#  Attitudes:    Zone#:    1    :    1\n"));
  EXPECT_TRUE(Contains(r.out, "  now =    1")) << "the zone-1 Discord of no move";
  EXPECT_FALSE(Contains(r.out, "Z#2+Z#3")) << "no combined block on the 2x2x2";
  EXPECT_TRUE(Contains(r.out, "                        max:"));
}

TEST_F(SolveScrambleTest, NineteenShowsTheSolvedCheckAndAsksAgain) {
  const RunResult r = Run(SolverSetup{}, "19\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  // An underscore marks a cell the check does not ask for. The first pattern names cell 8 and
  // edges 16, 19 and 20, which no minus-side move turns; the next adds the other corners, the
  // third has cell 8 with all the edges, and the last has everything.
  EXPECT_TRUE(Contains(r.out, "cVAin = ddaaddaa............   Solved:\n"
                              "        _______a_______a__aa  = quad\n"
                              "        aaaaaaaa_______a__aa  =   & corners\n"
                              "        _______aaaaaaaaaaaaa  =   & edges\n"
                              "        aaaaaaaaaaaaaaaaaaaa  = all\n"))
      << r.out;
  // The check changes no state, so the prompt comes back without a new table.
  EXPECT_EQ(Count(r.out, "The current scramble"), 1);
  EXPECT_EQ(Count(r.out, "input next move"), 2);
  EXPECT_FALSE(Contains(r.out, "Previous move [-18:18] = 19")) << "no echo on the console report";
  EXPECT_FALSE(Contains(r.out, " = (/")) << "the numbers go to a report file only";
}

TEST_F(SolveScrambleTest, PlusFaceMovesAreRefusedOnThe2x2x2) {
  // These codes turn plus sides: 3, 4 and 14 the X+ side, 11 and 18 the Z+ side. The sign does not
  // matter, since a negative move turns the same side.
  for (const char* refused : {"3", "-4", "14", "-18", "11"}) {
    const RunResult r = Run(SolverSetup{}, std::string(refused) + "\n0\n");
    // A refused move shows as a second prompt without a second table.
    EXPECT_EQ(Count(r.out, "The current scramble"), 1) << refused;
    EXPECT_EQ(Count(r.out, "input next move"), 2) << refused;
  }
  const RunResult r = Run(SolverSetup{}, "-5\n0\n");
  EXPECT_EQ(Count(r.out, "The current scramble"), 2) << "a minus-face move is applied";
  EXPECT_TRUE(Contains(r.out, "Moves:( 2:1)  =   +5,-5,\n")) << r.out;
}

TEST_F(SolveScrambleTest, MovesGrowTheListAtBothEnds) {
  SolverSetup s;
  s.moves = "5, 9";
  s.movesCount = 2;
  const RunResult r = Run(s, "1\n-1\n0\n");
  // A positive move joins at the left of the printed list and a negative one at the right, so
  // typing 1 and then -1 puts them on opposite ends of +9,+5.
  EXPECT_TRUE(Contains(r.out, "Moves:( 3:1)  =   +1,+9,+5,\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Moves:( 4:1)  =   +1,+9,+5,-1,\n"));
  EXPECT_EQ(Count(r.out, "The current scramble"), 3);
}

TEST_F(SolveScrambleTest, ALongListBreaksAfterEveryTwentiethEntry) {
  SolverSetup s;
  // Namelist shorthand for twenty-five entries of 5.
  s.moves = "25*5";
  s.movesCount = 25;
  const RunResult r = Run(s, "0\n");
  std::string expected = "Moves:(25:1)  =   ";
  // The break depends on the entry's number, not on how many stand on the line. Counting down from
  // 25, it comes after entry 20, the sixth one printed, and the separating comma then opens the
  // next line after 17 blanks.
  for (int j = 25; j >= 1; --j) expected += j % 20 == 0 ? "+5\n" + std::string(17, ' ') + "," : "+5,";
  EXPECT_TRUE(Contains(r.out, expected + "\n")) << r.out;
}

TEST_F(SolveScrambleTest, AFullListStillAppliesAndShowsTheMove) {
  SolverSetup s;
  // This fills the list to its limit of 1022 entries, so the -5 typed below finds no room. The
  // starting state comes from va and not from these moves, so that -5 still solves it.
  s.moves = "1022*5";
  s.movesCount = 1022;
  const RunResult r = Run(s, "-5\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(Contains(r.out, "Moves:(**:1)")) << "1022 does not fit two columns";
  EXPECT_TRUE(Contains(r.out, "the list is full;      1 later move(s) applied, not listed"));
  const auto rows = LastTable(r.out, 1);
  // Without a parsed row the loop below would check nothing and still pass.
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    if (row.move != 0) continue;
    EXPECT_EQ(row.letters.substr(0, 8), "aaaaaaaa") << "the move was applied";
  }
}

TEST_F(SolveScrambleTest, ANoMoveEntryInTheListShowsItsOwnToken) {
  SolverSetup s;
  s.moves = "5, 0, 9";
  s.movesCount = 3;
  const RunResult r = Run(s, "0\n");
  EXPECT_TRUE(Contains(r.out, "Moves:( 3:1)  =   +9, 0,+5,\n")) << r.out;
}

TEST_F(SolveScrambleTest, UnreadableOrMissingInputNeverHangs) {
  struct Case { const char* input; int prompts; int tables; };
  // Each case gives the input, then the expected prompts and tables. A second prompt means the
  // answer was passed over or a move was made, and only a move adds a table. Blank lines add
  // neither, because the same read goes on to the next line.
  const Case cases[] = {
      {"", 1, 1},               // input closed at the first prompt: ends as 0 does
      {"abc\n0\n", 2, 1},       // text: asked again
      {"abc\n", 2, 1},          // text, then the input closes
      {"200\n0\n", 2, 1},       // beyond an 8-bit number: unreadable
      {"5x\n0\n", 2, 1},        // a number with text after it
      {"\n\n0\n", 1, 1},        // blank lines: the free-format read goes on
      {"25\n", 1, 1},           // 20 and above end the dialogue
      {"-19\n", 1, 1},          // so do numbers below -18
      {"-5\n", 2, 2},           // a move, then the input closes
  };
  for (const Case& c : cases) {
    const RunResult r = Run(SolverSetup{}, c.input);
    EXPECT_EQ(r.exit_code, 0) << c.input;
    EXPECT_EQ(Count(r.out, "input next move"), c.prompts) << c.input;
    EXPECT_EQ(Count(r.out, "The current scramble"), c.tables) << c.input;
  }
}

// An answer the dialogue does not take as a move says on the error stream, in
// one line, what it did with it: a number outside -18..19 ends the dialogue as
// 0 does, a "+" side move on the 2x2x2 is passed over for the moves it has,
// and what is no number is not read, the prompt asking again.
// The console shows what it shows without the line; moves, 0 and 19 say nothing.
TEST_F(SolveScrambleTest, AnAnswerThatIsNoMoveSaysWhatTheDialogueDidWithIt) {
  const std::string ends = " is no move (the moves are -18..18, 19 the solved check): the dialogue ends as at move 0\n";
  const std::string passed =
      " turns a \"+\" side, which the 2x2x2 does not have; its moves are X- 1 2 13, Y- 5 6 15, Z- 9 10 17 and "
      "their negatives: the prompt asks again\n";
  const std::string unread =
      " is not read as a move (a whole number, -18..18 a move, 19 the solved check, 0 the end): the prompt asks again\n";
  struct Case {
    std::string input;
    int rubSize;
    std::string err;
    int prompts, tables;
  };
  // The long answer shows how input is quoted: the control character becomes "?", and after 60
  // characters (that one and 59 of the z) the rest is cut to "...". Moves the dialogue takes, and
  // 0 and 19, expect an empty error stream.
  const Case cases[] = {
      {"20\n5\n", 2, "zq-rc: console input: 20" + ends, 1, 1},
      {"-19\n", 2, "zq-rc: console input: -19" + ends, 1, 1},
      {"127\n", 3, "zq-rc: console input: 127" + ends, 1, 1},
      {"-128\n", 3, "zq-rc: console input: -128" + ends, 1, 1},
      {"3\n0\n", 2, "zq-rc: console input: move 3" + passed, 2, 1},
      {"-18\n", 2, "zq-rc: console input: move -18" + passed, 2, 1},  // then the input ends
      {"14\n-4\n0\n", 2, "zq-rc: console input: move 14" + passed + "zq-rc: console input: move -4" + passed, 3, 1},
      {"abc\n0\n", 2, "zq-rc: console input: \"abc\"" + unread, 2, 1},
      {"200\n", 3, "zq-rc: console input: \"200\"" + unread, 2, 1},  // beyond an 8-bit number
      {" 5x \n0\n", 2, "zq-rc: console input: \" 5x \"" + unread, 2, 1},
      {"\x01" + std::string(70, 'z') + "\n0\n", 2, "zq-rc: console input: \"?" + std::string(59, 'z') + "...\"" + unread, 2, 1},
      {"3\n0\n", 3, "", 2, 2},  // the 3x3x3 has it
      {"19\n-5\n0\n", 2, "", 3, 2},
      {"0\n", 2, "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " on the size " + std::to_string(c.rubSize));
    SolverSetup s;
    s.rubSize = c.rubSize;
    // The default setup describes a 2x2x2, so size 3 needs twenty cells and the edge and corner
    // zones. The state is the solved one, which keeps messages about unreachable states out of the
    // comparison.
    if (c.rubSize == 3) {
      s.va.assign(20, 1);
      s.movesCount = 0;
      s.zones = {{2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}};
    }
    const RunResult r = Run(s, c.input);
    EXPECT_EQ(r.exit_code, 0);
    // The whole stream is compared, so an extra line fails as surely as a missing one.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Count(r.out, "input next move"), c.prompts);
    EXPECT_EQ(Count(r.out, "The current scramble"), c.tables);
    EXPECT_FALSE(Contains(r.out, "zq-rc:")) << r.out;
  }
}

// An answer past the line limit (64 MiB on one line) is an unreadable answer:
// named once, passed over whole (the number at its end is no move), and the
// prompt asks again. Input that never ends a line ends the dialogue.
TEST_F(SolveScrambleTest, AnAnswerPastTheLineLimitIsUnreadableAndNamed) {
  // 70 MiB of blanks, past the limit of 67108864 characters. Blanks before a number are normally
  // skipped, so a solver that read on to the end would find a 5 and draw a second table.
  const std::string overlong = std::string(70u << 20, ' ') + "5\n";
  const RunResult r = Run(SolverSetup{}, overlong + "0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Count(r.out, "input next move"), 2);
  EXPECT_EQ(Count(r.out, "The current scramble"), 1) << "the 5 at its end was not taken";
  EXPECT_EQ(r.err,
            "zq-rc: console input: line 2 runs on past 67108864 characters: an answer that long is not read as a "
            "move; the prompt asks again\n");

  // Zeros without a line end, for ever: the start pause takes its share, and
  // the prompt's read ends the dialogue as the end of the input does.
  WriteFile(Dir().file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(Dir().file("solve.nml"), SolverSetup{}.Namelist());
  const std::string out = Dir().file("endless-out.txt"), err = Dir().file("endless-err.txt");
  // The program is started by hand here because its input has to be a device that never ends,
  // which no string handed to Run could be.
  const pid_t pid = fork();
  if (pid == 0) {
    // The alarm stays set across execl. If it fires, its signal ends the program, and the
    // WIFEXITED check below fails with the signal's number.
    alarm(120);  // a run that hangs is ended, and fails the test
    // The child must leave through _exit on failure; returning would run the rest of the tests a
    // second time in the copied process.
    if (chdir(Dir().path().c_str()) != 0 || !std::freopen("/dev/zero", "rb", stdin) ||
        !std::freopen(out.c_str(), "wb", stdout) || !std::freopen(err.c_str(), "wb", stderr))
      _exit(127);
    // execl returns only when it fails, so the line after it is reached only if the program could
    // not be started.
    execl(ProgramPath().c_str(), ProgramPath().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string shown = ReadFile(out);
  // One table and one prompt show that the start pause gave up on the endless line and the
  // dialogue began; its first read then ended it.
  EXPECT_EQ(Count(shown, "input next move"), 1);
  EXPECT_EQ(Count(shown, "The current scramble"), 1);
  EXPECT_EQ(ReadFile(err),
            "zq-rc: console input: line 1 runs on past 67108864 characters and more without a line end; the "
            "dialogue ends as at the end of the input\n");
}

TEST_F(SolveScrambleTest, AReportFileGetsEveryBlockAndEachInput) {
  SolverSetup s;
  // A unit other than the console sends the report to a file named after the NameRoot, while the
  // tables still appear on the screen.
  s.utIn = 12;
  const RunResult r = Run(s, "19\n-5\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  const std::string report = ReadFile(Dir().file("Solve-Summary.txt"));
  EXPECT_EQ(Count(report, "The current scramble"), 2) << report;
  EXPECT_EQ(Count(r.out, "The current scramble"), 2) << "and the screen";
  EXPECT_TRUE(Contains(report, "cVAin =             ddaaddaa............\n"));
  // This echo goes to the report alone; the console run with 19 above checks that it is missing
  // there.
  EXPECT_TRUE(Contains(report, "Previous move [-18:18] = 19\n"));
  EXPECT_TRUE(Contains(report, "Previous move [-18:18] = -5\n"));
  EXPECT_TRUE(Contains(report, "Previous move [-18:18] =  0\n"));
  // Eight corner attitudes, then twelve zeros for the edges that a 2x2x2 does not have.
  EXPECT_TRUE(Contains(report, " = (/ 4, 4, 1, 1, 4, 4, 1, 1,/)\n = (/ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,/)"));
  EXPECT_FALSE(Contains(report, "input next move")) << "the prompt stays on the screen";
  EXPECT_TRUE(Contains(report, "SolveScramble:    ZQ5-RC-Solve@L148"));
  EXPECT_TRUE(Contains(report, "SolveScramble initializing @L152"));
}

TEST_F(SolveScrambleTest, The3x3x3TableShowsEveryMoveAndTheCombinedBlock) {
  SolverSetup s;
  s.rubSize = 3;
  s.va.assign(20, 1);
  // The homes on the Y- side, four corners and four edges. The index is one less because va starts
  // at cell 1.
  for (int home : {1, 2, 5, 6, 9, 13, 14, 17}) s.va[static_cast<std::size_t>(home - 1)] = 4;  // one Y- quarter turn
  s.moves = "5";
  s.zones = {{2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}};
  const RunResult r = Run(s, "0\n");
  const auto rows = LastTable(r.out, 2);
  // Six sides with three codes in both signs make 36 moves, plus row 0.
  EXPECT_EQ(rows.size(), 37u) << r.out;
  EXPECT_TRUE(Contains(r.out, "Ztot = 2" + std::string(21, ' ') + "Discord:          Order:\n"
                              "Move#  Attitudes:     Zone#:   2   3    :    2    3\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, " :Z#2+Z#3"));
  for (const Row& row : rows) {
    if (row.move == 0) {
      // Each zone judges only its own cells, so both the edges and the corners count the same
      // single turn as one move.
      EXPECT_EQ(row.discord, (std::vector<int>{1, 1}));
      EXPECT_EQ(row.order, (std::vector<int>{4, 4}));
    }
    if (row.move == -5 || row.move == 6) {
      EXPECT_EQ(row.discord, (std::vector<int>{0, 0})) << row.move;
    }
  }
  // The combined value adds the zones, 1 + 1 = 2, although one turn solves both.
  EXPECT_TRUE(Contains(r.out, "  now =    2\n")) << "zones 2 and 3 summed";
}

TEST_F(SolveScrambleTest, ChoosingADiscordOneLowerEachTimeSolvesTheZoneInThatManyMoves) {
  // A scramble of the 2x2x2; at each turn the table is read and the first
  // move whose zone Discord is one below "now" is typed in the next run.
  SolverSetup s;
  s.va = {13, 5, 1, 24, 12, 18, 12, 1};  // moves 2, 5, 17, 10, 1, 15
  s.movesCount = 0;
  int start = -1, steps = 0;
  // Each pass is a fresh run from the current attitudes. The bound of 20 ends the loop even if the
  // Discord never reaches 0; the step count would then not match the start.
  for (int turn = 0; turn < 20; ++turn) {
    const RunResult r = Run(s, "0\n");
    const auto rows = LastTable(r.out, 1);
    ASSERT_FALSE(rows.empty()) << r.out;
    // Stays -1 when the table has no row 0, and a Discord of -1 for an unknown state looks the
    // same; the check below stops the test in both cases.
    int now = -1;
    for (const Row& row : rows)
      if (row.move == 0) now = row.discord[0];
    ASSERT_GE(now, 0);
    if (start < 0) start = now;
    if (now == 0) break;
    // Points into rows, which lives until the end of this pass, so the letters must be copied
    // before the next run.
    const Row* next = nullptr;
    for (const Row& row : rows)
      if (row.move != 0 && row.discord[0] == now - 1) {
        next = &row;
        break;
      }
    ASSERT_NE(next, nullptr) << "no move lowers Discord " << now;
    // The chosen row already shows the state after its move, so its letters become the next run's
    // attitudes and no move has to be typed.
    for (int i = 0; i < 8; ++i) s.va[static_cast<std::size_t>(i)] = AttitudeOf(next->letters[static_cast<std::size_t>(i)]);
    ++steps;
  }
  EXPECT_GT(start, 0);
  // Each step lowers the Discord by one, so a start at n has to take n steps if the Discord is a
  // true distance to solved.
  EXPECT_EQ(steps, start);
}

TEST_F(SolveScrambleTest, AStateNoMovesReachIsNamedOnTheErrorStreamAndTheDialogueGoesOn) {
  // Finds an attitude other than the solved one that leaves the piece at the place asked for. With
  // home and place the same, that is a corner twisted or an edge flipped where it sits. It returns
  // 0 if there is none.
  auto attitudeTo = [](int home, int to) {
    for (int a = 2; a <= 24; ++a)
      if (zq::NLAV(a, home) == to) return a;
    return 0;
  };
  zq::AttVec turned{};
  // Applies move 1 to the solved puzzle and leaves the result in turned.
  zq::AllMoves(20, turned, Solved(20), 1, 0);
  std::vector<int> cornersOdd(20, 1), flipped(20, 1), twisted(8, 1);
  // A quarter turn cycles four corners, which is an odd permutation, and four edges, which is
  // another. Copying only the corners breaks that match, and real moves cannot do so.
  for (int L = 1; L <= 8; ++L) cornersOdd[static_cast<std::size_t>(L - 1)] = turned[L];  // every edge at home
  // Index 8 is cell 9, the first edge. A single flipped edge makes the number of flips odd.
  flipped[8] = attitudeTo(9, 9);
  // One corner twisted alone leaves a sum of twists that is no multiple of three.
  twisted[0] = attitudeTo(1, 1);
  std::vector<int> missing = twisted;  // corner 1 twisted, corner 5 not there: not judged
  // Cell 5 is marked as absent. With a piece missing the twists cannot be added up, so no verdict
  // is expected even though corner 1 is still twisted.
  missing[4] = 0;
  struct Case {
    const char* name;
    int rubSize;
    std::vector<int> va;
    std::string rule;  // "": no line
  };
  const std::vector<Case> cases = {
      {"a corner twisted", 2, twisted, "the corners' twists add up to"},
      {"the corners in odd order", 3, cornersOdd, "the corners are in odd order and the edges in even order"},
      {"an edge flipped", 3, flipped, "an odd number of edges are flipped"},
      {"a state moves reach", 2, {4, 4, 1, 1, 4, 4, 1, 1}, ""},
      {"a cell missing", 2, missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolverSetup s;
    s.rubSize = c.rubSize;
    s.va = c.va;
    s.movesCount = 0;
    if (c.rubSize == 3) s.zones = {{2, "Edges-Ein.bim"}, {3, "Corners-Ein.bim"}};
    const RunResult r = Run(s, "0\n");
    // (A state with a cell missing ends on its order, which is not this test's business.)
    if (c.va[4] != 0) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(Count(r.out, "The current scramble"), 1) << "the dialogue goes on";
    }
    if (c.rule.empty()) {
      EXPECT_FALSE(Contains(r.err, "cannot be reached")) << r.err;
    } else {
      // The line must appear exactly once, and its rule must be the one this state breaks.
      EXPECT_EQ(Count(r.err, "zq-rc: the state of Ein%VA cannot be reached by moves: " + c.rule), 1) << r.err;
    }
  }
}

TEST_F(SolveScrambleTest, BelowTheConsoleUnitOneTableAndNoInput) {
  // This test calls the solver directly, so it has to fill the shared records itself, in both Ein
  // and Work where the program would otherwise read a namelist.
  zq::ResetConfiguration();
  zq::Ein.RubSize = zq::Work.RubSize = 2;
  zq::Ein.Vtot = zq::Work.Vtot = 8;
  for (int i = 1; i <= 8; ++i) zq::Ein.VA[i] = 1;
  zq::Ein.Ztot = 1;
  zq::Ein.Z[1] = 1;
  zq::SetText(zq::Ein.cZrFilename[1], "Pocket3-Ein.bim");
  // Forgets zones loaded earlier in this process, so the solver loads the one configured here. The
  // resets at the end do the same for the tests that follow.
  zq::ResetAtoD();
  std::int32_t unit = 0;
  const std::string shown = ConsoleOf([&] { zq::SolveScramble(unit); });
  EXPECT_EQ(Count(shown, "The current scramble"), 1) << shown;
  EXPECT_EQ(Count(shown, "input next move"), 0);
  zq::ResetAtoD();
  zq::ResetConfiguration();
}

}  // namespace
}  // namespace zqtest
