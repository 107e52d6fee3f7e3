// The scripts a newcomer runs first, run as they would run them: answers piped
// into run-example reach the solver, a solver folder made from a move list
// works, and a move the 2x2x2 does not have is refused before anything is made.
// The scripts never destroy results: a folder holding a search's results is
// refused without --force, a rerun keeps the earlier set until the new run has
// replaced it, and a script that fails half-way leaves no folder that looks
// ready (faults made for real: a FIFO, a folder in a file's name, a file-size
// limit, a stopped search, checksums that disagree). A namelist of one's own
// runs in a folder of its own. Every script answers --help and refuses an
// option it does not know, running nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

namespace fs = std::filesystem;
using zqtest::Contains;
using zqtest::Lines;
using zqtest::ReadFile;
using zqtest::TempDir;
using zqtest::WriteFile;

struct ScriptResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs scripts/<script> with `args` (already quoted for the shell) and `input`
// piped in, with the built program and the run folders under `runs`. `setup` is
// shell text run just before the script, in its own subshell (an export, a
// ulimit). A script that hangs is stopped after five minutes.
ScriptResult RunScript(const TempDir& runs, const std::string& script, const std::string& args,
                       const std::string& input, const std::string& setup = "") {
  const std::string in = runs.file(".in"), out = runs.file(".out"), err = runs.file(".err");
  WriteFile(in, input);
  const std::string command = "cat " + Quoted(in) + " | (export ZQ_PROGRAM=" + Quoted(zqtest::ProgramPath()) +
                              " ZQ_RUNS=" + Quoted(runs.path().string()) + "\n" + setup +
                              "\nexec timeout -k 10 300 " + Quoted(zqtest::SourceDir() + "/scripts/" + script) + " " +
                              args + ") >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  ScriptResult r;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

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
  EXPECT_TRUE(Contains(r.out, "cVAin = aaaaaaaa............   Solved:")) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  EXPECT_TRUE(Contains(r.out, "End:  ZQ-RC-64.exe"));
  // Afterwards: the folder and its result files.
  const fs::path folder = Runs().path() / "run-pocket-solve";
  EXPECT_TRUE(Contains(r.out, "Run folder: " + folder.string())) << r.out;
  EXPECT_TRUE(Contains(r.out, "  PocketSolve-Summary.txt")) << r.out;
  EXPECT_EQ(ReadFile((folder / ".gitignore").string()).substr(0, 2), "# ");
  // The answers reached the report as the moves taken.
  const std::string report = ReadFile((folder / "PocketSolve-Summary.txt").string());
  EXPECT_TRUE(Contains(report, "Previous move [-18:18] = -2")) << report.substr(0, 2000);
  EXPECT_TRUE(Contains(report, "Previous move [-18:18] =-15")) << report.substr(0, 2000);
}

TEST_F(Scripts, AScrambleSaysWhereItsResultIs) {
  const ScriptResult r = RunScript(Runs(), "run-example", "pocket-scramble", "");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Scramble result, as PocketScramble-Summary.txt shows it:\n"
                         "   %VA(1:Vtot)   =  13, 5, 1,24,12,18,12, 1, 1, 1\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "   %cVAtest      = \"meaxlrla\n")) << r.out;
}

TEST_F(Scripts, MakeSolveFolderRefusesMovesThe2x2x2DoesNotHave) {
  for (const char* move : {"3", "4", "7", "8", "11", "12", "14", "16", "18"}) {
    SCOPED_TRACE(move);
    const ScriptResult r =
        RunScript(Runs(), "make-solve-folder", "2 '" + Runs().file("mine") + "' 1 " + move + " 5", "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(Contains(r.err, "move " + std::string(move) + " turns a \"+\" side")) << r.err;
    EXPECT_TRUE(Contains(r.err, "X- 1 2 13, Y- 5 6 15, Z- 9 10 17")) << r.err;
    EXPECT_FALSE(Contains(r.out, "Ready")) << r.out;
    EXPECT_FALSE(fs::exists(Runs().file("mine")));
  }
}

TEST_F(Scripts, MakeSolveFolderGivesASolverThatStartsFromTheMoves) {
  const std::string folder = Runs().file("mine");
  const ScriptResult made = RunScript(Runs(), "make-solve-folder", "2 '" + folder + "' 5 9", "");
  ASSERT_EQ(made.exit_code, 0) << made.err << made.out;
  EXPECT_TRUE(Contains(made.out, "Ready: " + folder)) << made.out;
  EXPECT_TRUE(fs::exists(folder + "/.gitignore"));
  // Undoing the two moves from the solved end solves it.
  const zqtest::RunResult r = zqtest::RunProgram(folder, "\n-5\n-9\n19\n0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Moves:( 2:1)  =   +9,+5,")) << r.out.substr(0, 3000);
  EXPECT_TRUE(Contains(r.out, "cVAin = aaaaaaaa............   Solved:"));
}

TEST_F(Scripts, RunExampleKeepsAFolderItDidNotMake) {
  const std::string folder = Runs().file("papers");
  fs::create_directory(folder);
  WriteFile(folder + "/letter.txt", "keep me");
  const ScriptResult r = RunScript(Runs(), "run-example", "pocket-scramble '" + folder + "'", "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.err, "is not a run folder")) << r.err;
  EXPECT_EQ(ReadFile(folder + "/letter.txt"), "keep me");
}

// ---------------------------------------------------------------------------
// Results are never destroyed by a slip.

const std::string kMarker = "# a run folder made by scripts/run-example; git ignores all of it\n*\n";

// A folder the scripts take for one of theirs, holding the given files.
void MakeRunFolder(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  fs::create_directories(dir);
  WriteFile((dir / ".gitignore").string(), kMarker);
  for (const auto& [name, text] : files) WriteFile((dir / name).string(), text);
}

// Every entry of dir (hidden ones too, but not RunScript's own files) with its
// kind, size, inode and change time: two listings agree only when nothing in
// the folder was touched.
std::string Listing(const fs::path& dir) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name == ".in" || name == ".out" || name == ".err") continue;
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    lines.push_back(e.path().filename().string() + " " + std::to_string(st.st_mode) + " " +
                    std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The entries of dir whose names start with `prefix` (a stage left behind).
std::vector<std::string> Named(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

bool HaveXxhsum() { return std::system("command -v xxhsum >/dev/null 2>&1") == 0; }

// What a shell command prints.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Writes <root>-Sums.txt for the zone pair in dir as a search writes it: the
// result files there with their sizes, then the XXH3 of the record and table.
void WriteSums(const fs::path& dir, const std::string& root) {
  std::string text = "# zq-rc: the result files of " + root +
                     ": name and size in bytes, then the zone files' XXH3 checksums\n";
  for (const char* suffix : {"-Sr.bim", "-RrtoSr.bim", "-RrAscii.txt", "-RrToDis.bim", "-Ein.bim"}) {
    const fs::path f = dir / (root + suffix);
    if (fs::exists(f)) text += "# " + f.filename().string() + " " + std::to_string(fs::file_size(f)) + "\n";
  }
  text += Output("cd " + Quoted(dir.string()) + " && xxhsum -H3 " + root + "-RrToDis.bim " + root + "-Ein.bim 2>/dev/null");
  WriteFile((dir / (root + "-Sums.txt")).string(), text);
}

// A zone search's folder run-<example> under runs with a record and a table of
// `table_size` bytes (their content does not matter to the scripts, which only
// copy them), and its checksum file where xxhsum can make one.
void MakeZone(const TempDir& runs, const std::string& example, const std::string& root,
              std::uintmax_t table_size = 1000, char fill = 'r') {
  const fs::path dir = runs.path() / ("run-" + example);
  MakeRunFolder(dir, {{root + "-Ein.bim", std::string(2696, 'e')}, {root + "-Sr.bim", "a search's states"}});
  WriteFile((dir / (root + "-RrToDis.bim")).string(), std::string(1000, fill));
  fs::resize_file(dir / (root + "-RrToDis.bim"), table_size);
  if (HaveXxhsum()) WriteSums(dir, root);
}

// A program that stands for zq-rc and is stopped (SIGTERM) as soon as its
// search has begun writing: a run stopped half-way, as Ctrl-C or kill stops it.
std::string StoppedProgram(const TempDir& runs) {
  const std::string path = runs.file("stopped-zq-rc");
  WriteFile(path, "#!/bin/sh\n" + Quoted(zqtest::ProgramPath()) +
                      " \"$@\" &\n"
                      "pid=$!\n"
                      "while [ -z \"$(ls ./*.part 2>/dev/null)\" ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done\n"
                      "kill -TERM $pid 2>/dev/null\n"
                      "wait $pid\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Each script refuses a run folder that holds search results, touching
// nothing (not even the zone searches a solver would need); --force then goes
// on. A solver folder's copied zone records are not its own results, but a
// search of another run in it is.
TEST(ScriptFolders, AFolderHoldingSearchResultsIsRefusedUnlessForced) {
  struct Case {
    const char* what;
    const char* script;
    std::string args_before;  // before the folder
    std::string args_after;   // after the folder
    std::string folder;       // under the runs folder
    std::vector<std::pair<std::string, std::string>> files;
    std::string named;  // the files the refusal names
    std::function<void(const TempDir&)> zones;  // what --force needs
    std::function<void(const fs::path&, const std::string& before)> forced;
  };
  const auto pocket_zone = [](const TempDir& runs) { MakeZone(runs, "pocket", "Pocket"); };
  const auto cube_zones = [](const TempDir& runs) {
    MakeZone(runs, "cube-corners", "CubeCorners");
    MakeZone(runs, "cube-edges", "CubeEdges");
  };
  const std::vector<Case> cases = {
      {"a rerun of a search", "run-example", "pocket", "", "run-pocket",
       {{"Pocket-Sr.bim", "states"}, {"Pocket-Ein.bim", "record"}, {"ZQ3.ini", "'old.nml'"}},
       "(Pocket-Ein.bim, Pocket-Sr.bim)", nullptr,
       [](const fs::path& dir, const std::string&) {
         // The earlier results stay for the new run to replace; the
         // configuration is the example's again.
         EXPECT_EQ(ReadFile((dir / "Pocket-Sr.bim").string()), "states");
         EXPECT_EQ(ReadFile((dir / "Pocket-Ein.bim").string()), "record");
         EXPECT_TRUE(Contains(ReadFile((dir / "ZQ3.ini").string()), "pocket.nml"));
         EXPECT_TRUE(fs::exists(dir / "pocket.nml"));
         EXPECT_TRUE(fs::exists(dir / "Data-Emulator.txt"));
       }},
      {"a solver aimed at a search's folder", "run-example", "pocket-solve", "", "run-mine",
       {{"Pocket-Sr.bim", "states"}, {"Pocket-Ein.bim", "record"}}, "(Pocket-Sr.bim)", pocket_zone,
       [](const fs::path& dir, const std::string&) {
         EXPECT_EQ(ReadFile((dir / "Pocket-Sr.bim").string()), "states");
         EXPECT_EQ(ReadFile((dir / "Pocket-Ein.bim").string()), std::string(2696, 'e'));  // the zone's copy
         EXPECT_TRUE(fs::exists(dir / "pocket-solve.nml"));
       }},
      {"a solver folder holding another search's record", "run-example", "pocket-solve", "", "run-pocket-solve",
       {{"Other-Ein.bim", "record"}, {"Pocket-Ein.bim", "a zone copy"}}, "(Other-Ein.bim)", pocket_zone,
       [](const fs::path& dir, const std::string&) {
         EXPECT_EQ(ReadFile((dir / "Other-Ein.bim").string()), "record");
       }},
      {"a 3x3x3 solver folder aimed at the quad's search", "make-solve-folder", "3", "4 7", "run-cube-quad",
       {{"CubeQuad-Sr.bim", "states"}, {"CubeQuad-Ein.bim", std::string(2696, 'q')},
        {"CubeQuad-RrToDis.bim", "table"}},
       "(CubeQuad-Sr.bim)", cube_zones,
       [](const fs::path& dir, const std::string&) {
         // Replaced as asked: the solver folder, with the quad's zone copied
         // from the folder it replaced.
         EXPECT_FALSE(fs::exists(dir / "CubeQuad-Sr.bim"));
         EXPECT_EQ(ReadFile((dir / "CubeQuad-Ein.bim").string()), std::string(2696, 'q'));
         EXPECT_TRUE(Contains(ReadFile((dir / "cube-solve.nml").string()), "Ein%MCvis = 4,7"));
       }},
      {"a 2x2x2 solver folder aimed at a search's folder", "make-solve-folder", "2", "5 9", "run-pocket",
       {{"Pocket-Sr.bim", "states"}, {"Pocket-Ein.bim", std::string(2696, 'e')},
        {"Pocket-RrToDis.bim", "table"}},
       "(Pocket-Sr.bim)", nullptr,
       [](const fs::path& dir, const std::string&) {
         EXPECT_FALSE(fs::exists(dir / "Pocket-Sr.bim"));
         EXPECT_TRUE(Contains(ReadFile((dir / "pocket-solve.nml").string()), "Ein%MCvis = 5,9"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir runs;
    const fs::path folder = runs.path() / c.folder;
    MakeRunFolder(folder, c.files);
    const std::string args = Quoted(folder.string()) + (c.args_after.empty() ? "" : " " + c.args_after);
    const std::string before = Listing(folder), runs_before = Listing(runs.path());
    const ScriptResult refused = RunScript(runs, c.script, c.args_before + " " + args, "", "export ZQ_PREPARE_ONLY=1");
    EXPECT_EQ(refused.exit_code, 2) << refused.err;
    // One line, the script's name first, naming the folder, its results and --force.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(refused.err.rfind(std::string(c.script) + ": " + folder.string() + " holds search results " + c.named, 0),
              0u)
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(Listing(runs.path()), runs_before) << "nothing else made or run";

    if (c.zones) c.zones(runs);
    const ScriptResult forced =
        RunScript(runs, c.script, "--force " + c.args_before + " " + args, "", "export ZQ_PREPARE_ONLY=1");
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    c.forced(folder, before);
    EXPECT_TRUE(Named(runs.path(), "." + c.folder).empty());
    EXPECT_TRUE(Named(folder, ".run-example").empty());
  }
}

// A solver example's folder holds copies of its zones' files: running it there
// again needs no --force and takes fresh copies, with each zone's checksum file
// (a copy the zone no longer has is not kept to disagree with the new ones).
TEST(ScriptFolders, ASolverExampleIsPreparedAgainInItsOwnFolder) {
  struct Case {
    const char* example;
    std::vector<std::pair<std::string, std::string>> zones;  // example, name root
  };
  const std::vector<Case> cases = {
      {"pocket-solve", {{"pocket", "Pocket"}}},
      {"cube-solve", {{"cube-quad", "CubeQuad"}, {"cube-corners", "CubeCorners"}, {"cube-edges", "CubeEdges"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    TempDir runs;
    for (const auto& [example, root] : c.zones) MakeZone(runs, example, root);
    const fs::path folder = runs.path() / ("run-" + std::string(c.example));
    const ScriptResult first = RunScript(runs, "run-example", c.example, "", "export ZQ_PREPARE_ONLY=1");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    for (const auto& [example, root] : c.zones) {
      EXPECT_EQ(ReadFile((folder / (root + "-RrToDis.bim")).string()), std::string(1000, 'r'));
      EXPECT_EQ(fs::exists(folder / (root + "-Sums.txt")), HaveXxhsum()) << root;
    }
    // The last zone is made again with another table; the first loses its
    // checksum file.
    const auto& [last_example, last_root] = c.zones.back();
    MakeZone(runs, last_example, last_root, 1000, 's');
    fs::remove(runs.path() / ("run-" + c.zones.front().first) / (c.zones.front().second + "-Sums.txt"));
    WriteFile((folder / (c.zones.front().second + "-Summary.txt")).string(), "a report of its own");
    const ScriptResult again = RunScript(runs, "run-example", c.example, "", "export ZQ_PREPARE_ONLY=1");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(ReadFile((folder / (last_root + "-RrToDis.bim")).string()), std::string(1000, 's'));
    EXPECT_EQ(ReadFile((runs.path() / ("run-" + last_example) / (last_root + "-Sums.txt")).string()),
              ReadFile((folder / (last_root + "-Sums.txt")).string()));
    EXPECT_FALSE(fs::exists(folder / (c.zones.front().second + "-Sums.txt")));
    EXPECT_EQ(ReadFile((folder / (c.zones.front().second + "-Summary.txt")).string()), "a report of its own");
    EXPECT_TRUE(Named(folder, ".run-example").empty());
    EXPECT_TRUE(Named(runs.path(), ".run-").empty());
  }
}

// A zone copy that fails, by either script, leaves no folder that looks ready:
// a new folder is not made, an earlier one stays as it was, and the stage
// folder is gone. Nothing blocks on a FIFO.
TEST(ScriptFolders, AZoneCopyThatFailsLeavesNoFolderThatLooksReady) {
  const std::uintmax_t table = 8u << 20;  // beyond the file-size limit below
  struct Fault {
    const char* what;
    std::function<void(const fs::path& zone)> spoil;
    std::string setup;
    std::vector<std::string> said;
    bool needs_xxhsum = false;
  };
  const std::vector<Fault> faults = {
      {"a folder in the table's name",
       [](const fs::path& zone) {
         fs::remove(zone / "Pocket-RrToDis.bim");
         fs::create_directory(zone / "Pocket-RrToDis.bim");
       },
       "", {"Pocket-RrToDis.bim is not a regular file", "scripts/run-example --force pocket"}},
      {"a FIFO in the table's name",
       [](const fs::path& zone) {
         fs::remove(zone / "Pocket-RrToDis.bim");
         ASSERT_EQ(mkfifo((zone / "Pocket-RrToDis.bim").c_str(), 0600), 0);
       },
       "", {"Pocket-RrToDis.bim is not a regular file"}},
      {"a full disk while copying the table", [](const fs::path&) {}, "trap '' XFSZ; ulimit -f 4096",
       {"could not copy", "Pocket-RrToDis.bim"}},
      {"a table that its checksum file does not know",
       [table](const fs::path& zone) {
         WriteFile((zone / "Pocket-RrToDis.bim").string(), std::string(1000, 'x'));
         fs::resize_file(zone / "Pocket-RrToDis.bim", table);
       },
       "", {"Pocket-Sums.txt disagrees", "the checksum of Pocket-RrToDis.bim differs"}, true},
  };
  struct Script {
    const char* name;
    std::string args_before, args_after;
  };
  const std::vector<Script> scripts = {{"run-example", "pocket-solve", ""}, {"make-solve-folder", "2", "5 9"}};
  for (const Fault& f : faults) {
    if (f.needs_xxhsum && !HaveXxhsum()) {
      std::printf("%s: skipped, xxhsum is missing\n", f.what);
      continue;
    }
    for (const Script& s : scripts) {
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(f.what) + ", " + s.name + (earlier ? ", over an earlier folder" : ", a new folder"));
        TempDir runs;
        MakeZone(runs, "pocket", "Pocket", table);
        const fs::path folder = runs.path() / "mine";
        const std::string args = s.args_before + " " + Quoted(folder.string()) + " " + s.args_after;
        std::string before;
        if (earlier) {
          // An earlier solver folder, made from the good zone.
          ASSERT_EQ(RunScript(runs, "run-example", "pocket-solve " + Quoted(folder.string()), "",
                              "export ZQ_PREPARE_ONLY=1")
                        .exit_code,
                    0);
          WriteFile((folder / "pocket-solve.nml").string(), "the earlier state");
          before = Listing(folder);
        }
        f.spoil(runs.path() / "run-pocket");
        const ScriptResult r = RunScript(runs, s.name, args, "", "export ZQ_PREPARE_ONLY=1; " + f.setup);
        EXPECT_NE(r.exit_code, 0) << r.err;
        for (const std::string& part : f.said) EXPECT_TRUE(Contains(r.err, part)) << r.err;
        EXPECT_FALSE(Contains(r.out, "Ready")) << r.out;
        if (earlier) {
          EXPECT_EQ(Listing(folder), before);
          EXPECT_EQ(ReadFile((folder / "pocket-solve.nml").string()), "the earlier state");
        } else {
          EXPECT_FALSE(fs::exists(folder));
        }
        EXPECT_TRUE(Named(runs.path(), ".mine").empty());
      }
    }
  }
}

// A search run again with --force in its folder: the earlier set stays while
// the new run works and when it is stopped; a run that completes replaces it.
TEST(ScriptFolders, AStoppedRerunKeepsTheEarlierResults) {
  TempDir runs;
  const fs::path folder = runs.path() / "run-cube-quad";
  const ScriptResult first = RunScript(runs, "run-example", "cube-quad", "");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::vector<std::string> results = {"CubeQuad-Sr.bim", "CubeQuad-RrtoSr.bim", "CubeQuad-RrAscii.txt",
                                            "CubeQuad-RrToDis.bim", "CubeQuad-Ein.bim"};
  const auto set = [&] {
    std::string all;
    for (const std::string& name : results) {
      struct stat st {};
      EXPECT_EQ(stat((folder / name).c_str(), &st), 0) << name;
      all += name + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + "\n";
    }
    return all;
  };
  const std::string earlier = set();

  const ScriptResult refused = RunScript(runs, "run-example", "cube-quad", "");
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_TRUE(Contains(refused.err, "--force")) << refused.err;

  const ScriptResult stopped = RunScript(runs, "run-example", "--force cube-quad", "",
                                         "export ZQ_PROGRAM=" + Quoted(StoppedProgram(runs)));
  EXPECT_NE(stopped.exit_code, 0) << stopped.out.substr(stopped.out.size() > 2000 ? stopped.out.size() - 2000 : 0);
  EXPECT_TRUE(Contains(stopped.err, "zq-rc: interrupted")) << stopped.err;
  EXPECT_EQ(set(), earlier);
  EXPECT_TRUE(Named(folder, "CubeQuad-").size() >= results.size());
  for (const std::string& name : Named(folder, "")) EXPECT_EQ(name.find(".part"), std::string::npos) << name;

  const ScriptResult rerun = RunScript(runs, "run-example", "--force cube-quad", "");
  ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_TRUE(Contains(rerun.out, "Result files:\n  CubeQuad-Ein.bim                       2,696 bytes\n")) << rerun.out;
  const std::string renewed = set();
  EXPECT_NE(renewed, earlier);
  EXPECT_EQ(fs::file_size(folder / "CubeQuad-Sr.bim"), 22302720u);
}

// A solver whose zone search is missing runs it first; when that search fails
// (here it is stopped), the solver folder stays as it was and the message
// names the search to run.
TEST(ScriptFolders, ASolverWhoseZoneSearchFailsIsLeftAsItWas) {
  TempDir runs;
  const fs::path folder = runs.path() / "run-pocket-solve";
  MakeRunFolder(folder, {{"pocket-solve.nml", "the earlier state"}, {"PocketSolve-Summary.txt", "a report"}});
  const std::string before = Listing(folder);
  const ScriptResult r = RunScript(runs, "run-example", "pocket-solve", "-2\n0\n",
                                   "export ZQ_PROGRAM=" + Quoted(StoppedProgram(runs)));
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.err, "run-example: the zone search pocket did not complete in " +
                             (runs.path() / "run-pocket").string() + ", so " + folder.string() +
                             " is left as it was: run scripts/run-example pocket first"))
      << r.err;
  EXPECT_EQ(Listing(folder), before);
  EXPECT_TRUE(Named(folder, ".run-example").empty());
  EXPECT_TRUE(Named(runs.path(), ".run-pocket-solve").empty());
  EXPECT_FALSE(fs::exists(runs.path() / "run-pocket" / "Pocket-Ein.bim"));
}

// ---------------------------------------------------------------------------
// Command-line habits.

// A folder of stand-ins for the commands the scripts could run (the package
// installer, the build tools, the programs), each noting its call in `log`.
std::string StandIns(const TempDir& dir, const std::string& log) {
  const std::string bin = dir.file("stand-ins");
  fs::create_directories(bin);
  for (const char* name : {"apt-get", "sudo", "cmake", "ctest", "make", "g++", "gnuplot", "xxhsum", "zq-rc"}) {
    const std::string path = bin + "/" + name;
    WriteFile(path, "#!/bin/sh\necho \"" + std::string(name) + " $*\" >>" + Quoted(log) + "\nexit 1\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  return bin;
}

TEST(ScriptOptions, EachScriptAnswersHelpAndRefusesAnOptionItDoesNotKnowRunningNothing) {
  const std::vector<std::string> scripts = {"build",   "test",       "install-deps",
                                            "run-example", "make-solve-folder", "run-nml",
                                            "plot-levels", "../bench/run_search.sh", "../fuzz/run"};
  TempDir runs;
  const std::string log = runs.file("calls.log");
  const std::string bin = StandIns(runs, log);
  const std::string setup = "export PATH=" + Quoted(bin) + ":\"$PATH\" ZQ_PROGRAM=" + Quoted(bin + "/zq-rc") +
                            " ZQ_DRAW=" + Quoted(bin + "/zq-rc");
  const std::string before = Listing(runs.path());
  for (const std::string& script : scripts) {
    const std::string shown = script.rfind("../", 0) == 0 ? script.substr(3) : "scripts/" + script;
    // The fuzz runner says its folder too: "run" alone names nothing.
    const std::string name = script == "../fuzz/run" ? shown : shown.substr(shown.find('/') + 1);
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(script + " " + help);
      const ScriptResult r = RunScript(runs, script, help, "", setup);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out.rfind("usage: " + shown + " ", 0), 0u) << r.out;
      EXPECT_GT(Lines(r.out).size(), 3u) << "the usage and what the script does: " << r.out;
      EXPECT_EQ(r.err, "");
    }
    // An option it does not know, alone or among good arguments, before or
    // after them.
    for (const std::string& args : {std::string("--bogus"), std::string("-x"), std::string("-"),
                                    std::string("--frobnicate=1 pocket"), std::string("pocket 1 --nope")}) {
      SCOPED_TRACE(script + " " + args);
      if (args == "pocket 1 --nope" && (script == "build" || script == "test")) continue;  // cmake's options there
      const ScriptResult r = RunScript(runs, script, args, "", setup);
      EXPECT_EQ(r.exit_code, 2) << r.err;
      EXPECT_EQ(r.out, "");
      const std::string option = args == "pocket 1 --nope" ? "--nope" : args.substr(0, args.find(' '));
      EXPECT_EQ(r.err.rfind(name + ": unknown option " + option + " (usage: " + shown + " ", 0), 0u) << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
  }
  EXPECT_EQ(ReadFile(log), "") << "nothing installed, built or run";
  EXPECT_EQ(Listing(runs.path()), before) << "nothing made";
}

// Arguments missing or wrong are said in words, never as a shell's own error
// ("line 17: 1: usage"); an example that is not there lists the examples.
TEST(ScriptOptions, AMissingOrUnknownArgumentIsSaidWithTheUsage) {
  struct Case {
    const char* script;
    std::string args;
    std::string said;  // the whole error line
  };
  const std::string examples =
      "cube-corners, cube-corners9, cube-edges, cube-quad, cube-scramble, cube-solve, pocket, pocket-scramble, "
      "pocket-solve";
  const std::vector<Case> cases = {
      {"run-example", "", "run-example: usage: scripts/run-example [--force] [--] NAME [FOLDER]"},
      {"run-example", "a b c", "run-example: usage: scripts/run-example [--force] [--] NAME [FOLDER]"},
      {"run-example", "pocket-salve", "run-example: no example named 'pocket-salve' under examples/; the examples are: " + examples},
      {"run-example", "../scripts", "run-example: no example named '../scripts' under examples/; the examples are: " + examples},
      {"run-example", "-- --force", "run-example: no example named '--force' under examples/; the examples are: " + examples},
      {"make-solve-folder", "", "make-solve-folder: usage: scripts/make-solve-folder [--force] [--] 2|3 FOLDER MOVE..."},
      {"make-solve-folder", "2 somewhere -5", "make-solve-folder: not a move code 1..18: -5"},
      {"run-nml", "", "run-nml: usage: scripts/run-nml [--force] [--] FILE.nml [FOLDER]"},
      {"plot-levels", "", "plot-levels: usage: scripts/plot-levels [--install] RUN_FOLDER [OUT.png]"},
      {"plot-levels", "--install", "plot-levels: usage: scripts/plot-levels [--install] RUN_FOLDER [OUT.png]"},
      {"../bench/run_search.sh", "cube", "run_search.sh: no search named 'cube' (usage: bench/run_search.sh "
                                         "[pocket|corners8|edges|edges7] [THREADS] [PROGRAM] [FOLDER])"},
      {"../bench/run_search.sh", "pocket two", "run_search.sh: THREADS must be a whole number (usage: "
                                               "bench/run_search.sh [pocket|corners8|edges|edges7] [THREADS] [PROGRAM] [FOLDER])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.args);
    TempDir runs;
    const ScriptResult r = RunScript(runs, c.script, c.args, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.said + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A benchmark folder given on the command line is emptied before each run:
// one that holds anything is refused, its files kept.
TEST(ScriptOptions, TheSearchBenchmarkRefusesAFolderThatHoldsFiles) {
  TempDir runs;
  WriteFile(runs.file("notes.txt"), "keep me");
  const ScriptResult r = RunScript(runs, "../bench/run_search.sh",
                                   "pocket 1 " + Quoted(zqtest::ProgramPath()) + " " + Quoted(runs.path().string()), "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.err, "is there and is not an empty folder")) << r.err;
  EXPECT_EQ(ReadFile(runs.file("notes.txt")), "keep me");
}

// ---------------------------------------------------------------------------
// A run of one's own: scripts/run-nml.

// A search small enough for a test: one corner of the 2x2x2 under its nine moves.
const std::string kOneCorner =
    "&NnNml\n  UtIn = 12\n  Ein%cTitle = 'one corner'\n  Ein%NameRoot = 'One'\n  Ein%iType = 5\n"
    "  Ein%RubSize = 2\n  Ein%Vtot = 1, Ein%V = 1\n  Ein%Ctot = 9, Ein%C = 1 2 5 6 9 10 13 15 17\n"
    "  Ein%Mmax = 30\n/\n";

// A namelist file given by a path relative to the folder the script is
// started in, with a blank and a quote in its name, runs in a fresh folder
// run-<name> (or the FOLDER given, relative too) that holds the data files,
// the namelist's copy, a ZQ3.ini naming it and a .gitignore.
TEST(RunNml, ANamelistOfOnesOwnRunsInAFreshFolder) {
  struct Case {
    std::string args;    // started in <runs>/work
    std::string folder;  // where the run goes, under the runs folder
  };
  const std::vector<Case> cases = {
      {"\"../mine/my corner's.nml\"", "run-my corner's"},
      {"\"../mine/my corner's.nml\" ../there", "there"},
      {"\"$PWD/../mine/my corner's.nml\" \"$PWD/there too\"", "work/there too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir runs;
    fs::create_directories(runs.path() / "mine");
    fs::create_directories(runs.path() / "work");
    const std::string nml = runs.file("mine/my corner's.nml");
    WriteFile(nml, kOneCorner);
    const ScriptResult r = RunScript(runs, "run-nml", c.args, "", "cd " + Quoted(runs.file("work")));
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const fs::path folder = fs::weakly_canonical(runs.path() / c.folder);
    EXPECT_TRUE(Contains(r.out, "\nRun folder: " + folder.string() + "\nResult files:\n  One-Ein.bim ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n  One-Sr.bim ")) << r.out;
    EXPECT_EQ(ReadFile((folder / "ZQ3.ini").string()), "'my corner''s.nml'\n");
    EXPECT_EQ(ReadFile((folder / "my corner's.nml").string()), kOneCorner);
    EXPECT_EQ(ReadFile((folder / ".gitignore").string()), "# a run folder made by scripts/run-nml; git ignores all of it\n*\n");
    for (const char* data : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"})
      EXPECT_TRUE(fs::is_regular_file(folder / data)) << data;
    // The run read the namelist: its report names the search.
    EXPECT_TRUE(Contains(ReadFile((folder / "One-Summary.txt").string()), "one corner"));
    EXPECT_FALSE(Contains(r.err, "zq-rc:")) << r.err;
    EXPECT_EQ(Named(folder.parent_path(), "." + folder.filename().string()), std::vector<std::string>{});
  }
}

// A FILE that is not a namelist file is refused in one line, and nothing is
// made; a FIFO is not opened (nothing blocks).
TEST(RunNml, WhatIsNoNamelistFileIsRefusedInOneLine) {
  struct Case {
    const char* what;
    std::string name;  // under <runs>/mine
    std::function<void(const std::string& path)> make;
    std::string said;
  };
  const auto file = [](const std::string& path) { WriteFile(path, kOneCorner); };
  const std::vector<Case> cases = {
      {"no such file", "absent.nml", [](const std::string&) {}, "there is no file "},
      {"a folder", "folder.nml", [](const std::string& p) { fs::create_directory(p); }, " is not a regular file"},
      {"a FIFO", "pipe.nml", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       " is not a regular file"},
      {"another ending", "search.txt", file, " is no namelist file: its name must end in .nml"},
      {"no name before the ending", ".nml", file, " is no namelist file: its name must end in .nml"},
      {"a line end in the name", "two\nlines.nml", file, " cannot be written into ZQ3.ini"},
      {"a tab in the name", "tab\there.nml", file, " cannot be written into ZQ3.ini"},
      {"a name longer than ZQ3.ini's text", std::string(76, 'n') + ".nml", file, " cannot be written into ZQ3.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir runs;
    fs::create_directories(runs.path() / "mine");
    const std::string path = runs.file("mine/" + c.name);
    c.make(path);
    const std::string before = Listing(runs.path());
    const ScriptResult r = RunScript(runs, "run-nml", Quoted(path), "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("run-nml: ", 0), 0u) << r.err;
    EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1 + std::count(c.name.begin(), c.name.end(), '\n')) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(runs.path()), before);
  }
  // 79 bytes fit.
  TempDir runs;
  const std::string longest = runs.file(std::string(75, 'n') + ".nml");
  WriteFile(longest, kOneCorner);
  const ScriptResult r = RunScript(runs, "run-nml", Quoted(longest), "", "export ZQ_PREPARE_ONLY=1");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(runs.file("run-" + std::string(75, 'n') + "/ZQ3.ini")), "'" + std::string(75, 'n') + ".nml'\n");
}

// A folder that holds a search's results is refused, touched not at all, and
// --force runs there; a folder the scripts did not make is refused always.
TEST(RunNml, AFolderHoldingResultsIsRefusedUnlessForced) {
  TempDir runs;
  const std::string nml = runs.file("one.nml");
  WriteFile(nml, kOneCorner);
  const fs::path folder = runs.path() / "run-one";
  ASSERT_EQ(RunScript(runs, "run-nml", Quoted(nml), "").exit_code, 0);
  const auto inode = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(stat((folder / name).c_str(), &st), 0) << name;
    return st.st_ino;
  };
  const ino_t earlier = inode("One-Sr.bim");
  const std::string before = Listing(folder);

  const ScriptResult refused = RunScript(runs, "run-nml", Quoted(nml), "");
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "run-nml: " + folder.string() +
                             " holds search results (One-Ein.bim, One-Sr.bim): give another folder, or --force to "
                             "run there (the new run replaces them once it completes)\n");
  EXPECT_EQ(Listing(folder), before);

  const ScriptResult forced = RunScript(runs, "run-nml", "--force " + Quoted(nml), "");
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(inode("One-Sr.bim"), earlier) << "a new set in place of the old";
  EXPECT_TRUE(Named(folder, ".run-nml").empty());

  fs::create_directories(runs.path() / "papers");
  WriteFile(runs.file("papers/letter.txt"), "keep me");
  const ScriptResult other = RunScript(runs, "run-nml", "--force " + Quoted(nml) + " " + Quoted(runs.file("papers")), "");
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_TRUE(Contains(other.err, "is there and is not a run folder")) << other.err;
  EXPECT_EQ(ReadFile(runs.file("papers/letter.txt")), "keep me");
}

// ---------------------------------------------------------------------------
// After a scramble or a solver folder is made, the scripts say where the
// picture of its state went: zq-draw draws it and prints the line.

// A stand-in for zq-draw: notes the folder it is given and prints its line
// (or fails, when `fails`).
std::string StandInDraw(const TempDir& dir, const std::string& log, bool fails = false) {
  const std::string path = dir.file(fails ? "failing-draw" : "draw");
  WriteFile(path, "#!/bin/sh\necho \"$*\" >>" + Quoted(log) + "\n" +
                      (fails ? std::string("echo 'zq-draw: no picture' >&2\nexit 1\n")
                             : std::string("echo \"picture of the state: $1/state.svg\"\n")));
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(ScriptPictures, AScrambleOrASolverFolderSaysWhereThePictureOfItsStateWent) {
  TempDir runs;
  const std::string log = runs.file("draw.log");
  const std::string draw = "export ZQ_DRAW=" + Quoted(StandInDraw(runs, log));
  // A scramble example: the picture of the state it ends in.
  const ScriptResult scramble = RunScript(runs, "run-example", "pocket-scramble", "", draw);
  ASSERT_EQ(scramble.exit_code, 0) << scramble.err;
  const std::string folder = (runs.path() / "run-pocket-scramble").string();
  EXPECT_TRUE(Contains(scramble.out, "   %cVAtest      = \"meaxlrla\npicture of the state: " + folder + "/state.svg\n"))
      << scramble.out;
  EXPECT_EQ(ReadFile(log), folder + "\n");

  // A scramble of one's own.
  const std::string nml = runs.file("mix.nml");
  WriteFile(nml, "&NnNml\n  Ein%NameRoot = 'Mix'\n  Ein%iType = 1\n  Ein%RubSize = 2\n  Ein%Vtot = 8\n"
                 "  Ein%V = 1 2 3 4 5 6 7 8\n  Ein%Mtotvis = 2\n  Ein%MCvis = 5, 9\n/\n");
  const ScriptResult own = RunScript(runs, "run-nml", Quoted(nml), "", draw);
  ASSERT_EQ(own.exit_code, 0) << own.err;
  EXPECT_TRUE(Contains(own.out, "picture of the state: " + (runs.path() / "run-mix").string() + "/state.svg\n")) << own.out;

  // A search has no state to draw.
  WriteFile(runs.file("one.nml"), kOneCorner);
  const ScriptResult search = RunScript(runs, "run-nml", Quoted(runs.file("one.nml")), "", draw);
  ASSERT_EQ(search.exit_code, 0) << search.err;
  EXPECT_FALSE(Contains(search.out, "picture of the state")) << search.out;
  EXPECT_EQ(Lines(ReadFile(log)).size(), 2u);

  // A picture that fails is said, and the script fails.
  const ScriptResult failed = RunScript(runs, "run-example", "pocket-scramble", "",
                                        "export ZQ_DRAW=" + Quoted(StandInDraw(runs, log, true)));
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(Contains(failed.err, "zq-draw: no picture\nrun-example: no picture of the state of " + folder + ": ")) << failed.err;
  EXPECT_TRUE(Contains(failed.out, "Scramble result")) << "the run's own report is shown first";
}

TEST(ScriptPictures, MakeSolveFolderSaysWhereThePictureOfTheStateWent) {
  TempDir runs;
  MakeZone(runs, "pocket", "Pocket");  // the zone's files are only copied
  const std::string log = runs.file("draw.log");
  const std::string folder = runs.file("drawn");
  const ScriptResult made = RunScript(runs, "make-solve-folder", "2 " + Quoted(folder) + " 5 9", "",
                                      "export ZQ_DRAW=" + Quoted(StandInDraw(runs, log)));
  ASSERT_EQ(made.exit_code, 0) << made.err << made.out;
  EXPECT_TRUE(Contains(made.out, ")\npicture of the state: " + folder + "/state.svg\nRun the solver there:")) << made.out;
  EXPECT_EQ(ReadFile(log), folder + "\n");
}

}  // namespace
