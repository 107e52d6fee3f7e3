// The shipped examples as a user runs them: every configuration reads cleanly
// and passes its job's checks, and the 2x2x2 and 3x3x3 chains (search, scramble,
// solve) work together through their files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/ein.h"
#include "config/validate.h"
#include "symbols/moves.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using zqtest::Lines;
using zqtest::ReadFile;
using zqtest::RunProgram;
using zqtest::TempDir;
using zqtest::WriteFile;

fs::path ExampleDir(const std::string& name) { return fs::path(zqtest::SourceDir()) / "examples" / name; }

// Copies an example's configuration into dir and makes it the one ZQ3.ini names.
void UseExample(const TempDir& dir, const std::string& name, const std::string& extra = "") {
  std::string nml = ReadFile((ExampleDir(name) / (name + ".nml")).string());
  if (!extra.empty()) {
    // Later assignments win: put the extra ones before the closing slash.
    const std::size_t slash = nml.rfind('/');
    nml = nml.substr(0, slash) + extra + "\n/\n";
  }
  WriteFile(dir.file(name + ".nml"), nml);
  WriteFile(dir.file("ZQ3.ini"), ReadFile((ExampleDir(name) / "ZQ3.ini").string()));
}

// One candidate row of the solver's table: the move and, per zone, its Discord.
struct Row {
  int move = 0;
  std::string letters;
  std::vector<int> discord;
};

// The rows of the last candidate table printed in out.
std::map<int, Row> LastTable(const std::string& out, int zones) {
  std::map<int, Row> rows;
  const std::regex row_re(R"(^( -\d|[ -]\d{2}|  \d) ([ +-])(\S) (.{20}) (.*)$)");
  for (const std::string& line : Lines(out)) {
    if (line.rfind("The current scramble", 0) == 0) rows.clear();
    std::smatch m;
    if (!std::regex_match(line, m, row_re)) continue;
    Row r;
    r.move = std::stoi(m[1].str());
    r.letters = m[4].str();
    std::istringstream rest(m[5].str());
    for (int k = 0; k < zones; ++k) {
      int d = 0;
      rest >> d;
      r.discord.push_back(d);
    }
    rows[r.move] = r;
  }
  return rows;
}

// Runs the solver with the moves so far (then 0) and returns its last table.
std::map<int, Row> SolverTable(const TempDir& dir, const std::vector<int>& moves, int zones, std::string* out = nullptr,
                               bool check_solved = false) {
  std::string input = "\n";
  for (int m : moves) input += std::to_string(m) + "\n";
  if (check_solved) input += "19\n";
  input += "0\n";
  const zqtest::RunResult r = RunProgram(dir.path(), input);
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
  if (out) *out = r.out;
  return LastTable(r.out, zones);
}

// The attitudes the scramble job reports last (its closing report block).
std::vector<int> ScrambleResult(const std::string& report) {
  std::vector<int> va;
  const std::vector<std::string> lines = Lines(report);
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    if (lines[k].rfind("   %VA(1:Vtot)   =", 0) != 0) continue;
    std::string all = lines[k].substr(lines[k].find('=') + 1) + lines[k + 1] + lines[k + 2];
    for (char& c : all)
      if (c == ',') c = ' ';
    std::istringstream in(all);
    va.clear();
    for (int v; in >> v;) va.push_back(v);
  }
  return va;
}

std::vector<int> ConfiguredAttitudes(const std::string& nml, int count) {
  const std::regex va_re(R"(Ein%VA\s*=\s*([-0-9, ]+))");
  std::smatch m;
  std::vector<int> va;
  if (!std::regex_search(nml, m, va_re)) return va;
  std::string list = m[1].str();
  for (char& c : list)
    if (c == ',') c = ' ';
  std::istringstream in(list);
  for (int v; static_cast<int>(va.size()) < count && in >> v;) va.push_back(v);
  return va;
}

// Runs a batch example in dir (the start pause answered); true when it ended well.
bool RunBatch(const TempDir& dir, const std::string& name, const std::string& extra = "") {
  UseExample(dir, name, extra);
  const zqtest::RunResult r = RunProgram(dir.path(), "\n");
  EXPECT_EQ(r.exit_code, 0) << name << "\n" << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  return r.exit_code == 0;
}

// The solver example starts from exactly the state its scramble example gives.
void ExpectSolveStartsFromScramble(const TempDir& dir, const std::string& scramble, const std::string& report,
                                   const std::string& solve, int cells) {
  ASSERT_TRUE(RunBatch(dir, scramble));
  const std::vector<int> scrambled = ScrambleResult(ReadFile(dir.file(report)));
  ASSERT_EQ(scrambled.size(), 27u);
  const std::string solve_nml = ReadFile((ExampleDir(solve) / (solve + ".nml")).string());
  EXPECT_EQ(ConfiguredAttitudes(solve_nml, cells), std::vector<int>(scrambled.begin(), scrambled.begin() + cells));
}

// Picks, at every prompt, a move whose Discord in column `zone` is one lower,
// until that Discord is 0; each step must lower it by exactly one.
void FollowDiscordDown(const TempDir& dir, int zone, int zones, std::vector<int>& moves, std::map<int, Row>& table) {
  while (table[0].discord[zone] > 0) {
    const int now = table[0].discord[zone];
    int chosen = 0;
    for (const auto& [m, row] : table)
      if (m != 0 && row.discord[zone] == now - 1) {
        chosen = m;
        break;
      }
    ASSERT_NE(chosen, 0) << "no move lowers the Discord " << now;
    moves.push_back(chosen);
    table = SolverTable(dir, moves, zones);
    ASSERT_TRUE(table.count(0));
    ASSERT_EQ(table[0].discord[zone], now - 1);
  }
}

TEST(Examples, EveryShippedConfigurationReadsCleanlyAndPassesItsJobsChecks) {
  ASSERT_NE(std::freopen("/dev/null", "rb", stdin), nullptr);  // a failed read would pause
  int seen = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(zqtest::SourceDir()) / "examples")) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    TempDir dir;
    for (const fs::directory_entry& f : fs::directory_iterator(e.path())) fs::copy(f.path(), dir.path() / f.path().filename());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    zq::ResetConfiguration();
    testing::internal::CaptureStdout();
    zq::Text<79> nml_name, out_file;
    std::int32_t ut = 0;
    zq::ReadYourNml(nml_name, 11, 6, ut, out_file);
    const std::string console = testing::internal::GetCapturedStdout();
    fs::current_path(cwd);
    EXPECT_EQ(console.find("Error"), std::string::npos) << name << "\n" << console;
    EXPECT_EQ(console.find("Didn`t find"), std::string::npos) << name << "\n" << console;
    EXPECT_TRUE(zq::Ein.iType == 1 || zq::Ein.iType == 4 || zq::Ein.iType == 5) << name;
    EXPECT_EQ(zq::ConfigurationFault(zq::Ein, zq::Ein.iType), "") << name;
    EXPECT_FALSE(zq::Trim(zq::Ein.NameRoot).empty()) << name;
    EXPECT_GE(ut, 12) << name << ": the report goes to a file";
    ++seen;
  }
  EXPECT_GE(seen, 8);
  zq::ResetConfiguration();
}

TEST(Examples, PocketChainSearchScrambleAndSolveFollowingTheDiscord) {
  TempDir dir;
  zqtest::CopyDataFiles(dir.path());
  ASSERT_TRUE(RunBatch(dir, "pocket"));
  EXPECT_EQ(fs::file_size(dir.file("Pocket-RrToDis.bim")), 11022480u);
  ExpectSolveStartsFromScramble(dir, "pocket-scramble", "PocketScramble-Summary.txt", "pocket-solve", 8);

  UseExample(dir, "pocket-solve");
  std::vector<int> moves;
  std::map<int, Row> table = SolverTable(dir, moves, 1);
  ASSERT_TRUE(table.count(0)) << "no candidate table";
  const int start = table[0].discord[0];
  EXPECT_GT(start, 0);
  FollowDiscordDown(dir, 0, 1, moves, table);
  EXPECT_EQ(static_cast<int>(moves.size()), start);
  std::string out;
  SolverTable(dir, moves, 1, &out, true);
  EXPECT_NE(out.find("cVAin = aaaaaaaa............   Solved:"), std::string::npos);
}

TEST(Examples, CubeChainQuadFirstThenCornersAndEdges) {
  TempDir dir;
  zqtest::CopyDataFiles(dir.path());
  ASSERT_TRUE(RunBatch(dir, "cube-quad"));
  ASSERT_TRUE(RunBatch(dir, "cube-corners"));
  // The edge zone cut short: states deeper than five moves read -1.
  ASSERT_TRUE(RunBatch(dir, "cube-edges", "  Ein%Mmax = 5"));
  EXPECT_EQ(fs::file_size(dir.file("CubeEdges-RrToDis.bim")), 185794560u);
  ExpectSolveStartsFromScramble(dir, "cube-scramble", "CubeScramble-Summary.txt", "cube-solve", 20);

  UseExample(dir, "cube-solve");
  std::vector<int> moves;
  std::map<int, Row> table = SolverTable(dir, moves, 3);
  ASSERT_TRUE(table.count(0));
  EXPECT_EQ(table.size(), 37u);
  // Until the quad is solved the other zones are not evaluated.
  EXPECT_GT(table[0].discord[0], 0);
  EXPECT_EQ(table[0].discord[1], -1);
  EXPECT_EQ(table[0].discord[2], -1);
  FollowDiscordDown(dir, 0, 3, moves, table);
  // With the quad solved the corner zone, searched whole, always answers; a
  // "-" side move keeps the quad solved and changes the corners by one move.
  const int corners = table[0].discord[1];
  EXPECT_GE(corners, 1);
  for (int m : zq::kPocketMoves) {
    EXPECT_EQ(table[m].discord[0], 0) << m;
    EXPECT_LE(std::abs(table[m].discord[1] - corners), 1) << m;
  }
}

}  // namespace
