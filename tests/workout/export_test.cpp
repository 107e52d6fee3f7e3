// The export steps alone, run in this process on the "-Sr.bim" of a real
// search: the in-memory tables and the record-by-record path leave the same
// bytes, and the state list stops at its line limit while the distance table
// stays complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/print_sr.h"
#include "io/io.h"
#include "search_files.h"
#include "symbols/symbols.h"
#include "workout/export.h"
#include "workout/search_run.h"
#include "workout/search_state.h"

namespace {

using namespace zqtest;
namespace fs = std::filesystem;

// Lines of the state list that hold times and stamps, which differ per run.
bool IsTimeLine(const std::string& line, std::size_t index, std::size_t total) {
  return line.rfind("Clock", 0) == 0 || index + 1 == total;
}

// Runs the export in a child process (it ends with files, not values) in
// `folder`, which holds the search file, as the search leaves its state.
int ExportInChild(const fs::path& folder, const zq::EinRecord& ein, const std::vector<zq::SrRecord>& records,
                  std::int64_t budget, std::int64_t listLimit) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDWR);
    dup2(none, 0);
    dup2(none, 1);
    if (chdir(folder.c_str()) != 0) _exit(127);
    zq::Ein = ein;
    // The search's record as the level loop leaves it.
    zq::SearchRecord run;
    run.found = static_cast<std::int64_t>(records.size());
    run.indexSpace = ein.Zonebimsize;
    run.lastLevel = ein.Mtot;
    for (int p = 0; p <= ein.Mtot; ++p) run.levels[p] = {p, 0, -1, 0};
    for (const zq::SrRecord& r : records) {
      zq::LevelRow& row = run.levels[r.Mused];
      if (row.count++ == 0) row.n1st = r.nS8;
      row.nLast = r.nS8;
    }
    run.copies.RubSize = ein.RubSize;
    run.copies.Vtot = ein.Vtot;
    run.copies.V = ein.V;
    run.budget = budget;
    zq::SetExportListLimit(listLimit);
    zq::ExportResults(6, run);
    zq::io::FlushAll();
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ExportPaths : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    SearchSetup s;
    s.root = "Zone";
    s.rubSize = 3;
    s.cells = {1, 2, 9};
    s.moves = AllMoves();
    PrepareSearch(*dir_, s);
    run_ = RunProgram(dir_->path(), "\n");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string File(const std::string& suffix) { return dir_->file("Zone" + suffix); }

  // Exports again into a fresh folder and returns it.
  std::unique_ptr<TempDir> ExportAgain(std::int64_t budget, std::int64_t listLimit) {
    auto out = std::make_unique<TempDir>();
    fs::copy_file(File("-Sr.bim"), out->file("Zone-Sr.bim"));
    const zq::EinRecord ein = ReadEinFile(File("-Ein.bim"));
    const std::vector<zq::SrRecord> records = ReadSrFile(File("-Sr.bim"));
    EXPECT_EQ(ExportInChild(out->path(), ein, records, budget, listLimit), 0);
    return out;
  }

  static TempDir* dir_;
  static RunResult run_;
};
TempDir* ExportPaths::dir_ = nullptr;
RunResult ExportPaths::run_;

TEST_F(ExportPaths, InMemoryTablesAndRecordByRecordGiveTheSameFiles) {
  ASSERT_EQ(run_.exit_code, 0) << run_.out;
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{1} << 40}) {
    const auto out = ExportAgain(budget, 4'000'000);
    for (const char* name : {"-RrtoSr.bim", "-RrToDis.bim", "-Ein.bim"}) {
      EXPECT_EQ(ReadFile(out->file(std::string("Zone") + name)), ReadFile(File(name))) << name << " budget " << budget;
    }
    const std::vector<std::string> again = Lines(ReadFile(out->file("Zone-RrAscii.txt")));
    const std::vector<std::string> first = Lines(ReadFile(File("-RrAscii.txt")));
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t k = 0; k < first.size(); ++k) {
      if (IsTimeLine(first[k], k, first.size())) continue;
      if (first[k].rfind("  ", 0) == 0 && k > 3 + 12096) continue;  // level rows hold times
      ASSERT_EQ(again[k], first[k]) << "line " << k + 1 << " budget " << budget;
    }
  }
}

TEST_F(ExportPaths, TheStateListStopsAtItsLimitAndTheDistanceTableDoesNot) {
  ASSERT_EQ(run_.exit_code, 0) << run_.out;
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{1} << 40}) {
    const auto out = ExportAgain(budget, 100);
    const std::vector<std::string> cut = Lines(ReadFile(out->file("Zone-RrAscii.txt")));
    const std::vector<std::string> full = Lines(ReadFile(File("-RrAscii.txt")));
    ASSERT_GT(cut.size(), 104u);
    // The head, then the 100 states with the lowest indices, then the tail.
    for (std::size_t k = 0; k < 3 + 100; ++k) ASSERT_EQ(cut[k], full[k]) << "line " << k + 1;
    EXPECT_EQ(cut[103], "");
    EXPECT_EQ(cut[104].substr(0, 5), "nSeq,");
    EXPECT_EQ(ReadFile(out->file("Zone-RrToDis.bim")), ReadFile(File("-RrToDis.bim")));
  }
}

}  // namespace

namespace {

// The state list's lines are laid without the layout walk; they must be the
// lines the walk writes for the same layout.
TEST(StateListLine, TheSameAsTheLayoutWrites) {
  struct Case {
    std::int64_t k, r;
    int moves;
  } cases[] = {{1, 1, 0}, {4, 3674007, 11}, {12345678901, 99999999999, 1}, {2147483647, 2147483647, 21},
               {7, 8, 22}, {7, 8, 23}, {7, 8, 29}, {7, 8, 30}, {123456789012, 5, 2}};
  const char letters[13] = "abcdefghijkl";
  for (const Case& c : cases) {
    std::string moves;
    for (int q = 0; q < c.moves; ++q) moves += zq::CSYMBOL(1 + q % 18);
    const std::string expected =
        zq::io::Format("(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))",
                       {c.k, zq::io::Item::Text(letters, 12), c.r, c.moves, zq::io::Item::Chars(moves)}) +
        "\n";
    std::string line;
    zq::AppendStateListLine(line, c.k, letters, c.r, c.moves, moves.data());
    EXPECT_EQ(line, expected) << c.k << " " << c.r << " " << c.moves;
  }
}

}  // namespace
