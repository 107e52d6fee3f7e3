// Text units: opening with each status, buffering and flushing, line input,
// the console, pause and stop, and failures that must not pass silently.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/io.h"
#include "testutil.h"

namespace zq::io {
namespace {

using zqtest::ReadFile;
using zqtest::TempDir;
using zqtest::WriteFile;

// Replace empties whatever the file held as soon as it is opened, so a test that must keep the
// earlier text uses the append spec, whose closing true sends output to the end of the file.
const OpenSpec kReadOld{Status::Old, Access::Sequential, Action::Read};
const OpenSpec kWriteNew{Status::Replace, Access::Sequential, Action::Write};
const OpenSpec kAppend{Status::Unknown, Access::Sequential, Action::Write, 0, true};

// In a death test's child: the console (standard output) is sent to standard
// error, where the test reads it.
void ConsoleToStderr() { dup2(2, 1); }

// Passing an IoStatus turns a failed open into a false return with the reason in st; without one
// the same failure ends the process, which is why the next test needs a child.
TEST(TextUnits, OldMustExist) {
  TempDir dir;
  IoStatus st;
  EXPECT_FALSE(Open(21, dir.file("missing.txt"), kReadOld, &st));
  EXPECT_TRUE(st.failed);
  EXPECT_EQ(st.message, "the file does not exist");
  EXPECT_FALSE(IsOpen(21));
  EXPECT_FALSE(Exists(dir.file("missing.txt")));
}

TEST(TextUnitsDeathTest, OpenFailureWithoutStatusEndsTheRunNamingTheFile) {
  TempDir dir;
  const std::string name = dir.file("missing.txt");
  // EXPECT_EXIT runs the block in a child process, so neither its redirected output nor its exit
  // touches the tests that follow.
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Open(21, name, kReadOld);
      },
      testing::ExitedWithCode(2), "zq-rc: open failed on unit 21 \\(.*missing.txt\\): the file does not exist");
}

TEST(TextUnits, ReplaceEmptiesAndNamesLoseTrailingBlanks) {
  TempDir dir;
  const std::string name = dir.file("out.txt");
  WriteFile(name, "old content\nmore\n");
  // The five blanks are dropped before the name is used: UnitName gives the bare name, and the
  // file emptied is the one written above.
  ASSERT_TRUE(Open(22, name + "     ", kWriteNew));
  EXPECT_EQ(UnitName(22), name);
  EXPECT_EQ(ReadFile(name), "");  // emptied at the open
  Write(22, "('new ',i3)", {42});
  Close(22);
  // i3 sets 42 right-aligned in three columns, so the literal's own blank and the padding give two
  // blanks in a row.
  EXPECT_EQ(ReadFile(name), "new  42\n");
  // The explicit length 4 keeps the two NULs in the string, which a plain C string would lose;
  // trailing NULs are trimmed from a name just as blanks are.
  EXPECT_TRUE(Exists(name + std::string("  \0\0", 4)));
  EXPECT_FALSE(IsOpen(22));
  EXPECT_EQ(UnitName(22), "");
}

TEST(TextUnits, AppendCreatesOrAddsAtTheEnd) {
  TempDir dir;
  const std::string made = dir.file("made.txt");
  // The file does not exist at this first open, so the append spec has to create it; the second
  // open finds "first" there and must leave it alone.
  ASSERT_TRUE(Open(23, made, kAppend));
  Write(23, "('first')");
  Close(23);
  ASSERT_TRUE(Open(23, made, kAppend));
  Write(23, "('second')");
  Close(23);
  EXPECT_EQ(ReadFile(made), "first\nsecond\n");
}

TEST(TextUnits, OutputIsBufferedUntilFlushAllOrClose) {
  TempDir dir;
  const std::string name = dir.file("report.txt");
  ASSERT_TRUE(Open(24, name, kWriteNew));
  Write(24, "('line one')");
  EXPECT_EQ(ReadFile(name), "");  // no system call per line
  FlushAll();
  EXPECT_EQ(ReadFile(name), "line one\n");
  // A buffer that fills goes to the file on its own.
  const std::string row(99, 'r');
  for (int k = 0; k < 2000; ++k) Write(24, "(a)", {row});
  // Only a lower bound is checked, since how much is still in the buffer depends on where the last
  // flush fell; the exact size is known after Close.
  EXPECT_GE(ReadFile(name).size(), 64u * 1024);
  Close(24);
  // Nine bytes of "line one" with its line end, then 2000 rows of 99 characters and a line end:
  // 200,009 bytes.
  EXPECT_EQ(ReadFile(name).size(), 9 + 2000u * 100);
}

TEST(TextUnits, ReopeningAUnitClosesTheFirstFile) {
  TempDir dir;
  ASSERT_TRUE(Open(25, dir.file("a.txt"), kWriteNew));
  Write(25, "('to a')");
  ASSERT_TRUE(Open(25, dir.file("b.txt"), kWriteNew));
  Write(25, "('to b')");
  // Read before any Close, so the text can only have reached a.txt because the second Open wrote
  // out and closed the first file.
  EXPECT_EQ(ReadFile(dir.file("a.txt")), "to a\n");
  Close(25);
  EXPECT_EQ(ReadFile(dir.file("b.txt")), "to b\n");
}

// A closing backslash in the format leaves the line open. The first four writes build "   1", "
// 2", a blank and "*", and the fourth, having no backslash, ends the line.
TEST(TextUnits, BackslashContinuesTheLineAcrossWrites) {
  TempDir dir;
  const std::string name = dir.file("bar.txt");
  ASSERT_TRUE(Open(26, name, kWriteNew));
  Write(26, "(i4,\\)", {1});
  Write(26, "(i4,\\)", {2});
  Write(26, "(1x,\\)");
  Write(26, "('*' )");
  Write(26, "(i2,\\)", {5});
  WriteList(26);  // ends the open line
  WriteList(26);  // an empty line
  // List output puts one blank before each item, and Item::Chars counts as one item per character,
  // so "xy" comes out as "x y" while "abc" stays whole.
  WriteList(26, {1, 2.5, "abc", Item::Chars("xy"), -7LL});
  Close(26);
  EXPECT_EQ(ReadFile(name), "   1   2 *\n 5\n\n 1 2.5 abc x y -7\n");
}

TEST(TextUnits, NamesThatCannotBeOpened) {
  TempDir dir;
  IoStatus st;
  // The folder exists, yet Open refuses it and Exists says no: both answer for files alone.
  EXPECT_FALSE(Open(27, dir.path().string(), kReadOld, &st));
  EXPECT_NE(st.message.find("directory"), std::string::npos) << st.message;
  EXPECT_FALSE(Exists(dir.path().string()));
  // The status is cleared between the cases so that each check sees what its own open reported,
  // not a leftover message.
  st = {};
  EXPECT_FALSE(Open(27, "    ", kWriteNew, &st));
  EXPECT_EQ(st.message, "no file name");
  st = {};
  // A NUL inside a name is refused, unlike trailing ones, which are trimmed; a C call would end
  // the name there and reach a file called "a".
  EXPECT_FALSE(Open(27, std::string("a\0b", 3), kWriteNew, &st));
  st = {};
  EXPECT_FALSE(Open(kConsoleOut, dir.file("x.txt"), kWriteNew, &st));
  EXPECT_FALSE(Exists(""));
}

// A file folder takes the relative names in it, for Open and Exists alike;
// a unit keeps the name as given, and a name from '/' is taken as it is.
TEST(TextUnits, AFileFolderTakesRelativeNamesInIt) {
  TempDir dir;
  const std::string name = "zq-file-folder-probe.txt";
  WriteFile(dir.file(name), "held\n");
  ASSERT_FALSE(Exists(name)) << "not in the working folder";
  struct Back {
    ~Back() { SetFileFolder(""); }
  } back;
  // The folder is shared by the whole process, so Back resets it even when an ASSERT leaves the
  // test early; otherwise later tests would look up relative names in a deleted folder.
  SetFileFolder(dir.path().string());
  EXPECT_TRUE(Exists(name));
  EXPECT_TRUE(Exists(dir.file(name)));
  IoStatus st;
  ASSERT_TRUE(Open(21, name, kReadOld, &st)) << st.message;
  EXPECT_EQ(UnitName(21), name);
  std::string line;
  EXPECT_TRUE(ReadLine(21, line, &st));
  EXPECT_EQ(line, "held");
  Close(21);
  EXPECT_FALSE(Open(21, "missing.txt", kReadOld, &st));
  EXPECT_EQ(st.message, "the file does not exist");
  SetFileFolder("");
  EXPECT_FALSE(Exists(name));
}

TEST(TextUnits, ReadLineAcceptsLfCrlfNulsAndAMissingLastLineEnd) {
  TempDir dir;
  const std::string name = dir.file("in.txt");
  // The length 23 is needed because of the NUL inside: 5 bytes for "one" with CR LF, 4 for "two",
  // 1 for the empty line, 9 for the NUL line and 4 for "last".
  WriteFile(name, std::string("one\r\ntwo\n\nnul\0here\nlast", 23));
  ASSERT_TRUE(Open(28, name, kReadOld));
  std::string line;
  const std::string expected[] = {"one", "two", "", std::string("nul\0here", 8), "last"};
  for (const std::string& e : expected) {
    ASSERT_TRUE(ReadLine(28, line));
    EXPECT_EQ(line, e);
  }
  IoStatus st;
  EXPECT_FALSE(ReadLine(28, line, &st));
  EXPECT_TRUE(st.eof);
  st = {};
  EXPECT_FALSE(ReadLine(28, line, &st));  // and stays at the end
  EXPECT_TRUE(st.eof);
  Close(28);
}

// Of 3,145,728 characters the first 1,048,576 are returned and the rest are dropped up to the line
// end, so the next read starts at "next" and not in the middle of the long line.
TEST(TextUnits, AHugeLineKeepsItsFirstMebibyte) {
  TempDir dir;
  const std::string name = dir.file("huge.txt");
  WriteFile(name, std::string(3 << 20, 'x') + "\r\nnext\n");
  ASSERT_TRUE(Open(29, name, kReadOld));
  std::string line;
  ASSERT_TRUE(ReadLine(29, line));
  EXPECT_EQ(line.size(), 1u << 20);
  ASSERT_TRUE(ReadLine(29, line));
  EXPECT_EQ(line, "next");
  Close(29);
}

// Four slashes pass over five lines, h1 to h5, so "value" is read next; one slash then passes over
// x and y and leaves z.
TEST(TextUnits, SkipLinesPassesOverOneLineMoreThanItsSlashes) {
  TempDir dir;
  const std::string name = dir.file("data.txt");
  WriteFile(name, "h1\nh2\nh3\nh4\nh5\nvalue\nx\ny\nz\n");
  ASSERT_TRUE(Open(30, name, kReadOld));
  std::string line;
  ASSERT_TRUE(SkipLines(30, "(////)"));
  ASSERT_TRUE(ReadLine(30, line));
  EXPECT_EQ(line, "value");
  ASSERT_TRUE(SkipLines(30, "(/)"));
  ASSERT_TRUE(ReadLine(30, line));
  EXPECT_EQ(line, "z");
  IoStatus st;
  EXPECT_FALSE(SkipLines(30, "(//)", &st));
  EXPECT_TRUE(st.eof);
  st = {};
  // A format that is not made of slashes fails too, but without eof, so a caller can tell a bad
  // format from the end of the file.
  EXPECT_FALSE(SkipLines(30, "(i2)", &st));
  EXPECT_FALSE(st.eof);
  Close(30);
}

// While 16 is the report unit, a job asking for 16 gets 1016. Both files can then be open at once;
// under one number, opening the second would close the first. Setting 0 ends the mapping, which
// later tests rely on.
TEST(TextUnits, ReportNumberGivesJobsAnotherUnit) {
  TempDir dir;
  SetReportUnit(16);
  EXPECT_EQ(JobUnit(16), 1016);
  EXPECT_EQ(JobUnit(11), 11);
  ASSERT_TRUE(Open(16, dir.file("report.txt"), kWriteNew));
  ASSERT_TRUE(Open(JobUnit(16), dir.file("job.txt"), kWriteNew));
  Write(16, "('report')");
  Write(JobUnit(16), "('job')");
  Close(JobUnit(16));
  Close(16);
  SetReportUnit(0);
  EXPECT_EQ(JobUnit(16), 16);
  EXPECT_EQ(ReadFile(dir.file("report.txt")), "report\n");
  EXPECT_EQ(ReadFile(dir.file("job.txt")), "job\n");
}

TEST(TextUnits, SilentUnitsAndReadOnlyUnits) {
  TempDir dir;
  // None of these three units was opened, yet writing to them is silently dropped; a failure here
  // would end the test process, as it does for unit 77 below.
  Write(0, "('nothing')");
  Write(3, "(i3)", {1});
  WriteList(5, {1});
  const std::string name = dir.file("ro.txt");
  WriteFile(name, "keep\n");
  ASSERT_TRUE(Open(31, name, kReadOld));
  IoStatus st;
  EXPECT_FALSE(WriteRecord(31, 1, std::span<const std::uint8_t>(), &st));
  Close(31);
  EXPECT_EQ(ReadFile(name), "keep\n");
}

TEST(TextUnitsDeathTest, WritingToAUnitThatIsNotOpenFails) {
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Write(77, "('lost')");
      },
      testing::ExitedWithCode(2), "zq-rc: write failed on unit 77 \\(no file\\): the unit is not open");
}

// /dev/full opens normally but refuses every write with "No space left on device". Write only
// fills the buffer, so the fault shows at Close, or at exit when nobody closed the file; the
// exit(0) would report success if it were lost.
TEST(TextUnitsDeathTest, AFullDiskIsAFailureNamingTheFile) {
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Open(32, "/dev/full", {Status::Unknown, Access::Sequential, Action::Write});
        Write(32, "('a report line')");
        Close(32);
        std::exit(0);
      },
      testing::ExitedWithCode(2), "zq-rc: write failed on unit 32 \\(/dev/full\\): No space left on device");
  // The same at process exit, for a file nobody closed.
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Open(32, "/dev/full", {Status::Unknown, Access::Sequential, Action::Write});
        Write(32, "('a report line')");
        std::exit(0);
      },
      testing::ExitedWithCode(2), "/dev/full");
}

// Console and error stream are one here, so the pattern also fixes the order: the open "*" line is
// ended first, then comes the console text, then the same text under the program's name. The
// status is 1 unless the caller passes another.
TEST(ConsoleDeathTest, StopFlushesFilesAndShowsItsText) {
  TempDir dir;
  const std::string name = dir.file("flushed.txt");
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Open(33, name, kWriteNew);
        Write(33, "('before the stop')");
        Write(kConsoleOut, "('*',\\)");
        Stop("@L229");
      },
      testing::ExitedWithCode(1), "^\\*\n@L229\nzq-rc: @L229\n$");
  EXPECT_EQ(ReadFile(name), "before the stop\n");
  EXPECT_EXIT(Stop("done", 3), testing::ExitedWithCode(3), "");
}

// A stop's words reach the error stream too, where a script looks, under the
// name of the program that stops; the console line stays as it was.
TEST(ConsoleDeathTest, StopSaysItsTextOnTheErrorStreamUnderTheProgramsName) {
  TempDir dir;
  const std::string screen = dir.file("screen.txt");
  EXPECT_EXIT(
      {
        const int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        Stop("Computed order exceeded 2000.  Stopping.");
      },
      testing::ExitedWithCode(1), "^zq-rc: Computed order exceeded 2000\\.  Stopping\\.\n$");
  EXPECT_EQ(ReadFile(screen), "Computed order exceeded 2000.  Stopping.\n");
  // An empty text still leaves a line on the error stream, so a stopped run is not silent there.
  // The program name is set in the child alone, so the next case has to set it again.
  EXPECT_EXIT(
      {
        SetProgramName("zq-path");
        dup2(::open("/dev/null", O_WRONLY), 1);
        Stop("");
      },
      testing::ExitedWithCode(1), "^zq-path: the run stopped\n$");
  EXPECT_EXIT(
      {
        SetProgramName("zq-path");
        Fail("read", 21, "it is late");
      },
      testing::ExitedWithCode(2), "^zq-path: read failed on unit 21 \\(no file\\): it is late\n$");
}

// Unlike file units, the console does not wait for a full buffer, nor even for a line end: both
// formats leave the line open, and the blank and "*" must still be there.
TEST(ConsoleDeathTest, ConsoleWritesReachTheScreenAtOnce) {
  TempDir dir;
  const std::string name = dir.file("screen.txt");
  EXPECT_EXIT(
      {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        Write(kConsoleOut, "(1x,\\)");
        Write(kConsoleOut, "('*',\\)");
        _exit(7);  // no exit flush: what is on the screen got there by itself
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadFile(name), " *");
}

TEST(ConsoleDeathTest, PauseTakesOneLineAndNeverWaitsAfterTheEnd) {
  TempDir dir;
  const std::string input = dir.file("input.txt");
  // The first Pause takes "enter" and no more, so ReadLine gets "7"; had Pause read further, the
  // child would exit with 4 instead of 3. The two later pauses meet the end of the input and
  // return after showing their text.
  WriteFile(input, "enter\n7\n");
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        const int fd = ::open(input.c_str(), O_RDONLY);
        dup2(fd, 0);
        Pause("Press enter to continue");
        std::string line;
        const bool got = ReadLine(kConsoleIn, line);
        Pause("again");  // at the end of the input: goes on
        Pause("and again");
        std::exit(got && line == "7" ? 3 : 4);
      },
      testing::ExitedWithCode(3), "Press enter to continue\nagain\nand again\n");
}

}  // namespace
}  // namespace zq::io
