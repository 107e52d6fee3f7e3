// Zone files that cannot serve: the zone gives -1 at every evaluation, the
// pauses say why, and nothing is read outside a table or a record.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "concat/zones.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "solve/atod.h"
#include "solve/zone_files.h"
#include "workout/capture.h"
#include "workout/fault_run.h"

namespace zqtest {
namespace {

using zq::AttVec;
using Discords = zq::Arr<std::int32_t, 0, 9>;
namespace fs = std::filesystem;

// Gives zq::AtoD a good zone 1 beside a zone 2 that is mostly unusable, and checks that the bad
// zone costs only its own answer. LoadWithSecond fills the global Ein and makes the first AtoD
// call, which loads the zone files and whose console text it returns; ExpectZoneTwoGivesNothing
// then evaluates states on what that call left. Zone tables stay loaded between calls, so a test
// that loads in a loop calls ResetAtoD before each load. The last two tests limit the address
// space of a separate process and check how it ends.
class AtoDFaultTest : public WithFreshAtoD {
 protected:
  // Zone 1 is the good Pocket3 zone; zone 2 the one under test.
  std::string LoadWithSecond(const std::string& file, int number = 2) {
    zq::Ein.Ztot = 2;
    zq::Ein.Z[1] = 1;
    zq::Ein.Z[2] = number;
    zq::SetText(zq::Ein.cZrFilename[1], "Pocket3-Ein.bim");
    // Some tests pass 0, 10 or -3 as the number; the guard keeps the helper itself from writing
    // outside the file names 1..9.
    if (number >= 1 && number <= 9) zq::SetText(zq::Ein.cZrFilename[number], file);
    Discords d{};
    // This call is made for its loading and its messages; the distances it computes are dropped.
    const AttVec none{};
    return ConsoleOf([&] { zq::AtoD(20, none, d, 0); });
  }

  // Zone 2 gives -1 for the solved puzzle and a scrambled one; zone 1 still works.
  static void ExpectZoneTwoGivesNothing() {
    // The value is the attitude given to corners 1 and 3: 1 leaves the puzzle solved, so zone 1
    // answers 0, and 2 makes it one turn away, so zone 1 answers 1.
    for (int turned : {1, 2}) {
      AttVec v = Solved(8);
      v[1] = v[3] = turned;  // 2: one X- quarter turn
      Discords d{};
      // 7 is none of the expected answers, so an entry that AtoD leaves unwritten shows up.
      d.fill(7);
      // Evaluating must leave the global record as it was, even with a zone that was turned down.
      const zq::EinRecord before = zq::Ein;
      zq::AtoD(8, v, d, 0);
      EXPECT_EQ(zq::Ein, before);
      EXPECT_EQ(d[2], -1);
      EXPECT_EQ(d[1], turned == 1 ? 0 : 1);
    }
  }

  // Pocket3's record made zone 2's, as a search with Ein%nZ = 2 writes it.
  static zq::EinRecord SecondZoneRecord() {
    zq::EinRecord e = ReadZoneRecord(Dir(), "Pocket3");
    e.nZ = 2;
    return e;
  }

  // A copy of Pocket3's record as zone 2's, changed, under a new name.
  static std::string SpoiledRecord(const std::string& name, void (*spoil)(zq::EinRecord&)) {
    zq::EinRecord e = SecondZoneRecord();
    // A plain function pointer, so the lambdas passed in cannot capture anything.
    spoil(e);
    WriteZoneRecord(Dir().file(name), e);
    return name;
  }
};

TEST_F(AtoDFaultTest, AMissingRecordFileIsNamedAndGivesMinusOne) {
  const std::string shown = LoadWithSecond("NoSuchZone-Ein.bim");
  EXPECT_TRUE(Contains(shown, "Did not find: ")) << shown;
  EXPECT_TRUE(Contains(shown, "NoSuchZone-Ein.bim"));
  ExpectZoneTwoGivesNothing();
}

TEST_F(AtoDFaultTest, ATruncatedRecordPausesAndGivesMinusOne) {
  const std::string whole = ReadFile(Dir().file("Pocket3-Ein.bim"));
  WriteFile(Dir().file("Short-Ein.bim"), whole.substr(0, 1000));
  const std::string shown = LoadWithSecond("Short-Ein.bim");
  EXPECT_TRUE(Contains(shown, "Error reading the file. Press enter to continue.")) << shown;
  // Size 0 means that no table is held for the zone.
  EXPECT_EQ(zq::ZoneTableSize(2), 0);
  ExpectZoneTwoGivesNothing();
}

TEST_F(AtoDFaultTest, ATableThatCannotBeReadWholePausesAndGivesMinusOne) {
  // The table file one byte longer than the record says, one byte shorter, or absent.
  const std::string table = ReadFile(Dir().file("Pocket3-RrToDis.bim"));
  // Too long counts as unreadable just like too short: the file's length has to equal the record's
  // Zonebimsize.
  WriteFile(Dir().file("Long-RrToDis.bim"), table + '\0');
  WriteFile(Dir().file("Cut-RrToDis.bim"), table.substr(0, table.size() - 1));
  for (const char* name : {"Long-RrToDis.bim", "Cut-RrToDis.bim", "Absent-RrToDis.bim"}) {
    zq::ResetAtoD();
    zq::EinRecord e = SecondZoneRecord();
    zq::SetText(e.cRrtoDisBinary, name);
    WriteZoneRecord(Dir().file("Spoiled-Ein.bim"), e);
    const std::string shown = LoadWithSecond("Spoiled-Ein.bim");
    EXPECT_TRUE(Contains(shown, "Error reading the binary Discord file. Press enter to continue.")) << name;
    EXPECT_EQ(zq::ZoneTableSize(2), 0) << name;
    ExpectZoneTwoGivesNothing();
  }
}

TEST_F(AtoDFaultTest, TheTableSizeIsTakenWhole) {
  // A size beyond 32 bits must not be cut to a small one that happens to fit a file.
  const std::string table = ReadFile(Dir().file("Pocket3-RrToDis.bim"));
  zq::ResetAtoD();
  zq::EinRecord e = SecondZoneRecord();
  // With n the true size, the record now says 4294967296 + n, whose low 32 bits are n again. The
  // record still names the real table of n bytes, so a size cut to 32 bits would match it and
  // load.
  e.Zonebimsize += std::int64_t{1} << 32;
  WriteZoneRecord(Dir().file("Wide-Ein.bim"), e);
  const std::string shown = LoadWithSecond("Wide-Ein.bim");
  EXPECT_TRUE(Contains(shown, "Error reading the binary Discord file.")) << shown;
  ExpectZoneTwoGivesNothing();
}

TEST_F(AtoDFaultTest, AnIndexBeyondTheTableGivesMinusOne) {
  // Record and table agree on a size smaller than the zone's index space.
  const std::string table = ReadFile(Dir().file("Pocket3-RrToDis.bim"));
  // One byte per entry, so this table covers the indices 1 to 10.
  WriteFile(Dir().file("Small-RrToDis.bim"), table.substr(0, 10));
  zq::EinRecord e = SecondZoneRecord();
  e.Zonebimsize = 10;
  // The distances among those ten entries: a table holds as many as its record says.
  e.ZoneFound = 0;
  for (int k = 0; k < 10; ++k) e.ZoneFound += table[static_cast<std::size_t>(k)] >= 0 ? 1 : 0;
  zq::SetText(e.cRrtoDisBinary, "Small-RrToDis.bim");
  WriteZoneRecord(Dir().file("Small-Ein.bim"), e);
  LoadWithSecond("Small-Ein.bim");
  // The short table has to be accepted first; otherwise the -1 below would come from a zone turned
  // down at loading and not from the index.
  ASSERT_EQ(zq::ZoneTableSize(2), 10);
  Discords d{};
  const AttVec solved = Solved(8);
  zq::AtoD(8, solved, d, 0);
  EXPECT_EQ(d[2], 0) << "the solved state has index 1";
  for (const zq::SrRecord& s : ZoneStates(Dir(), "Pocket3")) {
    // H8 is the state's index and Mused its distance. The first state past index 10 serves: zone 2
    // has no entry for it, while zone 1, with the whole table, still gives Mused.
    if (s.H8 <= 10) continue;
    AttVec v = Solved(8);
    for (int j = 1; j <= 3; ++j) v[j] = s.VA[j];
    zq::AtoD(8, v, d, 0);
    EXPECT_EQ(d[2], -1) << "index " << s.H8;
    EXPECT_EQ(d[1], s.Mused);
    break;
  }
}

TEST_F(AtoDFaultTest, CellListsTheIndexerCannotTakeAreRejected) {
  struct Case { const char* name; void (*spoil)(zq::EinRecord&); };
  // Each row changes one field to a value out of range: 21 and 0 cells where 1 to 20 are possible,
  // and homes 25 and 0 where homes run from 1 to 20.
  const Case cases[] = {
      {"MoreCells-Ein.bim", [](zq::EinRecord& e) { e.Vtot = 21; }},
      {"NoCells-Ein.bim", [](zq::EinRecord& e) { e.Vtot = 0; }},
      {"FarHome-Ein.bim", [](zq::EinRecord& e) { e.V[2] = 25; }},
      {"NoHome-Ein.bim", [](zq::EinRecord& e) { e.V[3] = 0; }},
  };
  for (const Case& c : cases) {
    zq::ResetAtoD();
    LoadWithSecond(SpoiledRecord(c.name, c.spoil));
    ExpectZoneTwoGivesNothing();
  }
}

TEST_F(AtoDFaultTest, ZoneEntriesOutsideOneToNineNameNoZone) {
  // 0 and 10 are the nearest values on either side of 1..9, and -3 stands for the negative ones.
  for (int number : {0, 10, -3}) {
    zq::ResetAtoD();
    LoadWithSecond("Pocket3-Ein.bim", number);
    Discords d{};
    d.fill(7);
    const AttVec solved = Solved(8);
    zq::AtoD(8, solved, d, 0);
    EXPECT_EQ(d[1], 0) << number;
    EXPECT_EQ(d[2], -1) << "the entries up to Ztot start at -1";
    for (int z = 3; z <= 9; ++z) EXPECT_EQ(d[z], 7) << "entries above Ztot keep what the caller passed";
  }
}

TEST_F(AtoDFaultTest, OtherCellCountsStayInsideTheirArrays) {
  LoadWithSecond("Edges-Ein.bim");
  // With unit 0, cell counts other than 8 and 20 pass without a stop. All four fit in eight bits,
  // so the cast keeps their values. With unit 6, the count 12 ends the run below.
  for (int cells : {12, 0, 100, -5}) {
    Discords d{};
    const AttVec solved = Solved(20);
    zq::AtoD(static_cast<std::int8_t>(cells), solved, d, 0);
    EXPECT_EQ(d[0], d[1]) << cells;
  }
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        Discords d{};
        const AttVec solved = Solved(20);
        zq::AtoD(12, solved, d, 6);
      },
      testing::ExitedWithCode(1), "VtotL not 8 or 20    @L585");
}

TEST_F(AtoDFaultTest, TheTraceShowsTheLookupOfEachZone) {
  LoadWithSecond("Edges-Ein.bim");
  Discords d{};
  AttVec v = Solved(20);
  v[1] = v[3] = 2;  // one X- quarter turn on zone 1's corners
  const std::string shown = ConsoleOf([&] { zq::AtoD(20, v, d, 6); });
  EXPECT_TRUE(Contains(shown, "Subroutine AtoD():  ZQ6-RC-Solve @L577"));
  // Attitudes print as letters, 1 as a and 2 as b, so the turned corners 1 and 3 give "bab" at the
  // start.
  EXPECT_TRUE(Contains(shown, "babaaaaaaaaaaaaaaaaa :incoming Attitudes (i.e.Votes)"));
  EXPECT_TRUE(Contains(shown, ">>>> Processing Discord mask# 1 >>>> @L594"));
  EXPECT_TRUE(Contains(shown, ">>>> Processing Discord mask# 2 >>>> @L594"));
  EXPECT_TRUE(Contains(shown, "Dis = " + std::string(11, ' ') + "1"));
  // Only corners were turned, so the edge zone's distance stays 0 beside zone 1's 1.
  EXPECT_TRUE(Contains(shown, "AtoD argument iDiscord(0:3) =   0  1  0")) << shown;
  EXPECT_TRUE(Contains(shown, ">>>> Discord mask computations done >>>>  @L696"));
}

}  // namespace
}  // namespace zqtest

namespace zqtest {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro; Clang is asked through __has_feature. That test
// sits in an #if of its own because a preprocessor without __has_feature could not parse it.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST_F(AtoDFaultTest, ATableTooLargeForMemoryStopsTheRunWithItsMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator does not honour an address-space limit";
  // A sparse table file of 64 GiB that matches its record: only the memory is missing.
  const std::int64_t size = std::int64_t{1} << 36;
  {
    std::FILE* f = std::fopen(Dir().file("Huge-RrToDis.bim").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Seeking to the last offset and writing one byte gives the file its full length of
    // 68719476736 bytes, the 68.7 GB of the message, while the gap before it takes no disk space
    // where sparse files are supported. The offset needs a 64-bit long.
    ASSERT_EQ(std::fseek(f, static_cast<long>(size - 1), SEEK_SET), 0);
    std::fputc(0, f);
    std::fclose(f);
  }
  zq::EinRecord e = SecondZoneRecord();
  e.Zonebimsize = size;
  zq::SetText(e.cRrtoDisBinary, "Huge-RrToDis.bim");
  WriteZoneRecord(Dir().file("Huge-Ein.bim"), e);
  // Runs in the child process of EXPECT_EXIT, so neither the limit nor the changes to Ein reach
  // this process.
  auto load = [] {
    ConsoleToStderr();
    // 2 GiB, far below the 64 GiB the table needs but enough for the program to start loading it.
    const rlimit limit{rlim_t{1} << 31, rlim_t{1} << 31};
    setrlimit(RLIMIT_AS, &limit);
    zq::Ein.Ztot = 1;
    // The only zone in use has number 2, and the message names that number, not its position in
    // the list.
    zq::Ein.Z[1] = 2;
    zq::SetText(zq::Ein.cZrFilename[2], "Huge-Ein.bim");
    Discords d{};
    const AttVec none{};
    zq::AtoD(20, none, d, 0);
  };
  // The text is a regular expression, hence the escaped dots. Exit status 2 sets this end apart
  // from the status 1 of the wrong cell count above.
  EXPECT_EXIT(load(), testing::ExitedWithCode(2),
              "  \\.\\.\\.Allocation failed\\. iAlloc =.*Halt: ZQ6-RS-Solve @L538\n"
              "zq-rc: the solver cannot obtain 68\\.7 GB of memory for zone 2's distance table Huge-RrToDis\\.bim: "
              "Cannot allocate memory");
  std::remove(Dir().file("Huge-RrToDis.bim").c_str());
}

// The same with the built program: a solver whose report is a file (so it
// holds the name root's lock) under a limit of 2 GiB.
TEST_F(AtoDFaultTest, ATableTooLargeForMemoryEndsTheSolverRunWithOneLineAndExitStatus2) {
  if (!kAddressLimitsWork) GTEST_SKIP() << kNoAddressLimits;
  TempDir run;
  CopyDataFiles(run.path());
  const std::int64_t size = std::int64_t{1} << 36;
  {
    std::FILE* f = std::fopen(run.file("Huge-RrToDis.bim").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, static_cast<long>(size - 1), SEEK_SET), 0);
    std::fputc(0, f);
    std::fclose(f);
  }
  // Zone 1 this time, so the record keeps its own nZ and the message below says zone 1.
  zq::EinRecord e = ReadZoneRecord(Dir(), "Pocket3");
  e.Zonebimsize = size;
  zq::SetText(e.cRrtoDisBinary, "Huge-RrToDis.bim");
  WriteZoneRecord(run.file("Huge-Ein.bim"), e);
  // The ini file names the namelist file, which in turn names the zone record; all of them lie in
  // the run's own directory.
  WriteFile(run.file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(run.file("solve.nml"),
            "&NnNml\n  UtIn = 12\n  Ein%NameRoot = 'Solve'\n  Ein%iType = 4\n  Ein%RubSize = 2\n  Ein%Vtot = 8\n"
            "  Ein%V = 1, 2, 3, 4, 5, 6, 7, 8\n  Ein%VA = 1, 1, 1, 1, 1, 1, 1, 1\n  Ein%Ztot = 1\n  Ein%Z = 1\n"
            "  Ein%cZrFilename(1) = 'Huge-Ein.bim'\n/\n");
  const Finished f = RunWithAddressLimit(run.path(), "\n0\n", rlim_t{1} << 31);
  // No signal means that the program ended by its own exit and was not aborted or killed for want
  // of memory.
  EXPECT_EQ(f.signal, 0) << f.err;
  EXPECT_EQ(f.exit_code, 2) << f.out << f.err;
  EXPECT_TRUE(Contains(f.out, "  ...Allocation failed. iAlloc =")) << f.out;
  EXPECT_TRUE(Contains(f.out, "Halt: ZQ6-RS-Solve @L538")) << f.out;
  int said = 0;
  // Counts the lines that mention memory, so a second report of the same failure makes the test
  // fail.
  for (const std::string& line : Lines(f.err)) said += Contains(line, "memory");
  EXPECT_EQ(said, 1) << f.err;
  EXPECT_TRUE(Contains(f.err, "zq-rc: the solver cannot obtain 68.7 GB of memory for zone 1's distance table "
                              "Huge-RrToDis.bim: Cannot allocate memory\n"))
      << f.err;
  // The lock has to be released on this early exit too, not only at the end of a complete run.
  EXPECT_FALSE(fs::exists(run.file("Solve.lock")));
  std::remove(run.file("Huge-RrToDis.bim").c_str());
}

}  // namespace
}  // namespace zqtest
