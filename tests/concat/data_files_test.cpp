// The two tables of the move algebra are read once and checked: a file that
// is missing, short or holds a value outside its range stops the run naming it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "concat/concatenate.h"
#include "testutil.h"
#include "workout/capture.h"

namespace zqtest {
namespace {

// Replaces the first occurrence of `from` in the file by `to`.
void Edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadFile(path);
  const auto at = text.find(from);
  // Without a match nothing is replaced, and the failure names the text that was looked for. The
  // patterns used below start with a newline, which ties them to the start of a row.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  WriteFile(path, text);
}

// Keeps the first `lines` lines of the file.
void Cut(const std::string& path, int lines) {
  const std::string text = ReadFile(path);
  std::size_t at = 0;
  // After each pass, at is the index just past a newline, so the text kept ends with a whole line.
  for (int k = 0; k < lines && at != std::string::npos; ++k) at = text.find('\n', at) + 1;
  WriteFile(path, text.substr(0, at));
}

// Body of a death test: it runs in a child process and never returns. Exit code 3 means the folder
// could not be entered, 1 comes from the table checks, and 0 means the join went through.
void JoinInFolder(const TempDir& dir) {
  ConsoleToStderr();
  if (chdir(dir.path().c_str()) != 0) _exit(3);
  // Tables already loaded in the parent are inherited by the child, so without the reset the files
  // in this folder would not be read.
  zq::ResetConcatenate();
  zq::AttVec a{}, out{};
  for (int i = 1; i <= 20; ++i) a[i] = 1;
  zq::Concatenate(20, out, a, a, 0);
  _exit(0);
}

struct FaultCase {
  const char* name;
  const char* file;
  void (*spoil)(const std::string& path);
  const char* message;  // a part of the stop line
};

// Keeping 20 lines leaves the rows up to home location 16, so reading row 17 meets the end of the
// file. A slash ends the reading of a row early: the third location stays 0, and the range check
// reports that 0 instead of a read error.
const FaultCase kFaults[] = {
    {"missing location table", "Data-nLAV.txt", [](const std::string& p) { std::remove(p.c_str()); },
     "Data-nLAV.txt cannot be opened"},
    {"missing product table", "Data-AttConcat.txt", [](const std::string& p) { std::remove(p.c_str()); },
     "Data-AttConcat.txt cannot be opened"},
    {"location table ends early", "Data-nLAV.txt", [](const std::string& p) { Cut(p, 20); },
     "Data-nLAV.txt, line for home location 17: the file ends"},
    {"product table ends in its header", "Data-AttConcat.txt", [](const std::string& p) { Cut(p, 2); },
     "Data-AttConcat.txt ends within its three header lines"},
    {"location outside the grid", "Data-nLAV.txt",
     [](const std::string& p) { Edit(p, "\n 27 27 27", "\n 28 27 27"); },
     "Data-nLAV.txt, line for home location 0: location 28 for attitude 1 outside 1..27"},
    {"attitude outside the 24", "Data-AttConcat.txt",
     [](const std::string& p) { Edit(p, "\n  1  2  3  4", "\n  1 25  3  4"); },
     "Data-AttConcat.txt, line for attitude 1: attitude 25 after attitude 2 outside 1..24"},
    {"a location row cut short by a slash", "Data-nLAV.txt",
     [](const std::string& p) { Edit(p, "\n  1  5  3  2", "\n  1  5 /3  2"); },
     "Data-nLAV.txt, line for home location 1: location 0 for attitude 3 outside 1..27"},
    {"a letter where a number belongs", "Data-AttConcat.txt",
     [](const std::string& p) { Edit(p, "\n  1  2  3  4", "\n  1  x  3  4"); },
     "Data-AttConcat.txt, line for attitude 1: unreadable"},
};

TEST(ConcatDataFiles, EachFaultStopsTheRunNamingTheFile) {
  for (const FaultCase& c : kFaults) {
    // A new folder for each case keeps one spoiled table from causing the next case's stop.
    TempDir dir;
    CopyDataFiles(dir.path());
    c.spoil(dir.file(c.file));
    EXPECT_EXIT(JoinInFolder(dir), testing::ExitedWithCode(1), c.message) << c.name;
  }
}

TEST(ConcatDataFiles, TheShippedFilesAreAccepted) {
  TempDir dir;
  CopyDataFiles(dir.path());
  EXPECT_EXIT(JoinInFolder(dir), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zqtest
