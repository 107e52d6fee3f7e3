// The scripts a newcomer runs first, run as they would run them: answers piped
// into run-example reach the solver, a solver folder made from a move list
// works, and a move the 2x2x2 does not have is refused before anything is made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using zqtest::ReadFile;
using zqtest::TempDir;
using zqtest::WriteFile;

struct ScriptResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs scripts/<script> with `args` (already quoted for the shell) and `input`
// piped in, with the built program and the run folders under `runs`.
ScriptResult RunScript(const TempDir& runs, const std::string& script, const std::string& args,
                       const std::string& input) {
  const std::string in = runs.file(".in"), out = runs.file(".out"), err = runs.file(".err");
  WriteFile(in, input);
  const std::string command = "cat '" + in + "' | ZQ_PROGRAM='" + zqtest::ProgramPath() + "' ZQ_RUNS='" +
                              runs.path().string() + "' '" + zqtest::SourceDir() + "/scripts/" + script + "' " +
                              args + " >'" + out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  ScriptResult r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pocket search behind the solver is made once for the suite.
class Scripts : public testing::Test {
 protected:
  static void SetUpTestSuite() { runs_ = new TempDir; }
  static void TearDownTestSuite() {
    delete runs_;
    runs_ = nullptr;
  }
  static const TempDir& Runs() { return *runs_; }

 private:
  static inline TempDir* runs_ = nullptr;
};

TEST_F(Scripts, PipedAnswersReachTheSolverAfterTheStartPause) {
  // The answers of the README's session: five moves down to 0, then the check.
  const ScriptResult r =
      RunScript(Runs(), "run-example", "pocket-solve", "-2\n-5\n-9\n-1\n-15\n19\n0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  EXPECT_TRUE(Has(r.out, "cVAin = aaaaaaaa............   Solved:")) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  EXPECT_TRUE(Has(r.out, "End:  ZQ-RC-64.exe"));
  // Afterwards: the folder and its result files.
  const fs::path folder = Runs().path() / "run-pocket-solve";
  EXPECT_TRUE(Has(r.out, "Run folder: " + folder.string())) << r.out;
  EXPECT_TRUE(Has(r.out, "  PocketSolve-Summary.txt")) << r.out;
  EXPECT_EQ(ReadFile((folder / ".gitignore").string()).substr(0, 2), "# ");
  // The answers reached the report as the moves taken.
  const std::string report = ReadFile((folder / "PocketSolve-Summary.txt").string());
  EXPECT_TRUE(Has(report, "Previous move [-18:18] = -2")) << report.substr(0, 2000);
  EXPECT_TRUE(Has(report, "Previous move [-18:18] =-15")) << report.substr(0, 2000);
}

TEST_F(Scripts, AScrambleSaysWhereItsResultIs) {
  const ScriptResult r = RunScript(Runs(), "run-example", "pocket-scramble", "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Scramble result, as PocketScramble-Summary.txt shows it:\n"
                         "   %VA(1:Vtot)   =  13, 5, 1,24,12,18,12, 1, 1, 1\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "   %cVAtest      = \"meaxlrla\n")) << r.out;
}

TEST_F(Scripts, MakeSolveFolderRefusesMovesThe2x2x2DoesNotHave) {
  for (const char* move : {"3", "4", "7", "8", "11", "12", "14", "16", "18"}) {
    SCOPED_TRACE(move);
    const ScriptResult r =
        RunScript(Runs(), "make-solve-folder", "2 '" + Runs().file("mine") + "' 1 " + move + " 5", "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(Has(r.err, "move " + std::string(move) + " turns a \"+\" side")) << r.err;
    EXPECT_TRUE(Has(r.err, "X- 1 2 13, Y- 5 6 15, Z- 9 10 17")) << r.err;
    EXPECT_FALSE(Has(r.out, "Ready")) << r.out;
    EXPECT_FALSE(fs::exists(Runs().file("mine")));
  }
}

TEST_F(Scripts, MakeSolveFolderGivesASolverThatStartsFromTheMoves) {
  const std::string folder = Runs().file("mine");
  const ScriptResult made = RunScript(Runs(), "make-solve-folder", "2 '" + folder + "' 5 9", "");
  ASSERT_EQ(made.exit_code, 0) << made.err << made.out;
  EXPECT_TRUE(Has(made.out, "Ready: " + folder)) << made.out;
  EXPECT_TRUE(fs::exists(folder + "/.gitignore"));
  // Undoing the two moves from the solved end solves it.
  const zqtest::RunResult r = zqtest::RunProgram(folder, "\n-5\n-9\n19\n0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "Moves:( 2:1)  =   +9,+5,")) << r.out.substr(0, 3000);
  EXPECT_TRUE(Has(r.out, "cVAin = aaaaaaaa............   Solved:"));
}

TEST_F(Scripts, RunExampleKeepsAFolderItDidNotMake) {
  const std::string folder = Runs().file("papers");
  fs::create_directory(folder);
  WriteFile(folder + "/letter.txt", "keep me");
  const ScriptResult r = RunScript(Runs(), "run-example", "pocket-scramble '" + folder + "'", "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Has(r.err, "is not a run folder")) << r.err;
  EXPECT_EQ(ReadFile(folder + "/letter.txt"), "keep me");
}

}  // namespace
