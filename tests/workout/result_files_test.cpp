// The life of the result files around a fault made for real: a file-size
// limit at each phase of a search, a folder in the way, SIGTERM and SIGKILL
// at each phase, two searches of one name root at once. After each, the
// folder holds a complete set (this run's or an earlier one's, byte for byte)
// or no zone record at all, and the solver run on what is left shows the
// Discords of a complete table.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fault_run.h"
#include "io/checksum.h"
#include "search_files.h"

namespace zqtest {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSetEndings = {"-Sr.bim",      "-RrtoSr.bim", "-RrAscii.txt",
                                              "-RrToDis.bim", "-Sums.txt",   "-Ein.bim"};

// The bytes of a folder's result files of `root` (absent files are left out).
using FileSet = std::map<std::string, std::string>;
FileSet SetOf(const TempDir& dir, const std::string& root) {
  FileSet s;
  for (const std::string& e : kSetEndings) {
    const std::string path = dir.file(root + e);
    if (fs::exists(path)) s[e] = ReadFile(path);
  }
  return s;
}
void PutSet(const TempDir& dir, const std::string& root, const FileSet& set) {
  for (const auto& [ending, bytes] : set) WriteFile(dir.file(root + ending), bytes);
}
std::vector<std::string> PartFiles(const TempDir& dir) {
  std::vector<std::string> parts;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) parts.push_back(name);
  }
  return parts;
}
// "" when the two sets hold the same files with the same bytes; else the
// first file that differs (never the bytes: they are large). The state list
// carries the run's times, so it is compared only when `withTimes`.
std::string Difference(const FileSet& a, const FileSet& b, bool withTimes = true) {
  for (const std::string& e : kSetEndings) {
    // The sums file gives the state list's size, which its times may change.
    if (!withTimes && (e == "-RrAscii.txt" || e == "-Sums.txt")) continue;
    const bool inA = a.count(e) != 0, inB = b.count(e) != 0;
    if (inA != inB) return e + (inA ? " only in the first set" : " only in the second set");
    if (inA && a.at(e) != b.at(e)) return e + " differs";
  }
  return {};
}
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The candidate table of a 2x2x2 solver run with the zone record `zone` as
// zone 1, from the scramble "meaxlrla": the rows and the summary.
std::string SolverTable(const TempDir& dir, const std::string& zone) {
  TempDir run;
  CopyDataFiles(run.path());
  for (const std::string& e : {std::string("-Ein.bim"), std::string("-RrToDis.bim"), std::string("-Sums.txt")}) {
    if (fs::exists(dir.file(zone + e))) fs::copy_file(dir.file(zone + e), run.file(zone + e));
  }
  WriteFile(run.file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(run.file("solve.nml"),
            "&NnNml\n  UtIn = 6\n  Ein%NameRoot = 'Solve'\n  Ein%iType = 4\n  Ein%RubSize = 2\n  Ein%Vtot = 8\n"
            "  Ein%VA = 13, 5, 1, 24, 12, 18, 12, 1\n  Ein%Ztot = 1\n  Ein%Z = 1\n  Ein%cZrFilename(1) = '" +
                zone + "-Ein.bim'\n/\n");
  const Finished f = RunToEnd(run.path(), "\n0\n");
  EXPECT_EQ(f.exit_code, 0) << f.out << f.err;
  const std::string& out = f.out;
  const auto from = out.find("Move#  Attitudes:");
  const auto to = out.find("Pre-multiplies:", from);
  EXPECT_NE(from, std::string::npos) << out;
  return from == std::string::npos ? std::string() : out.substr(from, to - from);
}

// After a fault: no unfinished file is left unless the run was killed
// outright, and the zone record and its table are one complete set or gone.
void ExpectNothingMisread(const TempDir& dir, const std::string& root, const std::vector<FileSet>& complete,
                          const std::vector<std::string>& tables, bool killed, const std::string& what) {
  if (!killed) {
    EXPECT_TRUE(PartFiles(dir).empty()) << what;
  }
  const FileSet left = SetOf(dir, root);
  const std::string table = SolverTable(dir, root);
  if (left.count("-Ein.bim") == 0) {
    EXPECT_TRUE(Contains(table, "  -1")) << what << ": no zone record, so no Discord\n" << table;
    return;
  }
  bool matched = false;
  for (std::size_t k = 0; k < complete.size(); ++k) {
    const FileSet& c = complete[k];
    if (left.at("-Ein.bim") != c.at("-Ein.bim")) continue;
    if (matched) continue;  // two complete sets may share a record (not here: their depths differ)
    matched = true;
    ASSERT_EQ(left.count("-RrToDis.bim"), 1u) << what;
    EXPECT_TRUE(left.at("-RrToDis.bim") == c.at("-RrToDis.bim")) << what << ": the record sits beside another table";
    EXPECT_EQ(table, tables[k]) << what;
  }
  EXPECT_TRUE(matched) << what << ": the zone record left is no complete run's";
}

// A 2x2x2 zone of four corners, with the report on the console.
SearchSetup Corners4(int mmax) {
  SearchSetup s;
  s.root = "Z";
  s.rubSize = 2;
  s.cells = {1, 2, 3, 4};
  s.moves = PocketMoves();
  s.mmax = mmax;
  s.utIn = 6;
  return s;
}

FileSet CompleteSet(const SearchSetup& s) {
  TempDir dir;
  PrepareSearch(dir, s);
  const Finished f = RunToEnd(dir.path(), "\n");
  EXPECT_EQ(f.exit_code, 0) << f.out << f.err;
  return SetOf(dir, s.root);
}

struct WriteFault {
  const char* phase;
  int mmax;
  rlim_t limit;              // a file-size limit, or 0
  const char* folderInWay;   // a folder made at this name, or nullptr
  const char* failedFile;    // the file the failure line names
};

const WriteFault kWriteFaults[] = {
    {"the search file", 30, 100000, nullptr, "Z-Sr.bim.part"},
    {"the zone record", 1, 2000, nullptr, "Z-Ein.bim.part"},
    {"the index table", 3, 100000, nullptr, "Z-RrtoSr.bim.part"},
    {"the state list", 30, 0, "Z-RrAscii.txt.part", "Z-RrAscii.txt.part"},
    {"the distance table", 30, 0, "Z-RrToDis.bim.part", "Z-RrToDis.bim.part"},
    // A name in the way at the commit: found before anything moves.
    {"putting the search file in place", 30, 0, "Z-Sr.bim", "Z-Sr.bim"},
    {"putting the table in place", 30, 0, "Z-RrToDis.bim", "Z-RrToDis.bim"},
    {"putting the sums file in place", 30, 0, "Z-Sums.txt", "Z-Sums.txt"},
    {"putting the record in place", 30, 0, "Z-Ein.bim", "Z-Ein.bim"},
};

TEST(ResultFiles, AWriteFailureAtEachPhaseLeavesTheEarlierSetAsItWas) {
  // The earlier set: another cell list under the same name root.
  SearchSetup earlierSetup = Corners4(30);
  earlierSetup.cells = {1, 2, 3, 5};
  const FileSet earlier = CompleteSet(earlierSetup);
  TempDir scratch;
  PutSet(scratch, "Z", earlier);
  const std::string earlierTable = SolverTable(scratch, "Z");
  ASSERT_TRUE(Contains(earlierTable, "   0 ") || Contains(earlierTable, "   1 ")) << earlierTable;

  for (const WriteFault& c : kWriteFaults) {
    TempDir dir;
    PrepareSearch(dir, Corners4(c.mmax));
    // A folder in a result's name takes the place of the earlier file of that name.
    const std::string inWay = c.folderInWay ? c.folderInWay : "";
    const bool atCommit = inWay.size() > 1 && inWay.compare(0, 2, "Z-") == 0 && !inWay.ends_with(".part");
    FileSet before = earlier;
    if (atCommit) before.erase(inWay.substr(1));
    PutSet(dir, "Z", before);
    if (c.folderInWay) fs::create_directory(dir.file(c.folderInWay));

    const Finished f = RunToEnd(dir.path(), "\n", c.limit);
    EXPECT_EQ(f.exit_code, 2) << c.phase << "\n" << f.out << f.err;
    EXPECT_EQ(f.signal, 0) << c.phase << ": a size limit is a write failure, not a kill";
    EXPECT_EQ(CountOf(f.out + f.err, " failed on unit "), atCommit ? 0 : 1) << c.phase << "\n" << f.out;
    if (atCommit) {
      EXPECT_TRUE(Contains(f.err, "zq-rc: putting the result files in place failed: checking " + inWay +
                                      ": a folder has that name, which a result file cannot replace; nothing of the "
                                      "earlier set was moved\n"))
          << c.phase << "\n" << f.err;
    }
    EXPECT_TRUE(Contains(f.out + f.err, c.failedFile)) << c.phase << "\n" << f.out << f.err;
    EXPECT_FALSE(Contains(f.out, "Export Rr(1:Sfound8) & RrToDis completed.")) << c.phase;
    EXPECT_TRUE(Contains(f.err, "zq-rc: removed the unfinished ")) << c.phase << "\n" << f.err;
    EXPECT_TRUE(Contains(f.err, inWay == "Z-Sr.bim" ? "zq-rc: left as an earlier run wrote them: Z-RrtoSr.bim"
                                                    : "zq-rc: left as an earlier run wrote them: Z-Sr.bim"))
        << c.phase << "\n" << f.err;
    if (c.folderInWay) {
      EXPECT_TRUE(fs::is_directory(dir.file(c.folderInWay))) << c.phase;
      fs::remove(dir.file(c.folderInWay));
    }
    EXPECT_TRUE(PartFiles(dir).empty()) << c.phase;
    EXPECT_EQ(Difference(SetOf(dir, "Z"), before), "") << c.phase << ": the earlier files changed";
    if (!atCommit) ExpectNothingMisread(dir, "Z", {earlier}, {earlierTable}, false, c.phase);
  }
}

TEST(ResultFiles, AWriteFailureWithoutAnEarlierSetLeavesNoZoneRecord) {
  TempDir dir;
  PrepareSearch(dir, Corners4(3));
  const Finished f = RunToEnd(dir.path(), "\n", 100000);
  EXPECT_EQ(f.exit_code, 2) << f.out << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: removed the unfinished Z-Sr.bim.part, Z-RrtoSr.bim.part, Z-Ein.bim.part"))
      << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: no result file of this set is left")) << f.err;
  EXPECT_TRUE(SetOf(dir, "Z").empty());
  EXPECT_TRUE(PartFiles(dir).empty());
}

TEST(ResultFiles, ACompleteRunLeavesNoTemporaryOrLockFile) {
  TempDir dir;
  PrepareSearch(dir, Corners4(30));
  const Finished f = RunToEnd(dir.path(), "\n");
  ASSERT_EQ(f.exit_code, 0) << f.out << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(SetOf(dir, "Z").size(), kSetEndings.size());
  EXPECT_TRUE(PartFiles(dir).empty());
  EXPECT_FALSE(fs::exists(dir.file("Z.lock")));
}

TEST(ResultFiles, TheSumsFileListsEveryFileAndChecksTheZonePairAsXxhsumDoes) {
  TempDir dir;
  PrepareSearch(dir, Corners4(30));
  const Finished f = RunToEnd(dir.path(), "\n");
  ASSERT_EQ(f.exit_code, 0) << f.out << f.err;
  const std::vector<std::string> lines = Lines(ReadFile(dir.file("Z-Sums.txt")));
  ASSERT_EQ(lines.size(), 8u) << ReadFile(dir.file("Z-Sums.txt"));
  EXPECT_EQ(lines[0], "# zq-rc: the result files of Z: name and size in bytes, then the zone files' XXH3 checksums");
  // Every other file of the set, in the order they are put in place.
  const char* const listed[] = {"-Sr.bim", "-RrtoSr.bim", "-RrAscii.txt", "-RrToDis.bim", "-Ein.bim"};
  for (std::size_t k = 0; k < 5; ++k) {
    const std::string e = listed[k];
    EXPECT_EQ(lines[1 + k], "# Z" + e + " " + std::to_string(fs::file_size(dir.file("Z" + e)))) << e;
  }
  for (int k = 0; k < 2; ++k) {
    const std::string name = k == 0 ? "Z-RrToDis.bim" : "Z-Ein.bim";
    const std::string bytes = ReadFile(dir.file(name));
    const auto sum = zq::io::Xxh3({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(lines[6 + k], "XXH3 (" + name + ") = " + zq::io::Xxh3Text(sum));
  }
  // A zone checked by hand, in its folder, as the README says.
  if (std::system("command -v xxhsum >/dev/null 2>&1") != 0) GTEST_SKIP() << "xxhsum is not installed";
  const std::string check = "cd '" + dir.path().string() + "' && grep -v '^#' Z-Sums.txt | xxhsum -c - 2>&1";
  std::FILE* p = ::popen(check.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string said;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
  EXPECT_EQ(::pclose(p), 0) << said;
  EXPECT_TRUE(Contains(said, "Z-RrToDis.bim: OK")) << said;
  EXPECT_TRUE(Contains(said, "Z-Ein.bim: OK")) << said;
}

// The whole 2x2x2 takes long enough to be stopped in every phase.
SearchSetup WholePocket(int mmax) {
  SearchSetup s = PocketSearch(mmax);
  s.utIn = 6;
  return s;
}

// What each phase prints first on the console.
const char* const kPhases[] = {
    "MinStepSolver() @L196: commencing loop",
    "Export the -Ein.bim file:",
    "Clear the -RrtoSr.bim file:",
    "Populate the -RrtoSr.bim file:",
    "& Export the -RrToDis.bim file:",
};

class StoppedSearches : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sets_ = new std::vector<FileSet>{CompleteSet(WholePocket(8)), CompleteSet(WholePocket(30))};
    tables_ = new std::vector<std::string>;
    for (const FileSet& s : *sets_) {
      TempDir d;
      PutSet(d, "Pocket", s);
      tables_->push_back(SolverTable(d, "Pocket"));
    }
  }
  static void TearDownTestSuite() {
    delete sets_;
    delete tables_;
  }

  // A search of the whole puzzle over an earlier, shallower set, stopped by
  // `sig` when the phase begins.
  void StopAt(int sig) {
    int stopped = 0;  // runs the signal ended before they were done
    for (const char* phase : kPhases) {
      TempDir dir;
      PrepareSearch(dir, WholePocket(30));
      PutSet(dir, "Pocket", (*sets_)[0]);
      Started run(dir.path(), "\n");
      ASSERT_TRUE(run.WaitFor(phase)) << phase;
      run.Signal(sig);
      const Finished f = run.Wait();
      ASSERT_FALSE(f.timed_out) << phase;
      if (f.exit_code != 0) ++stopped;
      if (sig == SIGTERM && f.exit_code != 0) {
        EXPECT_EQ(f.exit_code, 143) << phase << "\n" << f.err;
        EXPECT_TRUE(Contains(f.err, "zq-rc: interrupted\n")) << phase << "\n" << f.err;
        EXPECT_TRUE(Contains(f.err, "zq-rc: left as an earlier run wrote them: Pocket-Sr.bim")) << phase << f.err;
        EXPECT_EQ(Difference(SetOf(dir, "Pocket"), (*sets_)[0]), "") << phase << ": the earlier files changed";
      }
      ExpectNothingMisread(dir, "Pocket", *sets_, *tables_, sig == SIGKILL, phase);
    }
    // Each phase lasts long enough to be caught (a run may still finish
    // first on a machine much faster than this one).
    EXPECT_GE(stopped, 4);
  }

  static inline std::vector<FileSet>* sets_ = nullptr;
  static inline std::vector<std::string>* tables_ = nullptr;
};

TEST_F(StoppedSearches, SIGTERMAtEachPhase) { StopAt(SIGTERM); }
TEST_F(StoppedSearches, SIGKILLAtEachPhase) { StopAt(SIGKILL); }

TEST(ResultFiles, SIGINTSaysInterruptedAndExits130) {
  TempDir dir;
  PrepareSearch(dir, WholePocket(30));
  Started run(dir.path(), "\n");
  ASSERT_TRUE(run.WaitFor("MinStepSolver() @L196: commencing loop"));
  run.Signal(SIGINT);
  const Finished f = run.Wait();
  EXPECT_EQ(f.exit_code, 130) << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: interrupted\nzq-rc: removed the unfinished Pocket-Sr.bim.part\n")) << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: no result file of this set is left")) << f.err;
  EXPECT_TRUE(PartFiles(dir).empty());
  EXPECT_FALSE(fs::exists(dir.file("Pocket.lock")));
}

TEST(ResultFiles, ASecondSearchOfTheNameRootStopsAtOnceAndTheFirstFinishes) {
  TempDir dir;
  SearchSetup s = WholePocket(30);
  s.utIn = 12;  // the report file belongs to the first run too
  PrepareSearch(dir, s);
  Started first(dir.path(), "\n", 0, "1");
  ASSERT_TRUE(first.WaitFor("Set up Sr as a direct access file"));
  Started second(dir.path(), "\n", 0, "2");
  const Finished f2 = second.Wait(20000);
  const Finished f1 = first.Wait();
  EXPECT_NE(f2.exit_code, 0);
  EXPECT_TRUE(Contains(f2.err, "zq-rc: another run of the name root Pocket holds Pocket.lock")) << f2.err;
  EXPECT_FALSE(Contains(f2.out, "Set up Sr")) << "the second run never reached the search";
  ASSERT_EQ(f1.exit_code, 0) << f1.out << f1.err;
  const FileSet made = SetOf(dir, "Pocket");
  const FileSet complete = CompleteSet(WholePocket(30));
  EXPECT_EQ(Difference(made, complete, false), "");
  const std::string report = ReadFile(dir.file("Pocket-Summary.txt"));
  EXPECT_TRUE(Contains(report, "Export Rr(1:Sfound8) & RrToDis completed.")) << "the report was not cut";
  EXPECT_TRUE(Contains(report, "End:"));
}

TEST(ResultFiles, ASizeLimitGivesTheWriteFailureOnceWithoutAKill) {
  TempDir dir;
  // The index table reaches the limit: its record cache still holds blocks
  // when the run ends, and the end of the run must not report them again.
  SearchSetup s = Corners4(3);
  s.utIn = 12;
  PrepareSearch(dir, s);
  const Finished f = RunToEnd(dir.path(), "\n", 100000);
  EXPECT_EQ(f.signal, 0);
  EXPECT_EQ(f.exit_code, 2) << f.out;
  EXPECT_EQ(CountOf(f.out + f.err, "zq-rc: write failed on unit"), 1) << f.out << f.err;
  EXPECT_TRUE(Contains(f.out + f.err, "File too large")) << f.out << f.err;
}

}  // namespace
}  // namespace zqtest
