// Small real searches run with the built program, checked through invariants
// of what they leave on disk rather than by restating the code: distinct
// states, contiguous levels, index tables that agree with the records, move
// lists that replay to their states, and distances that are shortest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "config/config.h"
#include "config/ein.h"
#include "config/print_erec.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "search_files.h"
#include "symbols/symbols.h"

namespace {

using namespace zqtest;

// A finished search and what it left.
struct Search {
  TempDir dir;
  SearchSetup setup;
  RunResult run;
  std::vector<zq::SrRecord> records;
  std::vector<std::int64_t> recordOf;   // "-RrtoSr.bim"
  std::vector<std::int8_t> distanceOf;  // "-RrToDis.bim"
  zq::EinRecord ein{};
  std::string report;
  std::vector<std::string> list;  // "-RrAscii.txt"

  std::string File(const std::string& suffix) const { return dir.file(setup.root + suffix); }
};

std::unique_ptr<Search> RunSearch(const SearchSetup& setup) {
  auto s = std::make_unique<Search>();
  s->setup = setup;
  PrepareSearch(s->dir, setup);
  s->run = RunProgram(s->dir.path(), "\n");
  s->records = ReadSrFile(s->File("-Sr.bim"));
  s->recordOf = ReadRecordTable(s->File("-RrtoSr.bim"));
  s->distanceOf = ReadDistanceTable(s->File("-RrToDis.bim"));
  s->ein = ReadEinFile(s->File("-Ein.bim"));
  s->report = ReadFile(s->File("-Summary.txt"));
  s->list = Lines(ReadFile(s->File("-RrAscii.txt")));
  return s;
}

// The emulator and the indexer in this process, configured as the search
// was (from its own "-Ein.bim"), reading the data files of its folder.
class Model {
 public:
  explicit Model(const Search& s) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(s.dir.path());
    zq::ResetConfiguration();
    zq::Ein = s.ein;
    zq::ImportEin();
    zq::ResetEmulator();
    zq::ResetIndexer();
    solved_.Vtot = static_cast<std::int8_t>(zq::Work.Vtot);
    solved_.VA.fill(-1);
    zq::SetText(solved_.cVAsymb, "");
    for (int i = 1; i <= zq::Work.Vtot; ++i) {
      solved_.VA[i] = 1;
      solved_.cVAsymb[i] = 'a';
    }
  }
  ~Model() { std::filesystem::current_path(previous_); }

  const zq::SrRecord& Solved() const { return solved_; }
  int Moves() const { return zq::Work.Ctot; }
  // The move number (1..Ctot) of an emulator move code.
  int MoveNumber(int code) const {
    for (int i = 1; i <= zq::Work.Ctot; ++i)
      if (zq::Work.C[i] == code) return i;
    return 0;
  }
  zq::SrRecord Apply(const zq::SrRecord& from, int move) const {
    zq::SrRecord to{};
    std::int32_t nCE = 0;
    zq::EmulatorRC(from, static_cast<std::int8_t>(move), to, nCE, 0);
    zq::Indexer(0, to, 0);
    return to;
  }

 private:
  std::filesystem::path previous_;
  zq::SrRecord solved_{};
};

// A number right-aligned in w columns, as an i field shows it.
std::string Right(std::int64_t v, std::size_t w) {
  std::string t = std::to_string(v);
  return t.size() < w ? std::string(w - t.size(), ' ') + t : t;
}

SearchSetup SmallZone() {
  SearchSetup s;
  s.root = "Zone";
  s.rubSize = 3;
  s.cells = {1, 2, 9};  // two corners and an edge of the 3x3x3
  s.moves = AllMoves();
  return s;
}

SearchSetup Pocket(int mmax) { return PocketSearch(mmax); }

// Checks that hold for every search, finished or cut at its level limit.
void ExpectConsistentFiles(const Search& s) {
  ASSERT_EQ(s.run.exit_code, 0) << s.run.out;
  const std::int64_t R = s.ein.Zonebimsize;
  const auto found = static_cast<std::int64_t>(s.records.size());
  ASSERT_GE(found, 1);
  EXPECT_EQ(s.ein.ZoneFound, found);
  ASSERT_EQ(static_cast<std::int64_t>(s.recordOf.size()), R);
  ASSERT_EQ(static_cast<std::int64_t>(s.distanceOf.size()), R);

  // Record 1 is the solved state and carries the cell layout.
  const zq::SrRecord& seed = s.records[0];
  EXPECT_EQ(seed.nS8, 1);
  EXPECT_EQ(seed.H8, 1);
  EXPECT_EQ(seed.Mused, 0);
  EXPECT_EQ(seed.MC[1], 0);
  const int vtot = static_cast<int>(s.setup.cells.size());
  for (int i = 1; i <= vtot; ++i) EXPECT_EQ(seed.MC[i + 1], s.setup.cells[static_cast<std::size_t>(i - 1)]);
  for (int j = vtot + 2; j <= 28; ++j) EXPECT_EQ(seed.MC[j], -1) << j;
  EXPECT_EQ(seed.MC[29], static_cast<int>(s.setup.moves.size()));
  EXPECT_EQ(seed.MC[30], -1);
  EXPECT_EQ(s.recordOf[0], 1);
  EXPECT_EQ(s.distanceOf[0], 0);

  // Every record a distinct state; the tables point back at it; levels
  // never decrease in discovery order.
  std::vector<bool> seen(static_cast<std::size_t>(R), false);
  for (std::int64_t n = 1; n <= found; ++n) {
    const zq::SrRecord& r = s.records[static_cast<std::size_t>(n - 1)];
    ASSERT_EQ(r.nS8, n);
    ASSERT_GE(r.H8, 1);
    ASSERT_LE(r.H8, R);
    const auto k = static_cast<std::size_t>(r.H8 - 1);
    ASSERT_FALSE(seen[k]) << "index " << r.H8 << " recorded twice";
    seen[k] = true;
    EXPECT_EQ(s.recordOf[k], n);
    EXPECT_EQ(s.distanceOf[k], r.Mused);
    if (n > 1) {
      ASSERT_GE(r.Mused, s.records[static_cast<std::size_t>(n - 2)].Mused);
    }
    EXPECT_EQ(r.Vtot, vtot);
  }
  for (std::size_t k = 0; k < seen.size(); ++k) {
    if (!seen[k]) {
      ASSERT_EQ(s.recordOf[k], 0) << k + 1;
      ASSERT_EQ(s.distanceOf[k], -1) << k + 1;
    }
  }

  // The level table of the state list: contiguous levels, each exactly the
  // records of its distance.
  const std::size_t head = FindLine(s.list, "nSeq,      n1st,     nLast,     count               Level    <sec>       Run");
  ASSERT_NE(head, std::string::npos);
  std::int64_t expectFirst = 1;
  for (int p = 0; p <= s.ein.Mtot; ++p) {
    const std::string& row = s.list.at(head + 1 + static_cast<std::size_t>(p));
    const std::int64_t nSeq = std::stoll(row.substr(0, 4));
    const std::int64_t n1st = std::stoll(row.substr(4, 11));
    const std::int64_t nLast = std::stoll(row.substr(15, 11));
    const std::int64_t count = std::stoll(row.substr(26, 11));
    EXPECT_EQ(nSeq, p);
    EXPECT_EQ(n1st, expectFirst) << "level " << p;
    EXPECT_EQ(count, nLast - n1st + 1) << "level " << p;
    for (std::int64_t n = n1st; n <= nLast; ++n) ASSERT_EQ(s.records[static_cast<std::size_t>(n - 1)].Mused, p);
    expectFirst = nLast + 1;
  }
  EXPECT_EQ(expectFirst, found + 1);
  EXPECT_EQ(s.records.back().Mused, s.ein.Mtot);
}

// Each record's moves, replayed from solved, give its attitudes; its move
// list is as long as its level.
void ExpectMoveListsReplay(const Search& s) {
  Model model(s);
  for (const zq::SrRecord& r : s.records) {
    zq::SrRecord state = model.Solved();
    for (int j = 1; j <= r.Mused; ++j) {
      const int move = model.MoveNumber(r.MC[j]);
      ASSERT_GE(move, 1) << "record " << r.nS8 << " move " << j;
      state = model.Apply(state, move);
    }
    for (int i = 1; i <= r.Vtot; ++i) {
      ASSERT_EQ(state.VA[i], r.VA[i]) << "record " << r.nS8 << " cell " << i;
      ASSERT_EQ(state.cVAsymb[i], r.cVAsymb[i]) << "record " << r.nS8 << " cell " << i;
    }
    ASSERT_EQ(zq::Indexer(0, state, 0), r.H8) << "record " << r.nS8;
  }
}

// The order of discovery: the records of a level are the new children of the
// level before, taken parent by parent and move by move; a state reached
// again later (or by a higher move of the same parent) was not stored again.
void ExpectFirstDiscoveryOrder(const Search& s) {
  Model model(s);
  std::vector<bool> seen(static_cast<std::size_t>(s.ein.Zonebimsize), false);
  seen[0] = true;
  std::size_t next = 1;  // the record the next new state must be
  for (std::size_t parent = 0; parent < s.records.size() && next < s.records.size(); ++parent) {
    if (s.records[parent].Mused >= s.ein.Mtot) break;
    for (int move = 1; move <= model.Moves(); ++move) {
      const zq::SrRecord child = model.Apply(s.records[parent], move);
      const auto k = static_cast<std::size_t>(child.H8 - 1);
      if (seen[k]) continue;
      seen[k] = true;
      ASSERT_LT(next, s.records.size());
      ASSERT_EQ(s.records[next].H8, child.H8) << "record " << next + 1;
      ++next;
    }
  }
  EXPECT_EQ(next, s.records.size());
}

class SmallZoneSearch : public testing::Test {
 protected:
  static void SetUpTestSuite() { zone_ = RunSearch(SmallZone()).release(); }
  static void TearDownTestSuite() {
    delete zone_;
    zone_ = nullptr;
  }
  static Search* zone_;
};
Search* SmallZoneSearch::zone_ = nullptr;

TEST_F(SmallZoneSearch, TotalsOfTheIndexSpace) {
  const Search& s = *zone_;
  ASSERT_EQ(s.run.exit_code, 0) << s.run.out;
  // Corner cells: 3 attitudes per free corner location; the edge: 2 per edge.
  EXPECT_EQ(s.ein.Zonebimsize, 24 * 21 * 24);
  // Two corners and one edge can be placed and turned every way.
  EXPECT_EQ(s.ein.ZoneFound, 24 * 21 * 24);
  EXPECT_EQ(s.ein.Einsize, 2696);
  EXPECT_EQ(std::filesystem::file_size(s.File("-Ein.bim")), 2696u);
  EXPECT_EQ(std::filesystem::file_size(s.File("-Sr.bim")), 88u * 12096);
  EXPECT_EQ(zq::Trim(s.ein.cZrFilename[1]), "Zone-RrToDis.bim");
  EXPECT_EQ(s.ein.Vsizez[1], 24);
  EXPECT_EQ(s.ein.Vsizez[2], 21);
  EXPECT_EQ(s.ein.Vsizez[3], 24);
  EXPECT_EQ(s.ein.Vsizez[4], 0);
}

TEST_F(SmallZoneSearch, FilesAgreeWithEachOther) { ExpectConsistentFiles(*zone_); }

TEST_F(SmallZoneSearch, MoveListsReplayToTheirStates) { ExpectMoveListsReplay(*zone_); }

TEST_F(SmallZoneSearch, RecordsAreInFirstDiscoveryOrder) { ExpectFirstDiscoveryOrder(*zone_); }

TEST_F(SmallZoneSearch, EveryDistanceIsOneMoreThanItsNearestNeighbour) {
  const Search& s = *zone_;
  Model model(s);
  for (const zq::SrRecord& r : s.records) {
    int nearest = 1000;
    for (int move = 1; move <= model.Moves(); ++move) {
      const zq::SrRecord n = model.Apply(r, move);
      const int d = s.distanceOf.at(static_cast<std::size_t>(n.H8 - 1));
      // A finished search is closed under the moves.
      ASSERT_GE(d, 0) << "neighbour " << n.H8 << " of record " << r.nS8 << " was never found";
      ASSERT_LE(std::abs(d - r.Mused), 1);
      nearest = std::min(nearest, d);
    }
    if (r.Mused > 0) {
      ASSERT_EQ(nearest, r.Mused - 1) << "record " << r.nS8;
    }
  }
}

TEST_F(SmallZoneSearch, TheStoredEinIsTheOneTheRunPrinted) {
  const Search& s = *zone_;
  zq::EinRecord copy = s.ein;
  const std::string printed = UnitOf(23, [&] { zq::PrintErec(copy, 23, "MinStepSolver @L340: Ein% output", 32); });
  const std::vector<std::string> expected = Lines(printed);
  const std::vector<std::string> report = Lines(s.report);
  const std::size_t at = FindLine(report, expected.at(1));
  ASSERT_NE(at, std::string::npos) << s.report;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(report.at(at - 1 + k), expected[k]) << "line " << k;
  }
}

TEST_F(SmallZoneSearch, TheStateListIsInIndexOrderWithItsHeadAndTail) {
  const Search& s = *zone_;
  const std::vector<std::string>& list = s.list;
  ASSERT_GT(list.size(), 12096u + 3);
  EXPECT_EQ(list[0], "Zone-RrAscii.txt");
  EXPECT_EQ(list[1], "  3  3      1  2  9  RubSize, Vtot, V(1:Vtot)");
  const std::int64_t last = s.records.back().Mused;
  EXPECT_EQ(list[2], Right(12096, 11) + Right(12096, 21) + Right(last, 3) + "  Rtot,Stot,Mtot");
  std::int64_t previous = 0;
  for (std::size_t n = 3; n < 3 + 12096; ++n) {
    const std::string& line = list[n];
    const std::int64_t k = std::stoll(line.substr(0, 11));
    ASSERT_GT(k, previous) << line;
    previous = k;
    const std::int64_t r = std::stoll(line.substr(25, 11));
    const zq::SrRecord& rec = s.records.at(static_cast<std::size_t>(r - 1));
    ASSERT_EQ(rec.H8, k);
    std::string expected = line.substr(0, 11) + " " + std::string(rec.cVAsymb.begin(), 12) + " ";
    ASSERT_EQ(line.substr(0, 25), expected);
    ASSERT_EQ(std::stoi(line.substr(37, 2)), rec.Mused);
    // Then a blank and a character per move (and blanks at most after them).
    const std::size_t moves = 40u + 2u * static_cast<std::size_t>(rec.Mused);
    ASSERT_GE(line.size(), moves) << line;
    for (int j = 1; j <= rec.Mused; ++j) {
      ASSERT_EQ(line.substr(38u + 2u * static_cast<std::size_t>(j), 2), std::string(" ") + zq::CSYMBOL(rec.MC[j])) << line;
    }
    ASSERT_EQ(line.find_first_not_of(' ', moves), std::string::npos) << line;
  }
  EXPECT_EQ(list[3 + 12096], "");
  EXPECT_NE(FindLine(list, "     Allocated:      12096   ...Rr()`s address space size"), std::string::npos);
  EXPECT_NE(FindLine(list, "Export Rr(1:Sfound8) (founds only), in found order, completed."), std::string::npos);
  EXPECT_EQ(list[list.size() - 3].substr(0, 8), "Clock+10");
  EXPECT_EQ(list[list.size() - 2].substr(0, 8), "Clock+00");
  EXPECT_EQ(list.back().size(), 22u);
}

TEST_F(SmallZoneSearch, EveryPhaseShowsOnTheConsoleAndInTheReport) {
  const Search& s = *zone_;
  const std::vector<std::string> con = Lines(s.run.out);
  const std::vector<std::string> rep = Lines(s.report);
  std::size_t at = 0;
  for (const char* line : {"Set up Sr as a direct access file:  Unit=18", "@L312: Novel Results exhausted; drop through.",
                           "90 @L320:: will deallocate BitLog...", "Export the -Ein.bim file:",
                           "The first three Sr() records are:", "The last three Sr() records are:",
                           "Clear the -RrtoSr.bim file:", "Populate the -RrtoSr.bim file:",
                           "& Export the -RrToDis.bim file:", "Export Rr(1:Sfound8) & RrToDis completed.  iP = 12"}) {
    at = FindLine(con, line, at);
    ASSERT_NE(at, std::string::npos) << "console: " << line;
  }
  at = 0;
  for (const char* line : {"                 ***** MinStepSolver() @L196: commencing loop... *****",
                           "BitLog: nSum8     =        12096  clearing...", "        deallocating nArray8.",
                           "Population of -Ein.bim:    completed.", "Initializing Rr-to-Sr.bim:     completed",
                           "Population of Rr-to-Sr.bim:    completed.",
                           "Export Rr(1:Sfound8) & RrToDis completed.  iP = 12"}) {
    at = FindLine(rep, line, at);
    ASSERT_NE(at, std::string::npos) << "report: " << line;
  }
  // The level statistics from level 2 on, with the forecast lines.
  EXPECT_NE(FindLine(con, " nSeq,      n1st,      nLast,      count              Level    <sec>      Run"),
            std::string::npos);
  EXPECT_NE(FindLine(rep, "nSeq,       n1st,      nLast,      count              Level    <sec>     Run"),
            std::string::npos);
  EXPECT_TRUE(Contains(s.run.out, "       if real:        12096"));
  EXPECT_TRUE(Contains(s.report, "nRaccum8  (clear)     =       12096"));
  EXPECT_TRUE(Contains(s.report, "Rr-to-Sr.bim filesize =       96768 bytes"));
  // The first records listed, labelled as the export labels them.
  EXPECT_TRUE(Contains(s.run.out, "\"MinStepSolver @L362: Sr(1):\""));
  EXPECT_TRUE(Contains(s.run.out, "\"MinStepSolver @L373: Sr(          12096):\""));
  EXPECT_TRUE(Contains(s.report, "\"MinStepSolver @L502: Sr(         1):\""));
}

TEST(PocketSearch, TheLevelLimitCutsTheSearchAfterStoringItsLastLevel) {
  const auto s = RunSearch(Pocket(3));
  ExpectConsistentFiles(*s);
  EXPECT_EQ(s->ein.Mtot, 3);
  EXPECT_EQ(s->ein.Zonebimsize, 11022480);
  // 1, 9, 54 and 321 states at distances 0 to 3.
  EXPECT_EQ(s->records.size(), 1u + 9 + 54 + 321);
  EXPECT_TRUE(Contains(s->report, "\n@L253: Exceeded Ein%Mmax. Reporting results...\n"));
  EXPECT_FALSE(Contains(s->run.out, "@L312: Novel Results exhausted"));
  ExpectMoveListsReplay(*s);
  ExpectFirstDiscoveryOrder(*s);
}

TEST(PocketSearch, LevelLimitOneStoresTheChildrenOfTheSeedWithoutStatistics) {
  const auto s = RunSearch(Pocket(1));
  ExpectConsistentFiles(*s);
  EXPECT_EQ(s->ein.Mtot, 1);
  EXPECT_EQ(s->records.size(), 10u);  // the nine moves give nine states
  for (std::size_t n = 1; n < 10; ++n) EXPECT_EQ(s->records[n].MC[1], PocketMoves()[n - 1]);
  EXPECT_FALSE(Contains(s->run.out, "nSeq,      n1st,      nLast"));
}

TEST(PocketSearch, LevelLimitZeroOrBelowKeepsOnlyTheSeed) {
  for (int mmax : {0, -3}) {
    const auto s = RunSearch(Pocket(mmax));
    ExpectConsistentFiles(*s);
    EXPECT_EQ(s->ein.Mtot, 0);
    EXPECT_EQ(s->records.size(), 1u);
    const std::vector<std::string> con = Lines(s->run.out);
    // Only the one record that exists is listed first; the last three start
    // below record 1, fail at the first read and say so; the run goes on.
    const std::size_t first = FindLine(con, "The first three Sr() records are:");
    const std::size_t last = FindLine(con, "The last three Sr() records are:");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(std::count(con.begin() + static_cast<long>(first), con.begin() + static_cast<long>(last),
                         std::string(60, '-')),
              2);
    EXPECT_EQ(con.at(last + 1), "Error ZQ3-RC-Workout@L384: Exporting the last 3 records.");
    EXPECT_TRUE(Contains(s->run.out, "Export Rr(1:Sfound8) & RrToDis completed."));
  }
}

TEST(PocketSearch, AReportOnTheConsoleShowsTheReportBlocksThereToo) {
  SearchSetup setup = Pocket(2);
  setup.utIn = 0;
  const auto s = RunSearch(setup);
  ExpectConsistentFiles(*s);
  const std::string& out = s->run.out;
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  // Printed once for the screen and once for the report, both on the console.
  EXPECT_EQ(count("PrintErec: Ein% inputs:         \"MinStepSolver: Ein% inputs\""), 2u);
  EXPECT_EQ(count("\nExport the -RrtoSr.bim file:\n"), 2u);
  EXPECT_EQ(count("\"MinStepSolver @L502: Sr("), 1u);  // the report's own listing
  EXPECT_TRUE(Contains(out, "\nExport Rr(1:Sfound8) & RrToDis completed.  iP =  6\n"));
  EXPECT_TRUE(Contains(out, "\n                 ***** MinStepSolver() @L196: commencing loop... *****\n"));
}

TEST(SearchDecisions, ALevelLimitAbove30IsCappedAndSaidSo) {
  SearchSetup setup = SmallZone();
  setup.mmax = 45;
  const auto s = RunSearch(setup);
  ExpectConsistentFiles(*s);
  const std::string line =
      "MinStepSolver: Ein%Mmax =         45 is above 30, the most moves a record holds; the search stops at level 30.";
  EXPECT_TRUE(Contains(s->run.out, line + "\n"));
  EXPECT_TRUE(Contains(s->report, line + "\n"));
  EXPECT_EQ(s->ein.Mmax, 45);  // the record keeps what was asked for
}

TEST(SearchDecisions, AnIndexSpaceTheFilesCannotAddressIsRefusedBeforeTheSearch) {
  SearchSetup setup = SmallZone();
  setup.cells = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3^8 8! x 24, above 2^31 - 1
  TempDir dir;
  PrepareSearch(dir, setup);
  const RunResult r = RunProgram(dir.path(), "\n");
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out, "MinStepSolver: an index space of 6348948480 states is outside 1..2147483647")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("Zone-Sr.bim")));
  EXPECT_TRUE(Contains(ReadFile(dir.file("Zone-Summary.txt")), "an index space of 6348948480 states"));
}

TEST(SearchDecisions, ASearchWithoutANameRootWritesNothing) {
  SearchSetup setup = SmallZone();
  setup.root = "";
  setup.utIn = 0;
  TempDir dir;
  PrepareSearch(dir, setup);
  const RunResult r = RunProgram(dir.path(), "\n");
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "MinStepSolver: Ein%NameRoot is empty")) << r.out;
  for (const char* name : {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-RrAscii.txt", "-Ein.bim"}) {
    EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
  }
}

TEST(SearchWriteFailures, AFolderInTheWayOfAResultFileEndsTheRunNamingIt) {
  for (const char* blocked : {"-Sr.bim", "-Ein.bim", "-RrtoSr.bim", "-RrAscii.txt", "-RrToDis.bim"}) {
    TempDir dir;
    PrepareSearch(dir, SmallZone());
    std::filesystem::create_directory(dir.file(std::string("Zone") + blocked));
    const RunResult r = RunProgram(dir.path(), "\n");
    EXPECT_NE(r.exit_code, 0) << blocked << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, std::string("Zone") + blocked)) << r.out;
    EXPECT_FALSE(Contains(r.out, "Export Rr(1:Sfound8) & RrToDis completed.")) << blocked;
  }
}

TEST(SearchWriteFailures, AFolderWithoutWritePermissionEndsTheRunNamingTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop writes for root";
  TempDir dir;
  PrepareSearch(dir, SmallZone());
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const RunResult r = RunProgram(dir.path(), "\n");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Zone-Sr.bim")) << r.out;
}

TEST(SearchWriteFailures, AFullDiskEndsTheRunNamingTheFile) {
  TempDir dir;
  PrepareSearch(dir, SmallZone());
  // "-Sr.bim" needs 12096 x 88 bytes; the limit stops it a fifth of the way.
  const RunResult r = RunProgramWithFileLimit(dir.path(), "\n", 200000);
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Zone-Sr.bim")) << r.out;
  EXPECT_FALSE(Contains(r.out, "Export Rr(1:Sfound8) & RrToDis completed."));
}

TEST(SearchWriteFailures, AFullDiskDuringTheExportEndsTheRunNamingTheFile) {
  TempDir dir;
  SearchSetup setup = Pocket(30);
  setup.mmax = 4;  // 2,232 records, but an index table of 11,022,480 x 8 bytes
  PrepareSearch(dir, setup);
  const RunResult r = RunProgramWithFileLimit(dir.path(), "\n", 1000000);
  EXPECT_NE(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Pocket-RrtoSr.bim")) << r.out;
  EXPECT_FALSE(Contains(r.out, "Export Rr(1:Sfound8) & RrToDis completed."));
}

}  // namespace
