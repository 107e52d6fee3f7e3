// The search under a limit on its address space (RLIMIT_AS, set in the
// child that runs the built program): memory it cannot have ends the run
// with one line naming what and how much, exit status 2, no unfinished file,
// no lock and the earlier complete set untouched; where a smaller way exists
// (fewer threads, the levels read back from the file, the export record by
// record) the run takes it, says so, and leaves the files a run without a
// limit leaves. Never a signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fault_run.h"
#include "search_files.h"

namespace {

using namespace zqtest;

constexpr rlim_t kGiB = rlim_t{1} << 30;

// The result files of the name root, by ending: the bytes, and the state
// list without its clock lines and its final stamp.
std::map<std::string, std::string> Results(const TempDir& dir, const std::string& root) {
  std::map<std::string, std::string> files;
  for (const char* e : {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-Ein.bim"}) {
    if (fs::exists(dir.file(root + e))) files[e] = ReadFile(dir.file(root + e));
  }
  if (fs::exists(dir.file(root + "-RrAscii.txt"))) {
    const std::vector<std::string> lines = Lines(ReadFile(dir.file(root + "-RrAscii.txt")));
    std::string kept;
    bool levels = false;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
      if (lines[k].rfind("nSeq,", 0) == 0) levels = true;
      if (lines[k].rfind("     Allocated:", 0) == 0) levels = false;
      if (lines[k].rfind("Clock", 0) == 0) continue;
      kept += (levels ? lines[k].substr(0, 37) : lines[k]) + "\n";
    }
    files["-RrAscii.txt"] = kept;
  }
  return files;
}

bool Leftovers(const TempDir& dir) {
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() > 5 && (name.ends_with(".part") || name.ends_with(".lock"))) return true;
  }
  return false;
}

// The lines that end a run for want of memory (a smaller way taken is said
// on a line that goes on: "...; it continues on 2 threads").
std::vector<std::string> MemoryLines(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(err)) {
    if (line.find("cannot obtain") != std::string::npos && line.find("; ") == std::string::npos) out.push_back(line);
  }
  return out;
}

class MemoryLimitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kAddressLimitsWork) return;
    // The files a run without a limit leaves (on the thread count the runs
    // below ask for: the files do not depend on it).
    reference_ = new TempDir;
    PrepareSearch(*reference_, PocketSearch(30));
    const ThreadSetting five("5");
    const Finished f = RunToEnd(reference_->path(), "\n");
    ready_ = f.exit_code == 0;
    expected_ = Results(*reference_, "Pocket");
  }
  static void TearDownTestSuite() {
    delete reference_;
    reference_ = nullptr;
  }
  void SetUp() override {
    if (!kAddressLimitsWork) GTEST_SKIP() << kNoAddressLimits;
    ASSERT_TRUE(ready_) << "the search without a limit failed";
  }

  // A folder holding the complete set of an earlier run.
  static void WithEarlierSet(const TempDir& dir) {
    PrepareSearch(dir, PocketSearch(30));
    for (const char* e : {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-Ein.bim", "-RrAscii.txt"}) {
      fs::copy_file(reference_->file(std::string("Pocket") + e), dir.file(std::string("Pocket") + e));
    }
  }
  static std::string EarlierList() { return ReadFile(reference_->file("Pocket-RrAscii.txt")); }

  // A run that ended on its memory: one line naming it, nothing unfinished,
  // the earlier set as it was.
  static void ExpectEndedOnMemory(const TempDir& dir, const Finished& f, const std::string& what) {
    EXPECT_EQ(f.signal, 0) << what << f.err;
    EXPECT_EQ(f.exit_code, 2) << what << f.err;
    const std::vector<std::string> said = MemoryLines(f.err);
    ASSERT_EQ(said.size(), 1u) << what << f.err;
    EXPECT_TRUE(std::regex_match(said[0], std::regex("zq-rc: .* cannot obtain [0-9.]+ (GB|MB|KB|bytes) of memory.*: "
                                                     "Cannot allocate memory"))) << said[0];
    EXPECT_FALSE(Leftovers(dir)) << what;
    EXPECT_EQ(Results(dir, "Pocket"), expected_) << what;
    EXPECT_EQ(ReadFile(dir.file("Pocket-RrAscii.txt")), EarlierList()) << what << ": the earlier list was replaced";
  }

  static inline TempDir* reference_ = nullptr;
  static inline bool ready_ = false;
  static inline std::map<std::string, std::string> expected_;
};

TEST_F(MemoryLimitTest, AVisitedLogThatCannotBeHadEndsTheRunBeforeAFileIsTouched) {
  TempDir dir;
  WithEarlierSet(dir);
  const ThreadSetting five("5");
  const Finished f = RunWithAddressLimit(dir.path(), "\n", 2 * kGiB);
  ExpectEndedOnMemory(dir, f, "at 2 GiB: ");
  EXPECT_EQ(MemoryLines(f.err)[0],
            "zq-rc: the search cannot obtain 4.0 GB of memory for its visited-state log: Cannot allocate memory");
  // The console keeps its own line.
  EXPECT_TRUE(Contains(f.out, "BitLog: cannot obtain the 4000000000 bytes of address space")) << f.out;
}

TEST_F(MemoryLimitTest, TheLevelLoopOnFiveThreadsGoesOnWithFewerAndLeavesTheSameFiles) {
  // 4 GiB leaves the search some 300 MB beside its visited log: less than
  // five threads' buffers and stacks, enough for fewer.
  TempDir dir;
  WithEarlierSet(dir);
  const ThreadSetting five("5");
  const Finished f = RunWithAddressLimit(dir.path(), "\n", 4 * kGiB);
  EXPECT_EQ(f.signal, 0) << f.err;
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: the level loop on 5 threads cannot obtain")) << f.err;
  EXPECT_FALSE(Leftovers(dir));
  EXPECT_EQ(Results(dir, "Pocket"), expected_);
  EXPECT_TRUE(Contains(f.out, "Export Rr(1:Sfound8) & RrToDis completed.")) << f.out;
}

TEST_F(MemoryLimitTest, EveryLimitNearTheLogEndsCleanlyOrLeavesTheSameFiles) {
  // From just too little for the visited log to a few hundred megabytes
  // more: each allocation of the search fails at one of these somewhere
  // (the log, the index tables, the level loop's blocks, its team's buffers
  // and threads, the level store, the export's buffers and lines).
  struct Case {
    rlim_t kib;
    const char* threads;
  };
  int smaller = 0;
  for (const Case c : {Case{3'950'000, "15"}, Case{4'000'000, "2"}, Case{4'300'000, "15"}}) {
    {
      const rlim_t kib = c.kib;
      const char* threads = c.threads;
      const std::string what = std::to_string(kib) + " KiB on " + threads + " threads: ";
      TempDir dir;
      WithEarlierSet(dir);
      const ThreadSetting n(threads);
      const Finished f = RunWithAddressLimit(dir.path(), "\n", kib * 1024);
      ASSERT_EQ(f.signal, 0) << what << f.err;
      ASSERT_FALSE(f.timed_out) << what;
      if (f.exit_code == 2) {
        ExpectEndedOnMemory(dir, f, what);
        continue;
      }
      ASSERT_EQ(f.exit_code, 0) << what << f.err;
      EXPECT_FALSE(Leftovers(dir)) << what;
      EXPECT_EQ(Results(dir, "Pocket"), expected_) << what;
      // A run that gave something up says so.
      smaller += f.err.find("zq-rc: ") != std::string::npos;
    }
  }
  EXPECT_GT(smaller, 0) << "no limit made the search take a smaller way";
}

}  // namespace
