// What a run says when something is wrong, and how it ends: every fault named
// once on the error stream ("zq-rc: ..."), the console lines untouched by it,
// and an exit status a script can tell from success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil.h"
#include "workout/search_files.h"

namespace {

namespace fs = std::filesystem;
using zqtest::Contains;
using zqtest::Lines;
using zqtest::RunProgram;
using zqtest::RunResult;
using zqtest::TempDir;
using zqtest::WriteFile;

// The error stream holds exactly this one line, and the console none of the
// program's own diagnostics.
void ExpectOneErrorLine(const RunResult& r, const std::string& line) {
  EXPECT_EQ(r.err, line + "\n") << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_FALSE(Contains(r.out, "zq-rc:")) << r.out;
}

struct ConfigCase {
  const char* what;
  const char* ini;       // ZQ3.ini's text, nullptr for no ZQ3.ini
  const char* nml_name;  // the namelist file written, nullptr for none
  const char* nml;
  const char* console;   // the line the console shows for it
  const char* error;     // the error-stream line, "" for none
  const char* read;      // the namelist file the run read, or looked for
  int exit_code;
};

const char kPause699[] = "Error reading  NnNml @L699. Press enter to continue.";

const ConfigCase kConfigCases[] = {
    {"a name not in the group", "'demo.nml'\n", "demo.nml",
     "&NnNml\n  Ein%cTitle = 'typo'\n  Ein%MCvsi = 1, 5, 9\n/\n", kPause699,
     "zq-rc: demo.nml, line 3, column 3: \"Ein%MCvsi\" is not in the group; the entries before it are kept, "
     "the rest of the file is not read",
     "demo.nml", 3},
    {"a job name with a typo runs no job", "'demo.nml'\n", "demo.nml", "&NnNml Ein%itype_ = 5 /\n", kPause699,
     "zq-rc: demo.nml, line 1, column 8: \"Ein%itype_\" is not in the group; the entries before it are kept, "
     "the rest of the file is not read",
     "demo.nml", 3},
    {"a value that does not fit", "'demo.nml'\n", "demo.nml", "&NnNml\n  UtIn = 0,  Ein%Vtotshow = 300\n/\n",
     kPause699,
     "zq-rc: demo.nml, line 2, column 29: \"300\" does not fit Ein%Vtotshow, a 1-byte integer; the entries "
     "before it are kept, the rest of the file is not read",
     "demo.nml", 3},
    {"a subscript out of range", "'demo.nml'\n", "demo.nml", "&NnNml\n\tEin%V(28) = 1 /\n", kPause699,
     "zq-rc: demo.nml, line 2, column 7: subscript of Ein%V outside 1..27; the entries before it are kept, "
     "the rest of the file is not read",
     "demo.nml", 3},
    {"a group never closed", "'demo.nml'\n", "demo.nml", "&NnNml\n  Ein%cTitle = 'x'\n", kPause699,
     "zq-rc: demo.nml, line 2: end of the input before the end of group &NnNml", "demo.nml", 3},
    {"a missing namelist file ZQ3.ini names", "'pocekt.nml'\n", nullptr, "",
     "ReadYourNml(): Didn`t find `EnvNml` @L704.",
     "zq-rc: ZQ3.ini, line 1, column 1: the namelist file \"pocekt.nml\" it names is not in this folder",
     "pocekt.nml", 3},
    {"the name further into ZQ3.ini", "\n   missing.nml  more\n", nullptr, "",
     "ReadYourNml(): Didn`t find `EnvNml` @L704.",
     "zq-rc: ZQ3.ini, line 2, column 4: the namelist file \"missing.nml\" it names is not in this folder",
     "missing.nml", 3},
    {"an empty ZQ3.ini", "", "ZQ-RC-R3-Scrambler.nml", "&NnNml /\n",
     "Error reading `ZQ3.ini` file. Press enter to continue.",
     "zq-rc: ZQ3.ini holds no name of a namelist file; reading ZQ-RC-R3-Scrambler.nml instead",
     "ZQ-RC-R3-Scrambler.nml", 3},
    {"neither ZQ3.ini nor the fallback", nullptr, nullptr, "", "ReadYourNml(): Didn`t find `EnvNml` @L704.",
     "zq-rc: neither ZQ3.ini nor ZQ-RC-R3-Scrambler.nml, the namelist file read without it, is in this folder",
     "ZQ-RC-R3-Scrambler.nml", 3},
    // Not a fault: a folder without ZQ3.ini is read from the fallback name.
    {"no ZQ3.ini, the fallback read", nullptr, "ZQ-RC-R3-Scrambler.nml", "&NnNml Ein%cTitle = 'fine' /\n",
     "ReadYourNml(): Didn`t find `ZQ3.ini` @L680.", "", "ZQ-RC-R3-Scrambler.nml", 0},
};

TEST(ErrorStream, ConfigurationFaultsAreNamedAndEndTheRunWithStatus3) {
  for (const ConfigCase& c : kConfigCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.ini != nullptr) WriteFile(dir.file("ZQ3.ini"), c.ini);
    if (c.nml_name != nullptr) WriteFile(dir.file(c.nml_name), c.nml);
    const RunResult r = RunProgram(dir.path(), "\n\n\n");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    const std::vector<std::string> con = Lines(r.out);
    EXPECT_NE(std::find(con.begin(), con.end(), c.console), con.end()) << r.out;
    // The run still goes the whole way, without a job.
    EXPECT_NE(std::find(con.begin(), con.end(), "ImportEin done @L769"), con.end()) << r.out;
    if (*c.error == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      // The fault, then what follows from it.
      ExpectOneErrorLine(r, std::string(c.error) + "\nzq-rc: the configuration could not be read whole (namelist file " +
                                c.read + "): no job runs; no result or report file is written");
    }
  }
}

TEST(ErrorStream, AFaultAfterAJobWasChosenRunsNoJobAndReportsOnTheConsole) {
  // The scramble is configured before the typo: the configuration read so far
  // is shown, on the console, and no job runs on it.
  TempDir dir;
  zqtest::CopyDataFiles(dir.path());
  WriteFile(dir.file("ZQ3.ini"), "'demo.nml'\n");
  WriteFile(dir.file("demo.nml"),
            "&NnNml UtIn = 12, Ein%NameRoot = 'Mix', Ein%iType = 1, Ein%RubSize = 2, Ein%Vtot = 8,\n"
            " Ein%V = 1 2 3 4 5 6 7 8, Ein%Mtotvis = 3, Ein%MCvsi = 1, 5, 9 /\n");
  const RunResult r = RunProgram(dir.path(), "\n\n");
  EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
  EXPECT_FALSE(fs::exists(dir.file("Mix-Summary.txt")));
  const std::vector<std::string> con = Lines(r.out);
  for (const char* line : {"Ut         = 12", "cOutFile   = Mix-Summary.txt",
                           "Opening the output text file failed or was disabled.",
                           "  Ut=Us, & the output text will go to the DOS screen.", "   %iType        =   1",
                           "ImportEin done @L769"})
    EXPECT_NE(std::find(con.begin(), con.end(), line), con.end()) << line << "\n" << r.out;
  EXPECT_FALSE(Contains(r.out, "GenScramble")) << r.out;
  ExpectOneErrorLine(r,
                     "zq-rc: demo.nml, line 2, column 44: \"Ein%MCvsi\" is not in the group; the entries before it "
                     "are kept, the rest of the file is not read\n"
                     "zq-rc: the configuration could not be read whole (namelist file demo.nml): no job runs; no "
                     "file of the name root \"Mix\" is written");
}

TEST(ErrorStream, RuntimeFailuresGoToTheErrorStreamOnce) {
  zqtest::SearchSetup setup;
  setup.cells = {1};
  setup.moves = zqtest::AllMoves();
  struct Case {
    const char* what;
    const char* blocked;    // a folder made where the run wants a file
    bool data_files;
    const char* error;      // the error stream's lines
    int exit_code;
  };
  const Case cases[] = {
      // A folder in the way of a result file: the run writes under the
      // unfinished names and, before it moves anything, finds that one
      // cannot be put in place; it says what it removed and that nothing
      // of the set is left (a folder is no result file).
      {"state records", "Zone-Sr.bim", true,
       "zq-rc: putting the result files in place failed: checking Zone-Sr.bim: a folder has that name, which a "
       "result file cannot replace; nothing of the earlier set was moved\n"
       "zq-rc: removed the unfinished Zone-Sr.bim.part, Zone-RrtoSr.bim.part, Zone-RrAscii.txt.part, "
       "Zone-RrToDis.bim.part, Zone-Sums.txt.part, Zone-Ein.bim.part\n"
       "zq-rc: no result file of this set is left",
       2},
      {"distance table", "Zone-RrToDis.bim", true,
       "zq-rc: putting the result files in place failed: checking Zone-RrToDis.bim: a folder has that name, which "
       "a result file cannot replace; nothing of the earlier set was moved\n"
       "zq-rc: removed the unfinished Zone-Sr.bim.part, Zone-RrtoSr.bim.part, Zone-RrAscii.txt.part, "
       "Zone-RrToDis.bim.part, Zone-Sums.txt.part, Zone-Ein.bim.part\n"
       "zq-rc: no result file of this set is left",
       2},
      {"no data files", nullptr, false,
       "zq-rc: Data-Indexer.txt cannot be opened for reading: the file does not exist (the run's folder needs "
       "the four Data-*.txt files of the project's data/ folder)",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    zqtest::PrepareSearch(dir, setup);
    if (!c.data_files)
      for (const char* f : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"})
        fs::remove(dir.file(f));
    if (c.blocked != nullptr) fs::create_directory(dir.file(c.blocked));
    const RunResult r = RunProgram(dir.path(), "\n");
    EXPECT_EQ(r.exit_code, c.exit_code);
    ExpectOneErrorLine(r, c.error);
    EXPECT_FALSE(Contains(r.out, "End:")) << r.out;
  }
}

TEST(ErrorStream, AMissingZoneNamesItsFileAndTheSearchThatMakesIt) {
  TempDir dir;
  zqtest::SearchSetup zone;
  zone.root = "Pocket";
  zone.rubSize = 2;
  zone.cells = {1};
  zone.moves = zqtest::PocketMoves();
  zqtest::PrepareSearch(dir, zone);
  ASSERT_EQ(RunProgram(dir.path(), "\n").exit_code, 0);

  const std::string solver =
      "&NnNml UtIn = 12, Ein%NameRoot = 'Solve', Ein%iType = 4, Ein%RubSize = 2, Ein%Vtot = 8,\n"
      " Ein%V = 1 2 3 4 5 6 7 8, Ein%VA = 8*1, Ein%Ztot = 1, Ein%Z = 1,\n"
      " Ein%cZrFilename(1) = 'Pocket-Ein.bim' /\n";
  WriteFile(dir.file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(dir.file("solve.nml"), solver);
  {
    const RunResult r = RunProgram(dir.path(), "\n0\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;  // both files there: no fault
    EXPECT_EQ(r.err, "");
  }
  fs::rename(dir.file("Pocket-RrToDis.bim"), dir.file("Pocket-RrToDis.bim.away"));
  {
    const RunResult r = RunProgram(dir.path(), "\n\n0\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(Contains(r.out, "Error reading the binary Discord file. Press enter to continue.")) << r.out;
    ExpectOneErrorLine(r,
                       "zq-rc: zone 1: Pocket-Ein.bim names the distance table \"Pocket-RrToDis.bim\", which is "
                       "missing or does not hold its 21 entries; a search (Ein%iType = 5) with Ein%NameRoot = "
                       "'Pocket' and Ein%nZ = 1 makes it and Pocket-RrToDis.bim, which both belong in this folder");
  }
  fs::remove(dir.file("Pocket-Ein.bim"));
  {
    const RunResult r = RunProgram(dir.path(), "\n0\n");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(Contains(r.out, "Did not find: Pocket-Ein.bim")) << r.out;
    ExpectOneErrorLine(r,
                       "zq-rc: zone 1: Pocket-Ein.bim is not in this folder; a search (Ein%iType = 5) with "
                       "Ein%NameRoot = 'Pocket' and Ein%nZ = 1 makes it and Pocket-RrToDis.bim, which both "
                       "belong in this folder");
  }
}

TEST(CommandLine, HelpAndVersionAnswerAndAnythingElseIsRefusedBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* out_part;  // in standard output ("" : nothing there)
    const char* err_part;  // in standard error ("" : nothing there)
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: zq-rc [-h | --help | --version]", ""},
      {{"-h"}, 0, "Usage: zq-rc [-h | --help | --version]", ""},
      {{"--version"}, 0, "zq-rc v1.0 (ZQ-RC-64.exe)\n", ""},
      {{"-v"}, 2, "", "zq-rc: the argument \"-v\" is refused: zq-rc takes -h, --help or --version alone"},
      {{"-h", "now"}, 2, "", "zq-rc: the argument \"now\" is refused"},
      {{"run"}, 2, "", "zq-rc: the argument \"run\" is refused"},
      {{"--help", "now"}, 2, "", "zq-rc: the argument \"now\" is refused"},
      {{""}, 2, "", "zq-rc: the argument \"\" is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    // A folder a run would start in: nothing of it is read, nothing written.
    zqtest::CopyDataFiles(dir.path());
    WriteFile(dir.file("ZQ3.ini"), "'demo.nml'\n");
    WriteFile(dir.file("demo.nml"), "&NnNml UtIn = 12, Ein%NameRoot = 'Demo' /\n");
    const RunResult r = RunProgram(dir.path(), "\n", zqtest::ProgramPath(), 0, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (*c.out_part == '\0') {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(Contains(r.out, c.out_part)) << r.out;
    }
    if (*c.err_part == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(Contains(r.err, c.err_part)) << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    EXPECT_FALSE(Contains(r.out, "Begin:")) << r.out;
    EXPECT_FALSE(fs::exists(dir.file("Demo-Summary.txt")));
  }
}

TEST(CommandLine, HelpSaysWhatAFolderHoldsAndHowThreadsAreSet) {
  TempDir dir;
  const RunResult r = RunProgram(dir.path(), "", zqtest::ProgramPath(), 0, {"--help"});
  ASSERT_EQ(r.exit_code, 0);
  for (const char* part : {"ZQ3.ini", "ZQ-RC-R3-Scrambler.nml", "Data-Emulator.txt", "Ein%iType",
                           "ZQ_THREADS", "unset or 0, every core", "README.md", "Exit status"})
    EXPECT_TRUE(Contains(r.out, part)) << part;
  // Every line fits an 80-column terminal.
  for (const std::string& line : Lines(r.out)) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
