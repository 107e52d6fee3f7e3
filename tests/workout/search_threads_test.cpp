// The search on several threads leaves the bytes a one-thread run leaves:
// real searches run with ZQ_THREADS at 1, 2, 3 and 8 (and more threads than
// a level has parents), every result file compared with the one-thread run.
// Only the times and the date stamps may differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/io.h"
#include "launch/launch.h"
#include "launch_child.h"
#include "search_files.h"
#include "workout/export.h"

namespace {

using namespace zqtest;

// What a run leaves, with the parts that hold times blanked out.
struct Outcome {
  RunResult run;
  std::vector<std::string> binaries;  // "-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-Ein.bim"
  std::vector<std::string> list;      // "-RrAscii.txt" without its times
  std::vector<std::string> bars;      // the console's progress bars, in order
};

Outcome RunWith(const SearchSetup& setup, std::optional<std::string> threads) {
  TempDir dir;
  PrepareSearch(dir, setup);
  Outcome o;
  {
    const ThreadSetting setting(std::move(threads));
    o.run = RunProgram(dir.path(), "\n");
  }
  for (const char* suffix : kSearchBinaries) o.binaries.push_back(ReadFile(dir.file(setup.root + suffix)));
  o.list = Timeless(Lines(ReadFile(dir.file(setup.root + "-RrAscii.txt"))));
  for (const std::string& line : Lines(o.run.out)) {
    if (line.find('*') != std::string::npos && line.find_first_not_of(" *") == std::string::npos) o.bars.push_back(line);
  }
  return o;
}

void ExpectSameAsOneThread(const SearchSetup& setup, const std::vector<std::string>& threadCounts) {
  const Outcome one = RunWith(setup, "1");
  ASSERT_EQ(one.run.exit_code, 0) << one.run.out;
  ASSERT_GT(one.binaries[0].size(), 0u);
  for (const std::string& t : threadCounts) {
    const Outcome many = RunWith(setup, t);
    ASSERT_EQ(many.run.exit_code, 0) << "threads " << t << "\n" << many.run.out;
    for (std::size_t f = 0; f < many.binaries.size(); ++f) {
      EXPECT_TRUE(many.binaries[f] == one.binaries[f]) << kSearchBinaries[f] << " differs at " << t << " threads";
    }
    ASSERT_EQ(many.list.size(), one.list.size()) << "threads " << t;
    for (std::size_t k = 0; k < one.list.size(); ++k) {
      ASSERT_EQ(many.list[k], one.list[k]) << "-RrAscii.txt line " << k + 1 << " at " << t << " threads";
    }
    EXPECT_EQ(many.bars, one.bars) << "threads " << t;
  }
}

// The run in a child of this process, with the state list cut at `lines`:
// the levels the search keeps in memory are bounded by the list's share, so
// a low limit makes them outgrow it part-way.
Outcome RunInChild(const SearchSetup& setup, const std::string& threads, std::int64_t lines) {
  TempDir dir;
  PrepareSearch(dir, setup);
  const std::string console = dir.file("console.txt");
  const int status = LaunchInChild(dir.path(), threads, -1, lines, console, "");
  Outcome o;
  o.run.exit_code = status;
  o.run.out = ReadFile(console);
  for (const char* suffix : kSearchBinaries) o.binaries.push_back(ReadFile(dir.file(setup.root + suffix)));
  o.list = Timeless(Lines(ReadFile(dir.file(setup.root + "-RrAscii.txt"))));
  return o;
}

SearchSetup Pocket(int mmax) { return PocketSearch(mmax); }

SearchSetup Zone(std::vector<int> cells) {
  SearchSetup s;
  s.root = "Zone";
  s.rubSize = 3;
  s.cells = std::move(cells);
  s.moves = AllMoves();
  return s;
}

TEST(SearchThreads, AZoneWithAllEighteenMovesIsTheSameOnEveryThreadCount) {
  ExpectSameAsOneThread(Zone({1, 2, 9, 10}), {"2", "3", "8"});
}

TEST(SearchThreads, ALevelWithFewerParentsThanThreads) {
  // Three edges: the last level holds 8 states, the one before 1,417.
  ExpectSameAsOneThread(Zone({9, 10, 11}), {"3", "8", "64"});
}

// Levels that cannot fit from the start (10 lines' share), or that outgrow
// it part-way (40,000 lines', 1.9 MB, for a zone of 266,112 states at 5 to
// 12 bytes each): the threads read their parents back from the file from
// there on, and the export its records. And all of them kept.
TEST(SearchThreads, LevelsThatOutgrowTheirMemoryLeaveTheSameBytes) {
  const SearchSetup setup = Zone({1, 2, 9, 10});
  for (const std::int64_t lines : {std::int64_t{10}, std::int64_t{40'000}, std::int64_t{4'000'000}}) {
    const Outcome one = RunInChild(setup, "1", lines);
    ASSERT_EQ(one.run.exit_code, 0) << one.run.out;
    const Outcome many = RunInChild(setup, "3", lines);
    ASSERT_EQ(many.run.exit_code, 0) << many.run.out;
    for (std::size_t f = 0; f < many.binaries.size(); ++f) {
      EXPECT_TRUE(many.binaries[f] == one.binaries[f]) << kSearchBinaries[f] << " differs, list of " << lines;
    }
    EXPECT_EQ(many.list, one.list) << "list of " << lines;
  }
}

TEST(SearchThreads, ASearchCutByTheLevelLimit) { ExpectSameAsOneThread(Pocket(6), {"2", "3", "8"}); }

TEST(SearchThreads, ASearchOfOneRecord) { ExpectSameAsOneThread(Pocket(0), {"2", "3", "8"}); }

TEST(SearchThreadsLong, TheWholePocketPuzzle) { ExpectSameAsOneThread(Pocket(30), {"2", "3", "8"}); }

// The thread count through the program itself: unset and 0 mean every core,
// a count is taken as it stands, and a value that is not a count is refused
// before anything is written.
TEST(SearchThreads, ThreadSettingsOfTheProgram) {
  const SearchSetup setup = Zone({1, 2, 9});
  const Outcome one = RunWith(setup, "1");
  ASSERT_EQ(one.run.exit_code, 0) << one.run.out;
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{"0"}, std::optional<std::string>{"64"}}) {
    const Outcome o = RunWith(setup, value);
    const std::string name = value ? *value : "(unset)";
    ASSERT_EQ(o.run.exit_code, 0) << name << "\n" << o.run.out;
    EXPECT_TRUE(o.binaries == one.binaries) << name;
    EXPECT_EQ(o.list, one.list) << name;
  }

  TempDir dir;
  PrepareSearch(dir, setup);
  RunResult refused;
  {
    const ThreadSetting setting(std::string("x"));
    refused = RunProgram(dir.path(), "\n");
  }
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.out, "");  // not even the begin line
  for (const char* suffix : {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-RrAscii.txt", "-Ein.bim", "-Summary.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(setup.root + suffix))) << suffix;
  }
}

}  // namespace
