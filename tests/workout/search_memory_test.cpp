// The search leaves the same bytes whatever its memory budget: one that keeps
// everything in memory, one its levels outgrow part-way (the loop reads its
// parents back from the search file from there on, and the export the state
// list's records), and one too small for anything (the export goes record by
// record through the files), each on 1, 3 and 8 threads, with the state list
// whole and cut. Only the times and the date stamps may differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.h"
#include "launch/launch.h"
#include "launch_child.h"
#include "search_files.h"
#include "workout/export.h"
#include "workout/working_memory.h"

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


// What the program takes beside its budget: its text, data tables and
// libraries (4.8 MB resident for a search of 24 states), the threads' stacks
// and what the allocator keeps back.
constexpr std::int64_t kProgramBase = std::int64_t{16} << 20;

// Under AddressSanitizer or ThreadSanitizer every allocation carries shadow
// memory and red zones: the resident memory is no longer the program's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#else
constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif
#else
constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif

// A run of the program itself in `dir`, with ZQ_THREADS and ZQ_MEMORY set:
// its exit status, its error stream and its peak resident memory as the
// system counts it for that child alone.
struct MeasuredRun {
  int exit_code = -1;
  std::string err;
  std::int64_t peak = 0;  // bytes
};
MeasuredRun RunMeasured(const TempDir& dir, const std::string& threads, std::int64_t budget) {
  const std::string in = dir.file("in.txt"), err = dir.file("err.txt");
  WriteFile(in, "\n");
  const std::string memory = std::to_string(budget);
  const std::string program = ProgramPath();
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = open(in.c_str(), O_RDONLY);
    const int none = open("/dev/null", O_WRONLY);
    const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || none < 0 || errors < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(input, 0);
    dup2(none, 1);
    dup2(errors, 2);
    setenv("ZQ_THREADS", threads.c_str(), 1);
    setenv("ZQ_MEMORY", memory.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  MeasuredRun r;
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(err);
  r.peak = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
  return r;
}

// The head and the level table of a state list, read without holding the
// whole list (its millions of lines would swell this process, whose
// resident memory a child starts from).
std::vector<std::string> HeadAndTail(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path, std::ios::binary);
  std::string line;
  for (int k = 0; k < 6 && std::getline(f, line); ++k) lines.push_back(line);
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
  f.clear();
  f.seekg(std::max<std::int64_t>(0, size - 8192));
  std::getline(f, line);  // the rest of a line cut by the seek
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

// A search of 4,790,016 indices (three corners and two edges under all 18
// moves) stays within its budget but for the program's own base: with a
// budget its frontier outgrows half-way, and with one that just keeps
// everything, on one thread and on four. Within those budgets the level
// loop's batches and blocks and the export's passes shrink to fit.
TEST(SearchMemory, ThePeakResidentMemoryStaysWithinTheBudget) {
  if (!kResidentMemoryIsTheProgramsOwn) {
    GTEST_SKIP() << "the sanitizer's shadow memory and red zones are resident beside the program's own";
  }
  SearchSetup setup;
  setup.cells = {1, 2, 3, 9, 10};
  setup.moves = AllMoves();
  const auto vtot = static_cast<std::int64_t>(setup.cells.size());
  // The zone's levels (every run's list shows them, checked below).
  Shape shape;
  shape.R = 4'790'016;
  shape.counts = {1, 15, 177, 1881, 17317, 136345, 791287, 2380443, 1433709, 28836, 5};
  // The frontier at its largest: a level and its children in short form.
  std::int64_t frontier = 0;
  for (std::size_t L = 0; L + 1 < shape.counts.size(); ++L) {
    const auto l = static_cast<std::int64_t>(L);
    frontier = std::max(frontier, shape.counts[L] * (l + vtot) + shape.counts[L + 1] * (l + 1 + vtot));
  }
  const std::int64_t tables = (shape.R / 60 + 1) * 8 + shape.R * 5 + std::min<std::int64_t>(shape.R, 4'000'000) * 54;
  for (const char* threads : {"1", "4"}) {
    const std::int64_t working =
        zq::LevelLoopWorkingBytes(zq::kLoopWorkingMost, static_cast<unsigned>(std::atoi(threads)), 18, shape.R);
    struct Budget {
      const char* name;
      std::int64_t bytes;
      const char* says;  // part of the error line, nullptr: none
    } budgets[] = {
        {"outgrown half-way", tables + frontier / 2,
         "'s records: the search reads its parents back from the search file"},
        {"everything kept, only just", tables + working + frontier + (std::int64_t{1} << 20), nullptr},
    };
    for (const Budget& b : budgets) {
      SCOPED_TRACE(std::string(b.name) + " on " + threads + " threads, " + std::to_string(b.bytes) + " bytes");
      TempDir dir;
      PrepareSearch(dir, setup);
      const MeasuredRun r = RunMeasured(dir, threads, b.bytes);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const Shape found = ShapeOf(HeadAndTail(dir.file(setup.root + "-RrAscii.txt")));
      EXPECT_EQ(found.R, shape.R);
      EXPECT_EQ(found.counts, shape.counts);
      if (b.says == nullptr) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_TRUE(Contains(r.err, b.says)) << r.err;
      }
      EXPECT_LE(r.peak, b.bytes + kProgramBase) << "peak " << r.peak << " bytes, "
                                                 << (r.peak - b.bytes) / 1024 << " KiB past the budget";
    }
  }
}

}  // namespace
