// A run that cannot do what its configuration asks touches no file of its
// name root: a configuration that could not be read whole runs no job, and one
// a job cannot run is refused before anything is opened. Either way an
// earlier complete set stays byte for byte, no lock is taken and the report
// goes to the console. And every way a run ends is said where a script looks,
// under the name of the program that says it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using zqtest::Contains;
using zqtest::Lines;
using zqtest::ReadFile;
using zqtest::RunProgram;
using zqtest::RunResult;
using zqtest::TempDir;
using zqtest::WriteFile;

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text))
    if (l == line) return true;
  return false;
}

// Every file of the folder but the run's two configuration files, with its bytes.
std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name == "ZQ3.ini" || name == "run.nml") continue;
    files[name] = e.is_regular_file() ? ReadFile(e.path().string()) : "(not a file)";
  }
  return files;
}

// The names of the files that differ between two listings.
std::string Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& now) {
  std::string changed;
  for (const auto& [name, bytes] : before) {
    const auto it = now.find(name);
    if (it == now.end()) changed += " removed:" + name;
    else if (it->second != bytes) changed += " changed:" + name;
  }
  for (const auto& [name, bytes] : now)
    if (!before.count(name)) changed += " new:" + name;
  return changed;
}

// A search of three 2x2x2 corners under the root Keep, its report in a file;
// `more` is added before the group's end (a later entry wins over an earlier).
std::string KeepSearch(const std::string& more = "") {
  return "&NnNml UtIn = 12, Ein%NameRoot = 'Keep', Ein%iType = 5, Ein%RubSize = 2, Ein%Vtot = 3,\n"
         "  Ein%V = 1, 2, 3, Ein%Ctot = 9, Ein%C = 1, 2, 5, 6, 9, 10, 13, 15, 17, Ein%Mmax = 30, Ein%nZ = 1" +
         more + " /\n";
}

std::string KeepScramble(const std::string& more) {
  return "&NnNml UtIn = 12, Ein%NameRoot = 'Keep', Ein%iType = 1, Ein%RubSize = 2, Ein%Vtot = 8,\n"
         "  Ein%V = 1, 2, 3, 4, 5, 6, 7, 8, Ein%Mtotvis = 2, Ein%MCvis = 1, 5" +
         more + " /\n";
}

std::string KeepSolver(const std::string& more) {
  return "&NnNml UtIn = 12, Ein%NameRoot = 'Keep', Ein%iType = 4, Ein%RubSize = 2, Ein%Vtot = 8,\n"
         "  Ein%V = 1, 2, 3, 4, 5, 6, 7, 8, Ein%VA = 8*1, Ein%Ztot = 1, Ein%Z = 1,\n"
         "  Ein%cZrFilename(1) = 'Keep-Ein.bim'" +
         more + " /\n";
}

const char kNoJob[] =
    "zq-rc: the configuration could not be read whole (namelist file run.nml): no job runs; no file of the name "
    "root \"Keep\" is written";

struct SlipCase {
  const char* what;
  const char* ini;  // ZQ3.ini's text
  std::string nml;  // run.nml's text
  std::string err;  // the whole error stream
  int exit_code;
};

TEST(UntouchedFiles, ARunThatCannotDoItsJobLeavesTheEarlierSetAsItWas) {
  TempDir dir;
  zqtest::CopyDataFiles(dir.path());
  WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
  WriteFile(dir.file("run.nml"), KeepSearch());
  const RunResult first = RunProgram(dir.path(), "\n");
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  ASSERT_TRUE(fs::exists(dir.file("Keep-Sr.bim")));
  ASSERT_TRUE(fs::exists(dir.file("Keep-Summary.txt")));

  // The name root's lock is held here: a run that tried to take it would stop
  // with another message.
  const int lock = ::open(dir.file("Keep.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  {
    const RunResult held = RunProgram(dir.path(), "\n");
    EXPECT_EQ(held.exit_code, 1);
    EXPECT_TRUE(Contains(held.err, "holds Keep.lock")) << held.err;
  }
  const std::map<std::string, std::string> before = Files(dir);

  const std::string refused = "zq-rc: Configuration refused: ";
  const SlipCase cases[] = {
      {"a typo in the namelist", "'run.nml'\n", KeepSearch(",\n  Ein%Mmxa = 3"),
       "zq-rc: run.nml, line 3, column 3: \"Ein%Mmxa\" is not in the group; the entries before it are kept, the "
       "rest of the file is not read\n" + std::string(kNoJob) + "\n",
       3},
      {"a ZQ3.ini that names nothing", "", "",
       "zq-rc: ZQ3.ini holds no name of a namelist file; reading ZQ-RC-R3-Scrambler.nml instead\n"
       "zq-rc: the configuration could not be read whole (namelist file ZQ-RC-R3-Scrambler.nml): no job runs; no "
       "file of the name root \"Keep\" is written\n",
       3},
      {"move code 0", "'run.nml'\n", KeepSearch(", Ein%C(9) = 0"),
       refused + "Ein%C(9) = 0 is outside 1..18.\n", 1},
      {"move code 19", "'run.nml'\n", KeepSearch(", Ein%C(1) = 19"),
       refused + "Ein%C(1) = 19 is outside 1..18.\n", 1},
      {"a move list padded with zeros", "'run.nml'\n", KeepSearch(", Ein%RubSize = 3, Ein%Ctot = 12"),
       refused + "Ein%C(10) = 0 is outside 1..18.\n", 1},
      {"a search of puzzle size 4", "'run.nml'\n", KeepSearch(", Ein%RubSize = 4"),
       refused + "Ein%RubSize = 4 is outside 2..3.\n", 1},
      {"a search cell listed twice", "'run.nml'\n", KeepSearch(", Ein%V(3) = 1"),
       refused + "Ein%V(3) = 1 repeats Ein%V(1).\n", 1},
      {"a scramble of puzzle size 0", "'run.nml'\n", KeepScramble(", Ein%RubSize = 0"),
       refused + "Ein%RubSize = 0 is outside 2..3.\n", 1},
      {"a scramble cell listed twice", "'run.nml'\n", KeepScramble(", Ein%V(8) = 5"),
       refused + "Ein%V(8) = 5 repeats Ein%V(5).\n", 1},
      {"a solver of puzzle size 4", "'run.nml'\n", KeepSolver(", Ein%RubSize = 4"),
       refused + "Ein%RubSize = 4 is outside 2..3.\n", 1},
      {"a 2x2x2 solver state with corner 8 moved", "'run.nml'\n", KeepSolver(", Ein%VA(8) = 5"),
       refused + "Ein%VA(8) = 5: on the 2x2x2 cell 8 is the reference corner and stays at home (attitude 1).\n", 1},
  };
  for (const SlipCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.file("ZQ3.ini"), c.ini);
    fs::remove(dir.file("run.nml"));
    if (!c.nml.empty()) WriteFile(dir.file("run.nml"), c.nml);
    // The default namelist file, read when ZQ3.ini names none: a search of Keep too.
    fs::remove(dir.file("ZQ-RC-R3-Scrambler.nml"));
    if (*c.ini == '\0') WriteFile(dir.file("ZQ-RC-R3-Scrambler.nml"), KeepSearch());
    const RunResult r = RunProgram(dir.path(), "\n\n\n");
    fs::remove(dir.file("ZQ-RC-R3-Scrambler.nml"));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Changed(before, Files(dir)), "");
    // The configuration is still shown, on the console.
    EXPECT_TRUE(HasLine(r.out, "Ut         = 12")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "Opening the output text file failed or was disabled.")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "   %NameRoot      = Keep")) << r.out;
    EXPECT_FALSE(Contains(r.out, "MinStepSolver")) << "no job starts";
    EXPECT_FALSE(Contains(r.out, "GenScramble"));
    EXPECT_FALSE(Contains(r.out, "SolveScramble"));
    // A refused run ends at the refusal; one that ran no job ends as such runs do.
    EXPECT_EQ(HasLine(r.out, "ImportEin done @L769"), c.exit_code == 3) << r.out;
  }
  ::close(lock);
}

// A stop of a job (its message on the console, the run ended at once) is said
// on the error stream too, in the same words.
TEST(UntouchedFiles, AStopIsSaidOnTheErrorStreamAsOnTheConsole) {
  struct Case {
    const char* what;
    const char* nml;
    const char* stop;  // how the console's stop line begins
  };
  const Case cases[] = {
      {"a search without a name root",
       "&NnNml Ein%iType = 5, Ein%RubSize = 2, Ein%Vtot = 1, Ein%V = 1, Ein%Ctot = 9,"
       " Ein%C = 1, 2, 5, 6, 9, 10, 13, 15, 17 /\n",
       "MinStepSolver: Ein%NameRoot is empty"},
      {"a cell at home in a withheld location",
       "&NnNml Ein%NameRoot = 'Held', Ein%iType = 5, Ein%RubSize = 3, Ein%Vtot = 1, Ein%V = 8, Ein%Ctot = 9,"
       " Ein%C = 1, 2, 5, 6, 9, 10, 13, 15, 17 /\n",
       "MinStepSolver: the solved state indexes to 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    zqtest::CopyDataFiles(dir.path());
    WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
    WriteFile(dir.file("run.nml"), c.nml);
    const RunResult r = RunProgram(dir.path(), "\n");
    EXPECT_EQ(r.exit_code, 1);
    std::string stop;
    for (const std::string& line : Lines(r.out))
      if (line.rfind(c.stop, 0) == 0) stop = line;
    ASSERT_FALSE(stop.empty()) << r.out;
    EXPECT_EQ(r.err, "zq-rc: " + stop + "\n");
    EXPECT_FALSE(Contains(r.out, "End:")) << r.out;
  }
}

// zq-path's diagnostics, those of the shared routines included, carry its own name.
TEST(UntouchedFiles, ZqPathNamesItselfInWhatTheSharedRoutinesSay) {
  struct Case {
    const char* what;
    bool data_files;
    const char* va8;
    const char* line;  // the diagnostic line
  };
  const Case cases[] = {
      {"a data file it cannot read", false, "1",
       "zq-path: Data-Emulator.txt cannot be opened for reading: the file does not exist (the run's folder needs "
       "the four Data-*.txt files of the project's data/ folder)"},
      {"a configuration the solver refuses", true, "5",
       "zq-path: Configuration refused: Ein%VA(8) = 5: on the 2x2x2 cell 8 is the reference corner and stays at "
       "home (attitude 1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.data_files) zqtest::CopyDataFiles(dir.path());
    WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
    WriteFile(dir.file("run.nml"), KeepSolver(std::string(", Ein%VA(8) = ") + c.va8));
    const RunResult r = RunProgram(dir.path(), "", ZQ_PATH_BINARY);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(HasLine(r.err, c.line)) << r.err;
    EXPECT_FALSE(Contains(r.err, "zq-rc:")) << r.err;
  }
}

}  // namespace
