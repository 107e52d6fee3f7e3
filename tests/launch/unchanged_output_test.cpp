// Runs without faults keep their console and report lines byte for byte: the
// lines the program adds for faults go to the error stream and the exit
// status, never into these. Each run's standard output (and report file) is
// compared with a stored copy in which only what changes from run to run is
// masked: the time stamps and the seconds and rates.
//
// To store new copies (after a deliberate change of a console or report line):
//   ZQ_GOLDEN_WRITE=1 build/zq_tests_launch --gtest_filter='UnchangedOutput.*'
// ZQ_GOLDEN_PROGRAM names another program to run instead of the built one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using zqtest::ReadFile;
using zqtest::RunProgram;
using zqtest::TempDir;
using zqtest::WriteFile;

// The stamps keep their 22 columns; a real (seconds, a rate) and the blanks
// before it become " <real>", as their width follows their value.
std::string Mask(const std::string& text) {
  static const std::regex stamp(R"(\d{4}\.\d\d\.\d\d\.\d{4}\.\d\d\.\d{3})");
  static const std::regex real(R"( *\d+\.\d{3})");
  const std::string stamps = std::regex_replace(text, stamp, "YYYY.MM.DD.hhmm.ss.mmm");
  return std::regex_replace(stamps, real, " <real>");
}

fs::path GoldenDir() { return fs::path(zqtest::SourceDir()) / "tests" / "launch" / "golden"; }

std::string Program() {
  const char* other = std::getenv("ZQ_GOLDEN_PROGRAM");
  return other != nullptr && *other != '\0' ? other : zqtest::ProgramPath();
}

// Compares (or, with ZQ_GOLDEN_WRITE set, stores) one masked output.
void ExpectStored(const std::string& name, const std::string& text) {
  const fs::path path = GoldenDir() / name;
  if (std::getenv("ZQ_GOLDEN_WRITE") != nullptr) {
    fs::create_directories(GoldenDir());
    WriteFile(path.string(), Mask(text));
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path;
  const std::string want = ReadFile(path.string());
  const std::string got = Mask(text);
  if (got == want) return;
  // Name the first line that differs, for a readable failure.
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t line_start = want.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  ADD_FAILURE() << name << " differs from byte " << at << ":\n  stored: " << want.substr(from, 120)
                << "\n  now:    " << got.substr(from, 120);
}

std::string Search(const std::string& root, const std::string& report) {
  return "&NnNml\n" + report + "  Ein%NameRoot = '" + root +
         "'\n  Ein%cTitle = 'one corner'\n  Ein%iType = 5\n  Ein%RubSize = 2\n  Ein%Vtot = 1\n"
         "  Ein%V = 1\n  Ein%Ctot = 9\n  Ein%C = 1 2 5 6 9 10 13 15 17\n  Ein%Mmax = 30\n  Ein%nZ = 1\n/\n";
}

std::string Scramble(const std::string& report) {
  return "&NnNml\n" + report +
         "  Ein%NameRoot = 'Mix'\n  Ein%cTitle = 'three moves'\n  Ein%iType = 1\n  Ein%RubSize = 2\n"
         "  Ein%Vtot = 8\n  Ein%V = 1 2 3 4 5 6 7 8\n  Ein%Mtotvis = 3\n  Ein%MCvis = 2, 5, 17\n/\n";
}

std::string Solver(const std::string& report) {
  return "&NnNml\n" + report +
         "  Ein%NameRoot = 'Solve'\n  Ein%cTitle = 'solver'\n  Ein%iType = 4\n  Ein%RubSize = 2\n"
         "  Ein%Vtot = 8\n  Ein%V = 1 2 3 4 5 6 7 8\n  Ein%VA = 13, 5, 1, 24, 12, 18, 12, 1\n"
         "  Ein%Mtotvis = 2\n  Ein%MCvis = 2, 5\n  Ein%Ztot = 1\n  Ein%Z = 1\n"
         "  Ein%cZrFilename(1) = 'One-Ein.bim'\n/\n";
}

struct GoldenRun {
  const char* name;
  std::string nml;
  const char* input;
  const char* report;  // the report file to compare too, or nullptr
  const char* err = "";  // what it says on the error stream
};

TEST(UnchangedOutput, RunsWithoutFaultsShowWhatTheyAlwaysShowed) {
  TempDir dir;
  zqtest::CopyDataFiles(dir.path());
  const GoldenRun runs[] = {
      // The solver's zone comes from the first search.
      {"search-console", Search("One", ""), "\n", nullptr},
      {"search-report", Search("Rep", "  UtIn = 12\n"), "\n", "Rep-Summary.txt"},
      {"scramble-report", Scramble("  UtIn = 12\n"), "\n", "Mix-Summary.txt"},
      {"scramble-console", Scramble(""), "\n", nullptr},
      {"solver-console", Solver(""), "\n-2\n19\n0\n", nullptr},
      // The "+" side move is passed over, saying so on the error stream only.
      {"solver-report", Solver("  UtIn = 12\n"), "\n-2\n3\n19\n-5\n0\n", "Solve-Summary.txt",
       "zq-rc: console input: move 3 turns a \"+\" side, which the 2x2x2 does not have; its moves are X- 1 2 13, "
       "Y- 5 6 15, Z- 9 10 17 and their negatives: the prompt asks again\n"},
  };
  for (const GoldenRun& run : runs) {
    SCOPED_TRACE(run.name);
    WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
    WriteFile(dir.file("run.nml"), run.nml);
    const zqtest::RunResult r = RunProgram(dir.path(), run.input, Program());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, run.err);
    ExpectStored(std::string(run.name) + ".out", r.out);
    if (run.report != nullptr) ExpectStored(std::string(run.name) + ".report", ReadFile(dir.file(run.report)));
  }
}

}  // namespace
