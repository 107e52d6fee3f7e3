// A zone's files are bound together: the solver, as a user runs it, refuses a
// record or table that disagrees with the sums file its search wrote (an
// entry changed in place, a table of another run of the name root, a record
// and table read while a search of the root puts its set in place), a record
// of another zone, and a FIFO where a zone file belongs, without waiting on
// it; a zone that comes without its sums file is still used, with one note.
// Each case checks what the solver says, its exit status, the Discord it
// shows, and that the zone's files are left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solve/zone_files.h"
#include "workout/fault_run.h"
#include "workout/search_files.h"

namespace zqtest {
namespace {

namespace fs = std::filesystem;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two searches of one name root, "Race", over corners 1..3 of the 2x2x2 listed
// in two orders: their tables have the same size and the same number of
// distances, so that only the checksums tell them apart.
class ZoneSums : public WithZoneFiles {
 protected:
  static void SetUpTestSuite() {
    WithZoneFiles::SetUpTestSuite();
    runs_ = new std::map<std::string, std::string>;
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {2, 1, 3}};
    for (std::size_t k = 0; k < orders.size(); ++k) {
      TempDir dir;
      SearchSetup s;
      s.root = "Race";
      s.rubSize = 2;
      s.cells = orders[k];
      s.moves = PocketMoves();
      PrepareSearch(dir, s);
      const RunResult r = RunProgram(dir.path(), "\n");
      if (r.exit_code != 0) ADD_FAILURE() << r.out << r.err;
      const std::string tag = k == 0 ? "A" : "B";
      for (const char* e : {"-Ein.bim", "-RrToDis.bim", "-Sums.txt", "-Sr.bim"})
        (*runs_)[tag + e] = ReadFile(dir.file(std::string("Race") + e));
    }
  }
  static void TearDownTestSuite() {
    delete runs_;
    WithZoneFiles::TearDownTestSuite();
  }
  static const std::string& Run(const std::string& file) { return runs_->at(file); }

  static std::map<std::string, std::string>* runs_;
};
std::map<std::string, std::string>* ZoneSums::runs_ = nullptr;

// The solver in `dir`, with the zones given as (zone number, record file).
// The data files are copied unless the folder has them.
Finished Solver(const TempDir& dir, int rubSize, const std::vector<int>& va,
                const std::vector<std::pair<int, std::string>>& zones) {
  if (!fs::exists(dir.file("Data-Emulator.txt"))) CopyDataFiles(dir.path());
  std::string nml = "&NnNml\n  UtIn = 6\n  Ein%NameRoot = 'Solve'\n  Ein%iType = 4\n  Ein%RubSize = " +
                    std::to_string(rubSize) + "\n  Ein%Vtot = " + std::to_string(va.size()) + "\n  Ein%VA =";
  for (int a : va) nml += " " + std::to_string(a);
  nml += "\n  Ein%Ztot = " + std::to_string(zones.size()) + "\n  Ein%Z =";
  for (const auto& [z, file] : zones) nml += " " + std::to_string(z);
  nml += "\n";
  for (const auto& [z, file] : zones) nml += "  Ein%cZrFilename(" + std::to_string(z) + ") = '" + file + "'\n";
  WriteFile(dir.file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(dir.file("solve.nml"), nml + "/\n");
  return RunToEnd(dir.path(), "\n0\n", 0, 30000);
}

// The Discord of zone column `column` (from 0) in the first candidate table's
// row of the current state ("  0  0 <attitudes> ...").
int CurrentDiscord(const std::string& out, int column = 0) {
  const std::regex row(R"(^  0  0 [a-x.]{20}((?: +-?[0-9]+)+))");
  for (const std::string& line : Lines(out)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    std::istringstream values(m[1].str());
    int v = -99;
    for (int k = 0; k <= column; ++k) values >> v;
    return v;
  }
  return -99;
}

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> files;  // the zone files of the folder: name -> run A/B's file
  const char* said;                          // part of the one error-stream line; "" for none
};

TEST_F(ZoneSums, ARecordOrTableThatDisagreesWithTheSumsIsRefusedNamingIt) {
  // One entry changed inside its range: the solved state's 0 (entry 1)
  // becomes the deepest level, which the solved puzzle would show.
  const std::vector<int> state(8, 1);
  std::string changed = Run("A-RrToDis.bim");
  const zq::EinRecord a = ReadEinFile(Dir().file("Pocket3-Ein.bim"));
  ASSERT_GT(a.Mtot, 3);
  ASSERT_EQ(changed[0], 0);
  changed[0] = static_cast<char>(a.Mtot);
  ASSERT_NE(Run("A-RrToDis.bim"), Run("B-RrToDis.bim"));

  const std::string since = " (the file was changed, comes from another search, or a search replaced it while it was read)";
  const FolderCase cases[] = {
      {"a table entry changed in place", {{"Race-Ein.bim", "A-Ein.bim"}, {"Race-RrToDis.bim", "changed"}, {"Race-Sums.txt", "A-Sums.txt"}},
       "zone 1: Race-Ein.bim is not used: the XXH3 checksum of Race-RrToDis.bim is "},
      // Also what a reader sees that took the record and the sums before a
      // search of the root put its set in place, and the table after.
      {"the table of another search of the root, with another cell order",
       {{"Race-Ein.bim", "A-Ein.bim"}, {"Race-RrToDis.bim", "B-RrToDis.bim"}, {"Race-Sums.txt", "A-Sums.txt"}},
       "zone 1: Race-Ein.bim is not used: the XXH3 checksum of Race-RrToDis.bim is "},
      // A reader that took the record before the commit, the sums and the table after.
      {"a record of the earlier set beside the sums of the new one",
       {{"Race-Ein.bim", "A-Ein.bim"}, {"Race-RrToDis.bim", "B-RrToDis.bim"}, {"Race-Sums.txt", "B-Sums.txt"}},
       "zone 1: Race-Ein.bim is not used: the XXH3 checksum of Race-Ein.bim is "},
      {"a record cut short",
       {{"Race-Ein.bim", "short"}, {"Race-RrToDis.bim", "A-RrToDis.bim"}, {"Race-Sums.txt", "A-Sums.txt"}},
       "zone 1: Race-Ein.bim cannot be read as a zone record"},
      {"a sums file that is not one",
       {{"Race-Ein.bim", "A-Ein.bim"}, {"Race-RrToDis.bim", "A-RrToDis.bim"}, {"Race-Sums.txt", "garbled"}},
       "zone 1: Race-Ein.bim is not used: its sums file Race-Sums.txt cannot be used: line 2 is neither"},
      {"a sums file without the table's line",
       {{"Race-Ein.bim", "A-Ein.bim"}, {"Race-RrToDis.bim", "A-RrToDis.bim"}, {"Race-Sums.txt", "no table line"}},
       "zone 1: Race-Ein.bim is not used: Race-Sums.txt lists no size and XXH3 checksum for Race-RrToDis.bim"},
  };
  std::map<std::string, std::string> made = *runs_;
  made["changed"] = changed;
  made["short"] = Run("A-Ein.bim").substr(0, 2000);
  made["garbled"] = "# Race-Ein.bim 2696\nRace-Ein.bim: OK\n";
  {
    std::string sums = Run("A-Sums.txt");
    const auto at = sums.find("XXH3 (Race-RrToDis.bim)");
    made["no table line"] = sums.erase(at, sums.find('\n', at) + 1 - at);
  }
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, from] : c.files) WriteFile(dir.file(name), made.at(from));
    const Finished f = Solver(dir, 2, state, {{1, "Race-Ein.bim"}});
    EXPECT_FALSE(f.timed_out);
    EXPECT_EQ(f.exit_code, 3) << "a zone left out is incomplete input\n" << f.err;
    EXPECT_EQ(Count(f.err, "zq-rc: "), 1) << f.err;
    EXPECT_TRUE(Contains(f.err, std::string("zq-rc: ") + c.said)) << f.err;
    if (Contains(c.said, "XXH3 checksum of")) {
      EXPECT_TRUE(Contains(f.err, since)) << f.err;
      EXPECT_TRUE(Contains(f.err, ", Race-Sums.txt says ")) << f.err;
    }
    EXPECT_EQ(CurrentDiscord(f.out), -1) << f.out.substr(0, 3000);
    for (const auto& [name, from] : c.files) EXPECT_EQ(ReadFile(dir.file(name)), made.at(from)) << name << " changed";
  }
}

TEST_F(ZoneSums, AZoneWithoutItsSumsFileIsUsedWithOneNote) {
  const std::vector<int> state(8, 1);
  TempDir dir;
  WriteFile(dir.file("Race-Ein.bim"), Run("A-Ein.bim"));
  WriteFile(dir.file("Race-RrToDis.bim"), Run("A-RrToDis.bim"));
  const Finished f = Solver(dir, 2, state, {{1, "Race-Ein.bim"}});
  EXPECT_EQ(f.exit_code, 0) << f.err;
  EXPECT_EQ(f.err, "zq-rc: zone 1: Race-Ein.bim comes without Race-Sums.txt, so its table Race-RrToDis.bim is used "
                   "unverified\n");
  EXPECT_EQ(CurrentDiscord(f.out), 0);
  // With it, the same run says nothing, and its console is the same but for the times.
  WriteFile(dir.file("Race-Sums.txt"), Run("A-Sums.txt"));
  const Finished g = Solver(dir, 2, state, {{1, "Race-Ein.bim"}});
  EXPECT_EQ(g.exit_code, 0) << g.err;
  EXPECT_EQ(g.err, "");
  auto untimed = [](const std::string& out) {
    std::string kept;
    for (const std::string& line : Lines(out))
      if (!Contains(line, "Begin:") && !Contains(line, "End:") && !Contains(line, "Clock")) kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(untimed(g.out), untimed(f.out));
}

TEST_F(ZoneSums, ARecordOfAnotherZoneIsRefusedNamingTheSlotAndTheFile) {
  const std::vector<int> solved(20, 1);
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> zones;
    std::map<std::string, std::string> copies;  // file -> the shared folder's file it copies
    std::vector<const char*> said;              // the error-stream lines, in part
    std::vector<int> discords;                  // the current state's Discord per column
  };
  const Case cases[] = {
      {"zone 3's record under zone 2's name, with zone 2's sums",
       {{2, "Edges-Ein.bim"}},
       {{"Edges-Ein.bim", "Corners-Ein.bim"}, {"Corners-RrToDis.bim", "Corners-RrToDis.bim"}, {"Edges-Sums.txt", "Edges-Sums.txt"}},
       {"zone 2: Edges-Ein.bim is not used: the XXH3 checksum of Edges-Ein.bim is "},
       {-1}},
      {"zone 3's record under zone 2's name, alone",
       {{2, "Edges-Ein.bim"}},
       {{"Edges-Ein.bim", "Corners-Ein.bim"}, {"Corners-RrToDis.bim", "Corners-RrToDis.bim"}},
       {"zone 2: Edges-Ein.bim is not used: it is the record of zone 3 (its Ein%nZ = 3), not of zone 2 (Ein%Z(1) = 2)"},
       {-1}},
      {"one record listed as zones 2 and 3",
       {{2, "Edges-Ein.bim"}, {3, "Edges-Ein.bim"}},
       {{"Edges-Ein.bim", "Edges-Ein.bim"}, {"Edges-RrToDis.bim", "Edges-RrToDis.bim"}, {"Edges-Sums.txt", "Edges-Sums.txt"}},
       {"zone 3: Edges-Ein.bim is not used: it is the record of zone 2 (its Ein%nZ = 2), not of zone 3 (Ein%Z(2) = 3)"},
       {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [to, from] : c.copies) fs::copy_file(Dir().file(from), dir.file(to));
    const Finished f = Solver(dir, 3, solved, c.zones);
    EXPECT_FALSE(f.timed_out);
    EXPECT_EQ(f.exit_code, 3) << f.err;
    EXPECT_EQ(Count(f.err, "zq-rc: "), static_cast<int>(c.said.size())) << f.err;
    for (const char* line : c.said) EXPECT_TRUE(Contains(f.err, std::string("zq-rc: ") + line)) << f.err;
    for (std::size_t k = 0; k < c.discords.size(); ++k)
      EXPECT_EQ(CurrentDiscord(f.out, static_cast<int>(k)), c.discords[k]) << k << "\n" << f.out.substr(0, 4000);
  }
}

TEST_F(ZoneSums, AFifoWhereAZoneOrDataFileBelongsIsRefusedWithoutWaiting) {
  const std::vector<int> state(8, 1);
  struct Case {
    const char* fifo;
    int exit_code;
    const char* said;
  };
  const Case cases[] = {
      {"Race-Ein.bim", 3, "zq-rc: zone 1: Race-Ein.bim cannot be read as a zone record (one record of 2696 bytes): it is "
                          "not a regular file"},
      {"Race-RrToDis.bim", 3, "zq-rc: zone 1: Race-Ein.bim names the distance table \"Race-RrToDis.bim\", which is not a "
                              "regular file"},
      {"Race-Sums.txt", 3, "zq-rc: zone 1: Race-Ein.bim is not used: its sums file Race-Sums.txt cannot be used: it is a "
                           "FIFO, not a regular file"},
      {"Data-Indexer.txt", 1, "zq-rc: Data-Indexer.txt cannot be opened for reading: it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    WriteFile(dir.file("Race-Ein.bim"), Run("A-Ein.bim"));
    WriteFile(dir.file("Race-RrToDis.bim"), Run("A-RrToDis.bim"));
    WriteFile(dir.file("Race-Sums.txt"), Run("A-Sums.txt"));
    CopyDataFiles(dir.path());
    fs::remove(dir.file(c.fifo));
    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0644), 0);
    const Finished f = Solver(dir, 2, state, {{1, "Race-Ein.bim"}});
    EXPECT_FALSE(f.timed_out) << "the run waited on the FIFO";
    EXPECT_EQ(f.exit_code, c.exit_code) << f.err;
    EXPECT_TRUE(Contains(f.err, c.said)) << f.err;
    EXPECT_TRUE(fs::is_fifo(dir.file(c.fifo)));
  }
}

}  // namespace
}  // namespace zqtest
