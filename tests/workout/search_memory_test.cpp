// The search leaves the same bytes whatever its memory budget: one that keeps
// everything in memory, one its levels outgrow part-way (the loop reads its
// parents back from the search file from there on, and the export the state
// list's records), and one too small for anything (the export goes record by
// record through the files), each on 1, 3 and 8 threads, with the state list
// whole and cut. Only the times and the date stamps may differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.h"
#include "launch/launch.h"
#include "launch_child.h"
#include "search_files.h"
#include "workout/export.h"

namespace {

using namespace zqtest;

struct Outcome {
  int exit_code = -1;
  std::string err;
  std::vector<std::string> binaries;
  std::vector<std::string> list;
  std::vector<std::string> rawList;
};

Outcome Collect(const TempDir& dir, const SearchSetup& setup) {
  Outcome o;
  for (const char* suffix : kSearchBinaries) o.binaries.push_back(ReadFile(dir.file(setup.root + suffix)));
  o.rawList = Lines(ReadFile(dir.file(setup.root + "-RrAscii.txt")));
  o.list = Timeless(o.rawList);
  return o;
}

// The run in a child of this process with `budget` bytes of memory and the
// state list cut at `lines`.
Outcome RunInChild(const SearchSetup& setup, const std::string& threads, std::int64_t budget, std::int64_t lines) {
  TempDir dir;
  PrepareSearch(dir, setup);
  const std::string err = dir.file("err.txt");
  const int status = LaunchInChild(dir.path(), threads, budget, lines, "", err);
  Outcome o = Collect(dir, setup);
  o.exit_code = status;
  o.err = ReadFile(err);
  return o;
}

// The index space (the list's "Rtot" line) and the level counts of a run.
struct Shape {
  std::int64_t R = 0;
  std::vector<std::int64_t> counts;
};
Shape ShapeOf(const std::vector<std::string>& list) {
  Shape s;
  bool levels = false;
  for (const std::string& line : list) {
    if (line.find("Rtot,Stot,Mtot") != std::string::npos) std::istringstream(line) >> s.R;
    if (line.rfind("     Allocated:", 0) == 0) levels = false;
    if (levels) {
      std::int64_t seq = 0, first = 0, last = 0, count = 0;
      std::istringstream(line) >> seq >> first >> last >> count;
      s.counts.push_back(count);
    }
    if (line.rfind("nSeq,", 0) == 0) levels = true;
  }
  return s;
}

TEST(SearchMemory, EveryBudgetAndThreadCountLeavesTheSameBytes) {
  SearchSetup setup;
  setup.cells = {1, 2, 9, 10};
  setup.moves = AllMoves();
  const int vtot = static_cast<int>(setup.cells.size());
  constexpr std::int64_t kAll = std::int64_t{64} << 30;
  for (const std::int64_t lines : {std::int64_t{4'000'000}, std::int64_t{40'000}}) {
    SCOPED_TRACE("list of " + std::to_string(lines));
    const Outcome reference = RunInChild(setup, "1", kAll, lines);
    ASSERT_EQ(reference.exit_code, 0) << reference.err;
    EXPECT_EQ(reference.err, "");  // everything in memory: nothing to say
    ASSERT_GT(reference.binaries[0].size(), 0u);
    // What the log, the index tables and the list take, then room for half
    // of the largest level in short form: the levels before it fit, it
    // does not.
    const Shape shape = ShapeOf(reference.rawList);
    ASSERT_GT(shape.R, 0);
    std::int64_t largest = 0;
    for (std::size_t L = 0; L < shape.counts.size(); ++L) {
      largest = std::max<std::int64_t>(largest, shape.counts[L] * (static_cast<std::int64_t>(L) + vtot));
    }
    const std::int64_t tables = (shape.R / 60 + 1) * 8 + shape.R * 5 + std::min(lines, shape.R) * 54;
    struct Budget {
      const char* name;
      std::int64_t bytes;
      const char* says;  // part of the error line, nullptr: none
    } budgets[] = {
        {"all kept", kAll, nullptr},
        {"outgrown part-way", tables + largest / 2, "'s records: the search reads its parents back from the search file"},
        {"too small for anything", 1, "the export goes record by record through the files"},
    };
    for (const Budget& b : budgets) {
      for (const char* threads : {"1", "3", "8"}) {
        SCOPED_TRACE(std::string(b.name) + " on " + threads + " threads");
        const Outcome o = RunInChild(setup, threads, b.bytes, lines);
        ASSERT_EQ(o.exit_code, 0) << o.err;
        for (std::size_t f = 0; f < o.binaries.size(); ++f) {
          EXPECT_TRUE(o.binaries[f] == reference.binaries[f]) << kSearchBinaries[f] << " differs";
        }
        EXPECT_EQ(o.list, reference.list);
        if (b.says == nullptr) {
          EXPECT_EQ(o.err, "");
        } else {
          EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
          EXPECT_TRUE(Contains(o.err, std::string("zq-rc: the memory budget of ") + zq::io::MemorySize(b.bytes)))
              << o.err;
          EXPECT_TRUE(Contains(o.err, b.says)) << o.err;
        }
      }
    }
  }
}

// Bytes this process and its waited-for children have read so far.
std::int64_t BytesRead() {
  std::istringstream io(ReadFile("/proc/self/io"));
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A search whose levels all fit reads none of its records back, on one
// thread as on several; one whose budget fits nothing reads every parent
// back (which shows the count sees the search's reads at all).
TEST(SearchMemory, LevelsKeptInMemoryAreNotReadBack) {
  SearchSetup setup;
  setup.cells = {1, 2, 9, 10};
  setup.moves = AllMoves();
  ASSERT_GE(BytesRead(), 0) << "no read count in /proc/self/io";
  struct Case {
    const char* threads;
    std::int64_t budget;
    bool readsBack;
  } cases[] = {
      {"1", std::int64_t{64} << 30, false},
      {"3", std::int64_t{64} << 30, false},
      {"1", 1, true},
      {"3", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.threads) + " threads, budget " + std::to_string(c.budget));
    TempDir dir;
    PrepareSearch(dir, setup);
    const std::int64_t before = BytesRead();
    const int status = LaunchInChild(dir.path(), c.threads, c.budget, 4'000'000, "", "");
    const std::int64_t read = BytesRead() - before;
    ASSERT_EQ(status, 0);
    const auto searchFile = static_cast<std::int64_t>(std::filesystem::file_size(dir.file(setup.root + "-Sr.bim")));
    ASSERT_GT(searchFile, 10'000'000);  // 266,112 records
    if (c.readsBack) {
      EXPECT_GT(read, searchFile / 2);
    } else {
      EXPECT_LT(read, searchFile / 10);
    }
  }
}

// ZQ_MEMORY through the program itself: a size is taken and said where it
// makes the search read back, and a value that is not a size is refused
// before anything is written.
TEST(SearchMemory, MemorySettingsOfTheProgram) {
  SearchSetup setup;
  setup.cells = {1, 2, 9};
  setup.moves = AllMoves();
  struct Run {
    const char* value;  // nullptr: unset
    int exit_code;
    const char* says;   // part of the one error line, nullptr: no line
  } runs[] = {
      {nullptr, 0, nullptr},
      {"64G", 0, nullptr},
      {"100", 0, "zq-rc: the memory budget of 100 bytes (ZQ_MEMORY) is below the "},
      {"8X", 2, "zq-rc: ZQ_MEMORY=\"8X\" is refused: not a size"},
      {"0", 2, "zq-rc: ZQ_MEMORY=\"0\" is refused"},
  };
  std::optional<Outcome> first;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.value ? run.value : "(unset)");
    TempDir dir;
    PrepareSearch(dir, setup);
    const char* old = std::getenv("ZQ_MEMORY");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    if (run.value) {
      setenv("ZQ_MEMORY", run.value, 1);
    } else {
      unsetenv("ZQ_MEMORY");
    }
    const RunResult r = RunProgram(dir.path(), "\n");
    if (saved) {
      setenv("ZQ_MEMORY", saved->c_str(), 1);
    } else {
      unsetenv("ZQ_MEMORY");
    }
    EXPECT_EQ(r.exit_code, run.exit_code) << r.err;
    if (run.says == nullptr) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      EXPECT_TRUE(Contains(r.err, run.says)) << r.err;
    }
    if (run.exit_code != 0) {
      EXPECT_EQ(r.out, "");  // not even the begin line
      for (const char* suffix : {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-RrAscii.txt", "-Ein.bim", "-Summary.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(setup.root + suffix))) << suffix;
      }
      continue;
    }
    const Outcome o = Collect(dir, setup);
    if (!first) {
      first = o;
      continue;
    }
    EXPECT_TRUE(o.binaries == first->binaries);
    EXPECT_EQ(o.list, first->list);
  }
}

}  // namespace
