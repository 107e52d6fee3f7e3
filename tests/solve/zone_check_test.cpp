// A zone is trusted only after its record and table are checked at load: a
// zone that disagrees with the run or with itself is named once on the error
// stream and gives -1 for the whole run, and the dialogue's puzzle, rows and
// moves stay as the run's configuration says.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "concat/zones.h"
#include "config/ein.h"
#include "solve/atod.h"
#include "solve/zone_check.h"
#include "solve/zone_files.h"
#include "workout/capture.h"
#include "workout/fault_run.h"

namespace zqtest {
namespace {

using zq::AttVec;
using Discords = zq::Arr<std::int32_t, 0, 9>;
namespace fs = std::filesystem;

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The fixture resets the program's state before each test but not the folder, which the whole
// suite shares. A test that needs a spoiled zone therefore writes it under a name of its own (Bad,
// Wide) and leaves the genuine files alone.
class ZoneCheckTest : public WithFreshAtoD {};

struct RecordCase {
  const char* name;
  const char* root;      // the genuine record it starts from
  int runSize;           // the run's puzzle size
  // Works on the copy in memory, so the record on disk stays genuine for the next case.
  void (*spoil)(zq::EinRecord&);
  const char* why;       // a part of the reason given
};

// Some expected texts depend on the zone they start from: Pocket3 has cells 1, 2, 3, so V(3) = 1
// repeats V(1), and 5671 is one more than its Zonebimsize of 5670. Changing that search means
// changing these texts.
const RecordCase kRecordCases[] = {
    {"a 2x2x2 zone in a 3x3x3 run", "Pocket3", 3, [](zq::EinRecord&) {}, "its puzzle size is 2, the run's is 3"},
    {"a 3x3x3 zone in a 2x2x2 run", "Edges", 2, [](zq::EinRecord&) {}, "its puzzle size is 3, the run's is 2"},
    {"no puzzle size", "Pocket3", 2, [](zq::EinRecord& e) { e.RubSize = 7; }, "its puzzle size is 7, neither 2 nor 3"},
    {"too many cells", "Edges", 3, [](zq::EinRecord& e) { e.Vtot = 21; }, "Vtot = 21 is outside 1..20"},
    {"no cells", "Edges", 3, [](zq::EinRecord& e) { e.Vtot = 0; }, "Vtot = 0 is outside 1..20"},
    {"a cell twice", "Pocket3", 2, [](zq::EinRecord& e) { e.V[3] = 1; }, "V(3) = 1 repeats an earlier cell's home"},
    {"a centre as home", "Edges", 3, [](zq::EinRecord& e) { e.V[2] = 21; }, "V(2) = 21 is not a corner or edge home"},
    {"an edge on the 2x2x2", "Pocket3", 2, [](zq::EinRecord& e) { e.V[3] = 9; }, "V(3) = 9 is a home the indexer withholds"},
    {"a withheld home for nine moves", "Edges", 3,
     [](zq::EinRecord& e) {
       // Both fields must change, because Edges was searched with all 18 moves and the expected
       // reason ties home 16 to a move count of 9.
       e.Ctot = 9;
       e.V[2] = 16;
     },
     "V(2) = 16 is a home the indexer withholds with 9 moves"},
    {"twenty cells: an index past 64 bits", "Edges", 3,
     [](zq::EinRecord& e) {
       // Twenty distinct homes within 1..20 pass the range and repeat rules, which leaves the size
       // of the index as the reason. Eight corners and twelve edges can be arranged in 8! * 3^8 *
       // 12! * 2^12 ways, about 5.2e20, while 2^64 is about 1.8e19.
       e.Vtot = 20;
       for (int n = 1; n <= 20; ++n) e.V[n] = n;
     },
     "its 20 cells have more states than a 64-bit index can number"},
    {"a move count past 18", "Edges", 3, [](zq::EinRecord& e) { e.Ctot = 19; }, "Ctot = 19 is outside 0..18"},
    {"no table size", "Pocket3", 2, [](zq::EinRecord& e) { e.Zonebimsize = 0; }, "its Zonebimsize = 0 names no table"},
    {"more found than indices", "Pocket3", 2, [](zq::EinRecord& e) { e.ZoneFound = e.Zonebimsize + 1; },
     "its ZoneFound = 5671 is outside 1..5670"},
    {"a depth no byte holds", "Pocket3", 2, [](zq::EinRecord& e) { e.Mtot = 128; }, "Mtot = 128 is outside 0..127"},
};

TEST_F(ZoneCheckTest, RecordsThatDisagreeAreRefusedSayingWhy) {
  // The untouched records must pass first; otherwise a check that refused everything would satisfy
  // the loop below.
  for (const char* root : {"Pocket3", "Edges", "Corners", "Masked", "Shallow"}) {
    const zq::EinRecord e = ReadZoneRecord(Dir(), root);
    std::string why;
    EXPECT_TRUE(zq::CheckZoneRecord(e, e.RubSize, why)) << root << ": " << why;
  }
  for (const RecordCase& c : kRecordCases) {
    zq::EinRecord e = ReadZoneRecord(Dir(), c.root);
    c.spoil(e);
    std::string why;
    EXPECT_FALSE(zq::CheckZoneRecord(e, c.runSize, why)) << c.name;
    // The result alone could come from a different rule, so the reason is compared as well.
    EXPECT_TRUE(Contains(why, c.why)) << c.name << ": " << why;
  }
}

struct TableCase {
  const char* name;
  void (*spoil)(std::string& table, const zq::EinRecord& e);
  const char* why;
};

// The first index at which the table holds `value`.
std::size_t FirstOf(const std::string& t, int value) {
  // The cast turns -1 into the byte 0xFF, which is how an unreached state is stored in the text
  // read from the file.
  const std::size_t at = t.find(static_cast<char>(value));
  // ASSERT_NE needs a function returning void, so this records the failure and goes on; the 0
  // returned below keeps the caller's index inside a non-empty table.
  EXPECT_NE(at, std::string::npos) << "the table holds no " << value;
  return at == std::string::npos ? 0 : at;
}

// The first three cases put a value out of range. The next two stay in range and only shift the
// number of distances by one, down or up, so the comparison with ZoneFound has to catch them.
const TableCase kTableCases[] = {
    {"a distance past the deepest level",
     [](std::string& t, const zq::EinRecord& e) { t[FirstOf(t, 1)] = static_cast<char>(e.Mtot + 1); }, "outside -1.."},
    {"a byte that is no distance", [](std::string& t, const zq::EinRecord&) { t[FirstOf(t, 2)] = static_cast<char>(-128); },
     "holds -128, outside -1.."},
    {"an unwritten byte", [](std::string& t, const zq::EinRecord&) { t[FirstOf(t, -1)] = static_cast<char>(-2); },
     "holds -2"},
    {"a found state lost", [](std::string& t, const zq::EinRecord&) { t[FirstOf(t, 1)] = static_cast<char>(-1); },
     "distances, the record's ZoneFound says"},
    {"a state never found given a distance",
     [](std::string& t, const zq::EinRecord&) { t[FirstOf(t, -1)] = static_cast<char>(0); },
     "distances, the record's ZoneFound says"},
    {"a table cut short", [](std::string& t, const zq::EinRecord&) { t.pop_back(); }, "entries, the record"},
};

TEST_F(ZoneCheckTest, TablesThatDisagreeWithTheirRecordAreRefused) {
  const zq::EinRecord e = ReadZoneRecord(Dir(), "Shallow");  // has unreached states (-1)
  const std::string good = ReadFile(Dir().file("Shallow-RrToDis.bim"));
  std::string why;
  // Every case below starts from this table, so if it were refused already, their refusals would
  // prove nothing.
  ASSERT_TRUE(zq::CheckZoneTable(e, reinterpret_cast<const std::int8_t*>(good.data()),
                                 static_cast<std::int64_t>(good.size()), why))
      << why;
  for (const TableCase& c : kTableCases) {
    std::string t = good;
    c.spoil(t, e);
    // Without this, a reason left from the previous case could satisfy the comparison below.
    why.clear();
    EXPECT_FALSE(zq::CheckZoneTable(e, reinterpret_cast<const std::int8_t*>(t.data()),
                                    static_cast<std::int64_t>(t.size()), why))
        << c.name;
    EXPECT_TRUE(Contains(why, c.why)) << c.name << ": " << why;
  }
}

// A table of many blocks (the check counts blocks of 65,536 entries at a
// time): the first bad entry is named by its number wherever it lies, and a
// lost distance is counted over the whole table.
TEST_F(ZoneCheckTest, TheFirstBadEntryOfALargeTableIsNamed) {
  // Only Mtot, Zonebimsize and ZoneFound are filled in; the table check is expected to manage with
  // these.
  zq::EinRecord e{};
  e.Mtot = 11;
  e.Zonebimsize = 300'001;
  std::vector<std::int8_t> good(static_cast<std::size_t>(e.Zonebimsize), -1);
  // Every third entry gets a distance. As k is a multiple of 3, k % 12 is 0, 3, 6 or 9, all within
  // 0..11, and k = 0, 3, ..., 300000 makes ZoneFound 100001.
  for (std::size_t k = 0; k < good.size(); k += 3) {
    good[k] = static_cast<std::int8_t>(k % 12);
    ++e.ZoneFound;
  }
  struct Case {
    // Places count from 0 but the messages count from 1, so place 65535 is reported as entry
    // 65536.
    std::vector<std::pair<std::size_t, int>> spoil;  // (place, value)
    std::string why;
  };
  // Places 65535 and 65536 lie on either side of the first block boundary, and 300000 is the last
  // entry. Place 131074 is no multiple of 3, so its -1 becomes an extra distance (100002); 299997
  // is one, so a distance is lost (100000).
  const Case cases[] = {
      {{}, ""},
      {{{200'000, 12}, {250'000, -5}}, "entry 200001 holds 12, outside -1..11"},
      {{{300'000, -2}}, "entry 300001 holds -2, outside -1..11"},
      {{{65'535, 127}, {65'536, 12}}, "entry 65536 holds 127, outside -1..11"},
      {{{131'074, 0}}, "the table holds 100002 distances, the record's ZoneFound says 100001"},
      {{{299'997, -1}}, "the table holds 100000 distances, the record's ZoneFound says 100001"},
  };
  for (const Case& c : cases) {
    std::vector<std::int8_t> t = good;
    for (const auto& [at, value] : c.spoil) t[at] = static_cast<std::int8_t>(value);
    std::string why;
    // An empty expected text stands for a table that must be accepted, and the next line then
    // requires that no reason was written.
    EXPECT_EQ(zq::CheckZoneTable(e, t.data(), e.Zonebimsize, why), c.why.empty()) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

// Loads zone 1 (the good Pocket3) and zone 2 from `file`, in a 2x2x2 run;
// returns what the error stream said.
std::string LoadInPocketRun(const std::string& file) {
  zq::Work.RubSize = 2;
  zq::Ein.Ztot = 2;
  zq::Ein.Z[1] = 1;
  zq::Ein.Z[2] = 2;
  zq::SetText(zq::Ein.cZrFilename[1], "Pocket3-Ein.bim");
  zq::SetText(zq::Ein.cZrFilename[2], file);
  Discords d{};
  const AttVec none{};
  testing::internal::CaptureStderr();
  // This lookup is made for the loading it triggers, and its Discords are dropped. The loaded
  // zones stay until the fixture resets them, so the callers can look up again.
  ConsoleOf([&] { zq::AtoD(8, none, d, 0); });
  return testing::internal::GetCapturedStderr();
}

TEST_F(ZoneCheckTest, ASpoiledTableGivesMinusOneForTheRunWithOneMessage) {
  std::string table = ReadFile(Dir().file("Pocket3-RrToDis.bim"));
  table[FirstOf(table, 4)] = 100;  // shown as a Discord of 100 before
  WriteFile(Dir().file("Bad-RrToDis.bim"), table);
  zq::EinRecord e = ReadZoneRecord(Dir(), "Pocket3");
  // The number must match the slot the record is loaded into, or the record would be refused for
  // that before its table mattered.
  e.nZ = 2;
  zq::SetText(e.cRrtoDisBinary, "Bad-RrToDis.bim");
  WriteZoneRecord(Dir().file("Bad-Ein.bim"), e);

  const std::string said = LoadInPocketRun("Bad-Ein.bim");
  // Zone 1 is genuine and must add no message of its own.
  EXPECT_EQ(Count(said, "zq-rc: "), 1) << said;
  EXPECT_TRUE(Contains(said, "zq-rc: zone 2: Bad-Ein.bim is not used: its table Bad-RrToDis.bim is refused (entry ")) << said;
  EXPECT_TRUE(Contains(said, " holds 100, outside -1..")) << said;
  EXPECT_EQ(zq::ZoneTableSize(2), 0);
  Discords d{};
  zq::AtoD(8, Solved(8), d, 0);
  // The solved state is at distance 0 in the good zone, so the -1 below can only mean that zone 2
  // is out of use.
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], -1) << "the solved state too: the zone gives nothing";
}

TEST_F(ZoneCheckTest, ARecordOfTheOtherPuzzleIsDroppedWhole) {
  // Edges was searched as zone 2, so its number fits the slot and only the puzzle size disagrees.
  const std::string said = LoadInPocketRun("Edges-Ein.bim");
  EXPECT_TRUE(Contains(said, "zq-rc: zone 2: Edges-Ein.bim is not used: its puzzle size is 3, the run's is 2"))
      << said;
  EXPECT_EQ(zq::EinW[2], zq::EinRecord{}) << "no cells, so the order computation passes it over";
  EXPECT_EQ(zq::ZoneTableSize(2), 0);
  Discords d{};
  zq::AtoD(8, Solved(8), d, 0);
  EXPECT_EQ(d[2], -1);
  EXPECT_EQ(zq::Work.RubSize, 2) << "the run's puzzle size stays";
}

// The solver as a user runs it, over the shared zone files, with one zone.
Finished Solver(int rubSize, const std::string& zoneFile, const std::string& input) {
  const int cells = rubSize == 2 ? 8 : 20;
  // The repeat form, such as 8*1, sets each cell to 1, the same solved state that Solved builds.
  std::string nml = "&NnNml\n  UtIn = 6\n  Ein%NameRoot = 'Solve'\n  Ein%iType = 4\n  Ein%RubSize = " +
                    std::to_string(rubSize) + "\n  Ein%Vtot = " + std::to_string(cells) + "\n  Ein%VA = " +
                    std::to_string(cells) + "*1\n  Ein%Ztot = 1\n  Ein%Z = 1\n  Ein%cZrFilename(1) = '" + zoneFile +
                    "'\n/\n";
  // Both files are overwritten by each call in the current folder, so calls must follow one
  // another.
  WriteFile("ZQ3.ini", "'solve.nml'\n");
  WriteFile("solve.nml", nml);
  return RunToEnd(fs::current_path(), input);
}

TEST_F(ZoneCheckTest, TheDialogueKeepsItsPuzzleWhateverTheZone) {
  // A 20-cell zone record: every lookup would stop at the overflow pause.
  zq::EinRecord wide = ReadZoneRecord(Dir(), "Edges");
  // Solver lists its one zone as number 1, so the record has to carry that number.
  wide.nZ = 1;
  wide.Vtot = 20;
  for (int n = 1; n <= 20; ++n) wide.V[n] = n;
  WriteZoneRecord(Dir().file("Wide-Ein.bim"), wide);

  struct Case {
    const char* name;
    int rubSize;
    const char* zone;
    int rows;
  };
  for (const Case c : {Case{"a 2x2x2 zone in a 3x3x3 dialogue", 3, "Pocket3-Ein.bim", 37},
                       Case{"a 3x3x3 zone in a 2x2x2 dialogue", 2, "Edges-Ein.bim", 19},
                       Case{"a zone of twenty cells", 3, "Wide-Ein.bim", 37}}) {
    // Move 5, then the solved check, then the end.
    const Finished f = Solver(c.rubSize, c.zone, "\n5\n19\n0\n");
    EXPECT_EQ(f.exit_code, 3) << c.name << ": a zone left out is incomplete input\n" << f.out << f.err;
    EXPECT_FALSE(f.timed_out) << c.name;
    // Two tables are printed, yet the zone may be reported only once.
    EXPECT_EQ(Count(f.err, "is not used: "), 1) << c.name << "\n" << f.err;
    EXPECT_FALSE(Contains(f.out, "Computed order exceeded")) << c.name;
    EXPECT_FALSE(Contains(f.out, "Integer(8) overflowed")) << c.name;
    // Two tables (before and after the move), each with its rows.
    const std::vector<std::string> lines = Lines(f.out);
    // The pattern wants a signed move before the 20 attitudes, so the current state's row, which
    // starts with two plain zeros, does not match.
    const std::regex row("^ *-?[0-9]+ [-+][0-9A-N] [a-x.]{20} ");
    int rows = 0;
    for (const std::string& line : lines) rows += std::regex_search(line, row) ? 1 : 0;
    // Hence one less than c.rows for each table: 2 * 36 = 72 rows for the 3x3x3 and 2 * 18 = 36
    // for the 2x2x2, whatever size the zone has.
    EXPECT_EQ(rows, 2 * (c.rows - 1)) << c.name << "\n" << f.out;
    EXPECT_TRUE(Contains(f.out, "Moves:( 1:1)  =   +5,")) << c.name << ": the typed move was applied";
  }
}

}  // namespace
}  // namespace zqtest
