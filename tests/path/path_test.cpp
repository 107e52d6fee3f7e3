// zq-path as a user runs it: on the 2x2x2 its line is as long as the Discord
// and solves the puzzle; on the 3x3x3 each stage is as short as its zones
// allow and leaves the earlier zones solved; every thread count gives the same
// line; bad input, limits and the options end as documented; and its line
// typed into the dialogue solves every cell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "concat/all_moves.h"
#include "concat/concatenate.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "path/coordinates.h"
#include "path/path_finder.h"
#include "path/path_runs.h"
#include "solve/atod.h"
#include "symbols/moves.h"
#include "testutil.h"
#include "workout/fault_run.h"
#include "workout/search_files.h"

namespace {

namespace fs = std::filesystem;
using zqtest::MakeSolverFolder;
using zqtest::PathRun;
using zqtest::RunPath;
using zqtest::SearchSetup;
using zqtest::SolverSetup;
using zqtest::TempDir;

const std::vector<int> kMinus = zqtest::PocketMoves();

// The zones, each written once by a search of the built program:
//   Pocket  the whole 2x2x2 (corners 1..7, the "-" side moves);
//   Quad    the 3x3x3 quad (homes 8, 16, 19, 20), every move;
//   Pair    3x3x3 corners 1 and 2, the "-" side moves, with the quad in its
//           solved mask as the solver's corner zone has it;
//   Front, Back, EdgesA, EdgesB: corners 1..4, corners 5..7, edges 9..12 and
//           edges 13, 14, 15, 17, 18 under the "-" side moves: with the quad,
//           every cell of the 3x3x3;
//   Shallow the whole 2x2x2 again, searched three levels deep only.
std::vector<SearchSetup> ZoneSearches() {
  auto zone = [](const char* root, int rubSize, std::vector<int> cells, std::vector<int> moves, int nZ,
                 const char* extra = "") {
    SearchSetup s;
    s.root = root;
    s.rubSize = rubSize;
    s.cells = std::move(cells);
    s.moves = std::move(moves);
    s.nZ = nZ;
    s.extra = extra;
    return s;
  };
  const char* quadSolved = "  Ein%ZMaskfora(8) = 1, Ein%ZMaskfora(16) = 1, Ein%ZMaskfora(19) = 1, Ein%ZMaskfora(20) = 1\n";
  return {zone("Pocket", 2, {1, 2, 3, 4, 5, 6, 7}, kMinus, 1),
          zone("Quad", 3, {8, 16, 19, 20}, zqtest::AllMoves(), 1),
          zone("Pair", 3, {1, 2}, kMinus, 2, quadSolved),
          zone("Front", 3, {1, 2, 3, 4}, kMinus, 2),
          zone("Back", 3, {5, 6, 7}, kMinus, 3),
          zone("EdgesA", 3, {9, 10, 11, 12}, kMinus, 4),
          zone("EdgesB", 3, {13, 14, 15, 17, 18}, kMinus, 5),
          [&] {
            SearchSetup s = zone("Shallow", 2, {1, 2, 3, 4, 5, 6, 7}, kMinus, 1);
            s.mmax = 3;
            return s;
          }()};
}

class PathTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = fs::current_path();
    zones_ = new TempDir;
    zqtest::CopyDataFiles(zones_->path());
    ready_ = true;
    for (const SearchSetup& s : ZoneSearches()) {
      zqtest::PrepareSearch(*zones_, s);
      const zqtest::RunResult r = zqtest::RunProgram(zones_->path(), "\n\n\n");
      if (r.exit_code != 0 || !fs::exists(zones_->file(s.root + "-RrToDis.bim"))) ready_ = false;
      // Only the record and the table are needed.
      for (const char* suffix : {"-Sr.bim", "-RrtoSr.bim", "-RrAscii.txt", "-Summary.txt"})
        fs::remove(zones_->file(s.root + suffix));
    }
    // The move algebra and the Discord lookup run here, in-process.
    fs::current_path(zones_->path());
    if (!std::freopen("/dev/null", "rb", stdin)) ready_ = false;
  }
  static void TearDownTestSuite() {
    fs::current_path(home_);
    delete zones_;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "the zone searches failed"; }

  static const fs::path& Zones() { return zones_->path(); }

  // The state `moves` (signed, as the dialogue takes them) give from `from`.
  static std::vector<int> Apply(std::vector<int> from, const std::vector<int>& moves) {
    zq::AttVec v{};
    for (std::size_t L = 0; L < from.size(); ++L) v[static_cast<int>(L) + 1] = from[L];
    for (int m : moves) zq::AllMoves(static_cast<std::int32_t>(from.size()), v, v, m, 0);
    for (std::size_t L = 0; L < from.size(); ++L) from[L] = v[static_cast<int>(L) + 1];
    return from;
  }
  static std::vector<int> Solved(int cells) { return std::vector<int>(static_cast<std::size_t>(cells), 1); }
  // The state with only the cells of the given homes in it (0 for the others).
  static std::vector<int> Only(std::vector<int> state, const std::vector<int>& homes) {
    for (std::size_t L = 1; L <= state.size(); ++L)
      if (std::find(homes.begin(), homes.end(), static_cast<int>(L)) == homes.end()) state[L - 1] = 0;
    return state;
  }
  static std::vector<int> RandomMoves(std::mt19937& rng, const std::vector<int>& from, int count) {
    std::vector<int> m;
    for (int k = 0; k < count; ++k) m.push_back(from[rng() % from.size()]);
    return m;
  }

  // The solver's own Discord of one zone for a state.
  static int Discord(const std::string& root, const std::vector<int>& state) {
    zq::ResetConfiguration();
    zq::ResetAtoD();
    zq::ResetIndexer();
    // The zone in the slot of its own number.
    const int z = zqtest::ReadEinFile(root + "-Ein.bim").nZ;
    zq::Ein.Ztot = 1;
    zq::Ein.Z[1] = z;
    zq::SetText(zq::Ein.cZrFilename[z], root + "-Ein.bim");
    zq::Ein.RubSize = state.size() == 8 ? 2 : 3;
    zq::AttVec v{};
    zq::Arr<std::int32_t, 0, 9> d{};
    zq::AtoD(20, v, d, 0);
    for (std::size_t L = 0; L < state.size(); ++L) v[static_cast<int>(L) + 1] = state[L];
    zq::AtoD(static_cast<std::int8_t>(state.size()), v, d, 0);
    zq::ResetAtoD();
    return d[z];
  }

 private:
  static inline fs::path home_;
  static inline TempDir* zones_ = nullptr;
  static inline bool ready_ = false;
};

TEST_F(PathTest, PocketPathsAreAsLongAsTheDiscordAndSolveThePuzzle) {
  std::mt19937 rng(2);
  for (int trial = 0; trial < 12; ++trial) {
    const std::vector<int> state = Apply(Solved(8), RandomMoves(rng, kMinus, 30));
    const int discord = Discord("Pocket", state);
    ASSERT_GE(discord, 0);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
    const PathRun r = RunPath(dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(r.oneLine) << r.out;
    EXPECT_EQ(static_cast<int>(r.moves.size()), discord) << r.out;
    EXPECT_EQ(Apply(state, r.moves), Solved(8)) << r.out;
  }
}

TEST_F(PathTest, CubeStagesAreEachAsShortAsTheirZonesAllowAndKeepTheEarlierZonesSolved) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 6; ++trial) {
    // The cells of the two zones only: the line must bring every cell home.
    const std::vector<int> state =
        Only(Apply(Solved(20), RandomMoves(rng, zqtest::AllMoves(), 30)), {1, 2, 8, 16, 19, 20});
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {3, state, {"Quad", "Pair"}});
    // --first: each stage as short as it can be, one after the other.
    const PathRun r = RunPath(dir.path(), {"--first"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(r.oneLine) << r.out;
    ASSERT_EQ(r.stages.size(), 2u) << r.err;
    const int quad = Discord("Quad", state);
    EXPECT_EQ(r.stages[0].first, quad);
    EXPECT_EQ(r.stages[0].second, quad) << "the quad's stage is as long as its Discord";
    ASSERT_EQ(r.stages[0].second + r.stages[1].second, static_cast<int>(r.moves.size()));

    const std::vector<int> first(r.moves.begin(), r.moves.begin() + r.stages[0].second);
    const std::vector<int> afterFirst = Apply(state, first);
    EXPECT_EQ(Discord("Quad", afterFirst), 0);
    const int pair = Discord("Pair", afterFirst);
    EXPECT_EQ(r.stages[1].second, pair) << "the pair's stage is as long as its Discord";
    const std::vector<int> end = Apply(state, r.moves);
    EXPECT_EQ(Discord("Quad", end), 0);
    EXPECT_EQ(Discord("Pair", end), 0);
  }
}

TEST_F(PathTest, EveryThreadCountGivesTheSameLine) {
  std::mt19937 rng(4);
  for (int trial = 0; trial < 4; ++trial) {
    const std::vector<int> state = Apply(Solved(8), RandomMoves(rng, kMinus, 30));
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
    const PathRun one = RunPath(dir.path(), {}, "1");
    ASSERT_EQ(one.exit_code, 0) << one.err;
    for (const char* threads : {"2", "5", "0"}) {
      const PathRun many = RunPath(dir.path(), {}, threads);
      EXPECT_EQ(many.out, one.out) << "ZQ_THREADS=" << threads;
    }
  }
  // Threads share the top of the tree only of long searches: a 3x3x3 stage
  // over several zones with a deep bound.
  const std::vector<int> state = Apply(Solved(20), {1, 5, 10, 13, 6, 17, 2, 9, 15, 5, 10, 1});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {3, state, {"Quad", "Front", "Back", "EdgesA", "EdgesB"}});
  const PathRun one = RunPath(dir.path(), {}, "1");
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(Apply(state, one.moves), Solved(20));
  EXPECT_EQ(RunPath(dir.path(), {}, "6").out, one.out);
}

TEST_F(PathTest, ASolvedStatePrintsAnEmptyLine) {
  for (const SolverSetup& s : {SolverSetup{2, Solved(8), {"Pocket"}},
                               SolverSetup{3, Solved(20), {"Quad", "Front", "Back", "EdgesA", "EdgesB"}},
                               SolverSetup{3, Only(Solved(20), {1, 2, 8, 16, 19, 20}), {"Quad", "Pair"}}}) {
    TempDir dir;
    MakeSolverFolder(dir, Zones(), s);
    const PathRun r = RunPath(dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "\n");
  }
}

// An attitude that takes the cell at home `home` to location `to`.
int AttitudeTo(int home, int to) {
  for (int a = 2; a <= 24; ++a)
    if (zq::NLAV(a, home) == to) return a;
  return 0;
}

TEST_F(PathTest, BadInputEndsWithStatusTwoAndSaysWhy) {
  // Corners 2 and 8 swapped by a half turn of the X+ side: corner 2 lies
  // where the "-" side moves' indexer withholds the place.
  const std::vector<int> withheld = Only(Apply(Solved(20), {14}), {1, 2, 3, 4});
  // A 2x2x2 state beyond the shallow zone's three levels.
  const std::vector<int> deep = Apply(Solved(8), {2, 5, 17, 10, 1, 15});
  ASSERT_GT(Discord("Pocket", deep), 3);

  struct Case {
    const char* name;
    SolverSetup setup;
    std::string expected;             // part of the message
    void (*spoil)(const TempDir&) = nullptr;
  };
  const std::vector<Case> cases = {
      {"a zone record that is not there", {3, Solved(20), {"Quad", "Nowhere"}}, "zone 2 refused: did not find"},
      {"a zone without its table", {2, Solved(8), {"Pocket"}}, "distance table",
       [](const TempDir& d) { fs::remove(d.file("Pocket-RrToDis.bim")); }},
      {"a table cut short", {2, Solved(8), {"Pocket"}}, "zone 1 refused",
       [](const TempDir& d) { fs::resize_file(d.file("Pocket-RrToDis.bim"), 1000); }},
      {"a zone of the other puzzle", {3, Solved(20), {"Pocket"}}, "zone 1 refused"},
      {"a state the zone cannot index", {3, withheld, {"Front"}, "", {2}}, "no index in zone 2"},
      {"a state the zone's search never reached", {2, deep, {"Shallow"}}, "never reached"},
      {"no zone at all", {2, Solved(8), {}}, "no zone"},
      {"a solved mask that the zone's moves cannot meet", {3, Only(Apply(Solved(20), {3}), {1, 2, 8, 16, 19, 20}), {"Pair"}, "", {2}},
       "needs the cell of home location 8 solved, and the moves of its stage cannot bring it home"},
      {"a cell no zone holds, off home", {3, Apply(Solved(20), {1}), {"Quad", "Pair"}},
       "no zone holds the cell of home location 3, which is at"},
      {"a cell no zone holds, that the zones' moves take from home", {3, Solved(20), {"Quad", "Pair"}},
       "no zone holds the cell of home location 3, which move"},
      {"no configuration", {2, Solved(8), {"Pocket"}}, "no configuration file",
       [](const TempDir& d) { fs::remove(d.file("solve.nml")); }},
      {"a faulty namelist", {2, Solved(8), {"Pocket"}, "  Ein%NoSuchField = 1\n"}, "NnNml"},
      // The namelist's faults word by word, the one ZQ3.ini names and the default.
      {"the namelist ZQ3.ini names is not there", {2, Solved(8), {"Pocket"}},
       "zq-path: no configuration file \"solve.nml\" (named by ZQ3.ini)\n",
       [](const TempDir& d) { fs::remove(d.file("solve.nml")); }},
      {"neither ZQ3.ini nor the default namelist", {2, Solved(8), {"Pocket"}},
       "zq-path: no configuration file \"ZQ-RC-R3-Scrambler.nml\"\n",
       [](const TempDir& d) { fs::remove(d.file("ZQ3.ini")); }},
      {"a field not in the group", {2, Solved(8), {"Pocket"}, "  Ein%NoSuchField = 1\n"},
       "zq-path: \"solve.nml\": the group NnNml cannot be read: line "},
      {"a puzzle size the path finder does not know", {2, Solved(8), {"Pocket"}, "  Ein%RubSize = 4\n"},
       "RubSize"},
      // A data file that ends the run on the way in (its own status is 1).
      {"a move table cut short", {2, Solved(8), {"Pocket"}},
       "zq-path: Data-Emulator.txt ends within its five header lines",
       [](const TempDir& d) { zqtest::WriteFile(d.file("Data-Emulator.txt"), "only one line\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), c.setup);
    if (c.spoil) c.spoil(dir);
    const PathRun r = RunPath(dir.path());
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("zq-path: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

TEST_F(PathTest, OptionsAndLimits) {
  const std::vector<int> state = Apply(Solved(8), {2, 5, 17, 10, 1, 15});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
  ASSERT_GE(Discord("Pocket", state), 3);

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;       // the whole standard output, or "" to skip
    std::string err;       // part of the error stream
  };
  const std::vector<Case> cases = {
      {{"--max-length", "2"}, 1, "\n", "no path of at most 2 moves"},
      {{"--time-limit", "0.000000001"}, 1, "\n", "time limit"},
      {{"--max-length"}, 2, "", "--max-length takes"},
      {{"--max-length", "two"}, 2, "", "--max-length takes"},
      {{"--time-limit", "-1"}, 2, "", "--time-limit takes"},
      {{"--frobnicate"}, 2, "", "unknown option"},
  };
  for (const Case& c : cases) {
    const PathRun r = RunPath(dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << "\n" << r.err;
  }
  const PathRun help = RunPath(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* part : {"--max-length N", "--time-limit SECONDS", "ZQ_THREADS", "Exit status"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  // A limit that leaves room finds the path.
  EXPECT_EQ(RunPath(dir.path(), {"--max-length", "11", "--time-limit", "60"}).exit_code, 0);
}

// The dialogue, given the line one move per prompt and then the solved check.
std::string Dialogue(const TempDir& dir, const std::vector<int>& moves) {
  std::string input = "\n";
  for (int m : moves) input += std::to_string(m) + "\n";
  input += "19\n0\n";
  const zqtest::RunResult r = zqtest::RunProgram(dir.path(), input);
  EXPECT_EQ(r.exit_code, 0);
  return r.out;
}

TEST_F(PathTest, TheLineTypedIntoTheDialogueSolvesEveryCell) {
  struct Case {
    SolverSetup setup;
    std::string solved;  // the solved check's first line
  };
  const std::vector<Case> cases = {
      {{2, Apply(Solved(8), {2, 5, 17, 10, 1, 15, 6, 13, 9}), {"Pocket"}}, "cVAin = aaaaaaaa............   Solved:"},
      {{3, Apply(Solved(20), {1, 5, 10, 13, 6, 17, 2, 9}), {"Quad", "Front", "Back", "EdgesA", "EdgesB"}},
       "cVAin = aaaaaaaaaaaaaaaaaaaa   Solved:"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeSolverFolder(dir, Zones(), c.setup);
    const PathRun r = RunPath(dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(r.moves.empty());
    // The solved check follows the prompt on its line.
    EXPECT_TRUE(zqtest::Contains(Dialogue(dir, r.moves), c.solved)) << r.out;
  }
}

// R U R' U' R' F R2 U' R' U' R U R' F' on the three "-" sides: corners 1 and
// 2 (or another pair of one side) and two edges change places.
const std::vector<int> kSwaps = {2, 10, 1, 9, 1, 6, 13, 9, 1, 9, 2, 10, 1, 5};
const std::vector<std::string> kAllZones = {"Quad", "Front", "Back", "EdgesA", "EdgesB"};

TEST_F(PathTest, AStateNoMovesReachIsRefusedAtOnceNamingTheRule) {
  const std::string prefix = "zq-path: the state of Ein%VA cannot be reached by moves: ";
  std::vector<int> cornersTurned = Apply(Solved(20), {1});  // then every edge put back home
  for (int L = 9; L <= 20; ++L) cornersTurned[static_cast<std::size_t>(L - 1)] = 1;
  std::vector<int> twisted = Solved(20), flipped = Solved(20), pocket = Solved(8);
  twisted[0] = AttitudeTo(1, 1);
  flipped[8] = AttitudeTo(9, 9);
  pocket[0] = AttitudeTo(1, 1);
  const std::vector<int> swaps = Apply(Solved(20), kSwaps);
  std::vector<int> corners = swaps, edges = swaps;
  for (int L = 9; L <= 20; ++L) corners[static_cast<std::size_t>(L - 1)] = 1;
  for (int L = 1; L <= 8; ++L) edges[static_cast<std::size_t>(L - 1)] = 1;
  struct Case {
    const char* name;
    SolverSetup setup;
    std::string rule;
  };
  const std::vector<Case> cases = {
      {"the corners in odd order, every edge at home", {3, cornersTurned, kAllZones},
       "the corners are in odd order and the edges in even order"},
      {"two corners swapped", {3, corners, kAllZones}, "the corners are in odd order and the edges in even order"},
      {"two edges swapped", {3, edges, kAllZones}, "the corners are in even order and the edges in odd order"},
      {"one corner twisted", {3, twisted, kAllZones}, "the corners' twists add up to"},
      {"one edge flipped", {3, flipped, kAllZones}, "an odd number of edges are flipped"},
      {"one corner of the 2x2x2 twisted", {2, pocket, {"Pocket"}}, "the corners' twists add up to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), c.setup);
    const PathRun r = RunPath(dir.path());
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(zqtest::Contains(r.err, prefix + c.rule)) << r.err;
    EXPECT_TRUE(r.stages.empty()) << "refused before any stage: " << r.err;
  }
  // Two corners and two edges swapped is a state moves reach: searched for,
  // not refused (here stopped by a short limit); on the 2x2x2, two corners
  // swapped alone are solved.
  TempDir both;
  MakeSolverFolder(both, Zones(), {3, swaps, kAllZones});
  const PathRun searched = RunPath(both.path(), {"--max-length", "1"});
  EXPECT_EQ(searched.exit_code, 1) << searched.err;
  EXPECT_FALSE(zqtest::Contains(searched.err, "cannot be reached")) << searched.err;
  TempDir two;
  const std::vector<int> pocketSwap = Apply(Solved(8), kSwaps);
  MakeSolverFolder(two, Zones(), {2, pocketSwap, {"Pocket"}});
  const PathRun solved = RunPath(two.path());
  ASSERT_EQ(solved.exit_code, 0) << solved.err;
  EXPECT_EQ(Apply(pocketSwap, solved.moves), Solved(8));
}

// The index of `state` in the folder's zone k (from 1, in the order of Ein%Z).
std::int64_t IndexIn(const TempDir& dir, std::size_t k, const std::vector<int>& state) {
  zq::path::Problem p;
  std::string why;
  const bool loaded = zq::path::LoadProblem(p, dir.path(), why);
  EXPECT_TRUE(loaded) << why;
  zq::path::State s{};
  for (std::size_t L = 0; L < state.size(); ++L) s[L] = static_cast<std::uint8_t>(state[L]);
  return loaded && k >= 1 && k <= p.zones.size() ? p.zones[k - 1]->indexer.IndexByHome(s.data()) : 0;
}

// Changes one entry of a distance table in place; gives the entry it held.
int SetEntry(const std::string& table, std::int64_t index, int value) {
  std::FILE* f = std::fopen(table.c_str(), "r+b");
  EXPECT_NE(f, nullptr) << table;
  if (f == nullptr) return -2;
  std::fseek(f, static_cast<long>(index - 1), SEEK_SET);
  const int old = static_cast<std::int8_t>(std::fgetc(f));
  std::fseek(f, static_cast<long>(index - 1), SEEK_SET);
  std::fputc(static_cast<unsigned char>(static_cast<std::int8_t>(value)), f);
  std::fclose(f);
  return old;
}

// The zones' sums files taken away: what is left to catch a lying table is
// the search's own checks and the proof (a zone with its sums file refuses
// the changed table before any of them, see the zone sums tests).
void Unverified(const TempDir& dir) {
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().ends_with("-Sums.txt")) fs::remove(e.path());
}

// A table that lies, an entry changed inside its range, is never believed:
// zq-path either finds a line that solves the state, as short as the truth
// allows, or ends with status 2 naming the zone, and prints no line.
TEST_F(PathTest, ATableThatLiesIsNeverBelieved) {
  // `zones`: the zones whose tables were changed, one of which is named.
  auto expectNotBelieved = [](const PathRun& r, const std::vector<int>& state, const std::vector<int>& zones,
                              std::size_t truth) {
    if (r.exit_code == 0) {
      EXPECT_EQ(Apply(state, r.moves), Solved(static_cast<int>(state.size()))) << r.out;
      EXPECT_EQ(r.moves.size(), truth) << r.out;
    } else {
      EXPECT_EQ(r.exit_code, 2) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(zqtest::Contains(r.err, "zq-path: ")) << r.err;
      bool named = false;
      for (int z : zones) named |= zqtest::Contains(r.err, "zone " + std::to_string(z));
      EXPECT_TRUE(named) << r.err;
    }
  };
  const std::vector<int> state = Apply(Solved(8), {2, 5, 17, 10, 1, 15});
  const int discord = Discord("Pocket", state);
  ASSERT_GE(discord, 3);
  ASSERT_LE(discord, 5);
  for (const int lie : {0, discord + 6}) {
    SCOPED_TRACE("the start state's entry set to " + std::to_string(lie));
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
    Unverified(dir);
    const std::int64_t index = IndexIn(dir, 1, state);
    ASSERT_GT(index, 0);
    ASSERT_EQ(SetEntry(dir.file("Pocket-RrToDis.bim"), index, lie), discord);
    const PathRun r = RunPath(dir.path());
    expectNotBelieved(r, state, {1}, static_cast<std::size_t>(discord));
    // What this build says.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(zqtest::Contains(r.err, lie == 0 ? "zone 1's table Pocket-RrToDis.bim reads 0 for a state in which"
                                                 : "zone 1's table Pocket-RrToDis.bim reads " + std::to_string(lie) +
                                                       " and then"))
        << r.err;
  }
  {
    SCOPED_TRACE("a state one move from solved that reads 0");
    const std::vector<int> near = Apply(Solved(8), {2});
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, near, {"Pocket"}});
    Unverified(dir);
    ASSERT_EQ(SetEntry(dir.file("Pocket-RrToDis.bim"), IndexIn(dir, 1, near), 0), 1);
    const PathRun r = RunPath(dir.path());
    expectNotBelieved(r, near, {1}, 1);
  }
  // On the 3x3x3, the state the quad's stage leaves reads 0 in every zone of
  // the last stage: as if that stage had nothing left to do.
  const std::vector<int> cube = Apply(Solved(20), {3, 1, 5, 10, 13, 6, 17, 2, 9});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {3, cube, kAllZones});
  Unverified(dir);
  const PathRun truth = RunPath(dir.path());
  ASSERT_EQ(truth.exit_code, 0) << truth.err;
  ASSERT_EQ(truth.stages.size(), 2u);
  const std::vector<int> afterQuad =
      Apply(cube, std::vector<int>(truth.moves.begin(), truth.moves.begin() + truth.stages[0].second));
  std::vector<int> spoilt;
  for (std::size_t zone = 2; zone <= kAllZones.size(); ++zone) {
    if (Discord(kAllZones[zone - 1], afterQuad) == 0) continue;
    ASSERT_GT(SetEntry(dir.file(kAllZones[zone - 1] + "-RrToDis.bim"), IndexIn(dir, zone, afterQuad), 0), 0);
    spoilt.push_back(static_cast<int>(zone));
  }
  ASSERT_FALSE(spoilt.empty());
  const PathRun r = RunPath(dir.path());
  expectNotBelieved(r, cube, spoilt, truth.moves.size());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(zqtest::Contains(r.err, "reads 0 for a state in which")) << r.err;
  EXPECT_TRUE(zqtest::Contains(r.err, "at the start of stage 2")) << r.err;
}

// The proof itself, on lines that do not solve: each is refused naming the
// zone it leaves unsolved, or the cell; the line found passes.
TEST_F(PathTest, TheProofRefusesALineThatDoesNotSolve) {
  struct Folder {
    SolverSetup setup;
    std::size_t stage;  // the stage whose line is spoilt (from 0)
  };
  for (const Folder& f : {Folder{{2, Apply(Solved(8), {2, 5, 17, 10, 1, 15}), {"Pocket"}}, 0},
                          Folder{{3, Apply(Solved(20), {3, 1, 5, 10, 13, 6}), kAllZones}, 0},
                          Folder{{3, Apply(Solved(20), {3, 1, 5, 10, 13, 6}), kAllZones}, 1}}) {
    TempDir dir;
    MakeSolverFolder(dir, Zones(), f.setup);
    zq::path::Problem p;
    std::string why;
    ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
    const zq::path::Result r = zq::path::FindPath(p, zq::path::Limits{});
    ASSERT_EQ(r.outcome, zq::path::Outcome::kSolved) << r.message;
    EXPECT_EQ(zq::path::ProofFault(p, r), "");
    ASSERT_GT(r.stages[f.stage].length, 0);
    std::size_t end = 0;  // where the spoilt stage's line ends
    for (std::size_t k = 0; k <= f.stage; ++k) end += static_cast<std::size_t>(r.stages[k].length);
    const std::string zone = "zone " + std::to_string(p.stages[f.stage].own[0]->number);

    zq::path::Result shorter = r;  // the stage's last move left out
    shorter.path.erase(shorter.path.begin() + static_cast<std::ptrdiff_t>(end) - 1);
    --shorter.stages[f.stage].length;
    const std::string after = "after stage " + std::to_string(f.stage + 1) + ", ";
    EXPECT_TRUE(zqtest::Contains(zq::path::ProofFault(p, shorter), after + zone + " is not solved"))
        << zq::path::ProofFault(p, shorter);
    zq::path::Result other = r;  // its last move another of its moves
    int& last = other.path[end - 1];
    last = p.stages[f.stage].moves[0] == last ? p.stages[f.stage].moves[1] : p.stages[f.stage].moves[0];
    EXPECT_TRUE(zqtest::Contains(zq::path::ProofFault(p, other), after + zone + " is not solved"))
        << zq::path::ProofFault(p, other);
    zq::path::Result foreign = r;  // a move the stage does not make
    foreign.path[end - 1] = 3;
    if (p.rubSize == 2) {
      EXPECT_TRUE(zqtest::Contains(zq::path::ProofFault(p, foreign), "(code 3) is not one of the stage's moves"));
    }
    zq::path::Result cut = r;  // cut by a limit after the stage, spoilt: refused too
    cut.outcome = zq::path::Outcome::kLimited;
    cut.path = shorter.path;
    cut.path.resize(end - 1);
    cut.stages = shorter.stages;
    cut.stages.resize(f.stage + 1);
    EXPECT_TRUE(zqtest::Contains(zq::path::ProofFault(p, cut), after + zone + " is not solved"));
  }
  // A cell that no zone holds and the line leaves off home (a configuration
  // zq-path refuses before it searches) fails the proof of the whole state.
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {2, Apply(Solved(8), {2, 5}), {"Pocket"}});
  zq::path::Problem p;
  std::string why;
  ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
  const zq::path::Result r = zq::path::FindPath(p, zq::path::Limits{});
  ASSERT_EQ(r.outcome, zq::path::Outcome::kSolved) << r.message;
  p.start[7] = static_cast<std::uint8_t>(AttitudeTo(8, 8));
  EXPECT_TRUE(zqtest::Contains(zq::path::ProofFault(p, r), "the line leaves the cell of home location 8 at"))
      << zq::path::ProofFault(p, r);
  EXPECT_TRUE(zqtest::Contains(zq::path::CellNoZoneHolds(p), "no zone holds the cell of home location 8"));
}

// Along random walks over `moves`, the two numbers moved by their tables are
// those of the state moved cell by cell, and the laid-out table gives the
// zone's own Discord.
void ExpectFollowed(const zq::path::Problem& p, const zq::path::Stage& s, const zq::path::Zone& z,
                    const zq::path::Coordinates& c, const std::vector<int>& moves, int cells, std::mt19937& rng) {
  (void)s;
  for (int walk = 0; walk < 50; ++walk) {
    zq::path::State st{};
    for (int L = 0; L < cells; ++L) st[static_cast<std::size_t>(L)] = 1;
    std::uint32_t a = 0, t = 0;
    ASSERT_TRUE(c.Of(st, a, t));
    ASSERT_FALSE(c.packed.empty());
    int before = 0;
    for (int step = 0; step < 40; ++step) {
      const int m = moves[rng() % moves.size()];
      zq::path::State next;
      p.Apply(st, m, next);
      st = next;
      a = c.arrange[a * 19u + static_cast<std::uint32_t>(m)];
      t = c.twist[t * 19u + static_cast<std::uint32_t>(m)];
      std::uint32_t a2 = 0, t2 = 0;
      ASSERT_TRUE(c.Of(st, a2, t2));
      ASSERT_EQ(a, a2);
      ASSERT_EQ(t, t2);
      ASSERT_EQ(c.table[static_cast<std::size_t>(a) * c.twists + t], z.Discord(st));
      // Packed, from the Discord before the move.
      ASSERT_EQ(zq::path::Unpacked(c.packed.data(), static_cast<std::uint64_t>(a) * c.twists + t, before),
                z.Discord(st));
      before = z.Discord(st);
    }
  }
}

// The paths, node counts and children looked at are the same whether a
// stage follows its zones and reads their tables packed from the start, or
// never; `packed`: how many zones the last stage then reads packed.
void ExpectTheSamePaths(const zq::path::Problem& p, int packed) {
  for (unsigned threads : {1u, 3u}) {
    zq::path::Limits never, always;
    never.followAfter = 1e9;
    always.followAfter = 0;
    always.packFrom = 1;
    never.threads = always.threads = threads;
    const zq::path::Result r1 = zq::path::FindPath(p, never);
    ASSERT_EQ(r1.outcome, zq::path::Outcome::kSolved);
    // No longer than the stages were: a bound that overestimates then ends
    // the search at once instead of after every length up to 30.
    always.maxLength = 1;
    for (const zq::path::StageReport& s : r1.stages) always.maxLength = std::max(always.maxLength, s.length);
    const zq::path::Result r2 = zq::path::FindPath(p, always);
    ASSERT_EQ(r2.outcome, zq::path::Outcome::kSolved);
    EXPECT_EQ(r1.path, r2.path);
    EXPECT_EQ(r1.stages.back().packed, 0);
    EXPECT_EQ(r2.stages.back().packed, packed);
    if (threads == 1) {
      EXPECT_EQ(r1.stages.back().nodes, r2.stages.back().nodes);
      EXPECT_EQ(r1.stages.back().children, r2.stages.back().children);
    }
  }
}

// The whole 2x2x2 under its "-" side moves can be followed by coordinates. A zone whose places the moves
// carry elsewhere (the front corners) cannot be followed, nor can a state
// with a cell outside the zone's places. Paths stay as they were.
TEST_F(PathTest, CoordinatesFollowAZoneAsItsCellsDoAndLeaveThePathsAsTheyWere) {
  std::mt19937 rng(7);
  {
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {3, Solved(20), {"Quad", "Front"}});
    zq::path::Problem p;
    std::string why;
    ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
    ASSERT_EQ(p.stages.size(), 2u);
    zq::path::Coordinates c;
    EXPECT_EQ(zq::path::MakeCoordinates(p, p.stages[1], *p.stages[1].own[0], 2, 1e9, 1 << 23, c),
              zq::path::Followable::kNever);
  }
  for (int trial = 0; trial < 3; ++trial) {
    const std::vector<int> state = Apply(Solved(8), RandomMoves(rng, kMinus, 30));
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
    zq::path::Problem p;
    std::string why;
    ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
    ASSERT_EQ(p.stages.size(), 1u);
    const zq::path::Stage& s = p.stages[0];
    const zq::path::Zone& z = *s.own[0];
    if (trial == 0) {
      zq::path::Coordinates c;
      ASSERT_EQ(zq::path::MakeCoordinates(p, s, z, 3, 1e9, 1 << 23, c), zq::path::Followable::kMade);
      EXPECT_TRUE(c.summed) << "a corner's turns add up to 0 over the places";
      EXPECT_EQ(static_cast<std::int64_t>(c.arrangements) * c.twists * 3, z.indexer.Size());
      EXPECT_EQ(zq::path::MakeCoordinates(p, s, z, 1, 1e9, 1000, c), zq::path::Followable::kNever)
          << "too large a table";
      EXPECT_EQ(zq::path::MakeCoordinates(p, s, z, 1, 1e-6, 1 << 23, c), zq::path::Followable::kLater)
          << "no time for the layout yet";
      ASSERT_EQ(zq::path::MakeCoordinates(p, s, z, 1, 1e9, 1 << 23, c), zq::path::Followable::kMade);
      ExpectFollowed(p, s, z, c, kMinus, 8, rng);
      // Packed only where every move can be undone by one of the zone's.
      EXPECT_TRUE(zq::path::MovesUndone(p, s, z));
      zq::path::Stage oneWay = s;
      oneWay.moves = {1, 5, 9};
      zq::path::Zone& own = *p.zones[0];
      const std::vector<int> kept = own.moves;
      own.moves = oneWay.moves;
      EXPECT_FALSE(zq::path::MovesUndone(p, oneWay, own)) << "quarter turns one way only";
      zq::path::Coordinates unpacked;
      EXPECT_EQ(zq::path::MakeCoordinates(p, oneWay, own, 1, 1e9, 1 << 23, unpacked), zq::path::Followable::kMade);
      EXPECT_TRUE(unpacked.packed.empty());
      own.moves = kept;
      zq::path::State outside{};
      for (int L = 0; L < 8; ++L) outside[static_cast<std::size_t>(L)] = 1;
      outside[0] = static_cast<std::uint8_t>(AttitudeTo(1, 8));  // corner 1 where the fixed corner is
      std::uint32_t a = 0, t = 0;
      EXPECT_FALSE(c.Of(outside, a, t));
      outside[0] = static_cast<std::uint8_t>(AttitudeTo(1, 1));  // corner 1 turned in its place
      EXPECT_FALSE(c.Of(outside, a, t)) << "its turns no longer add up to 0";
    }
    ExpectTheSamePaths(p, 1);
  }
}

// Zones that cannot be followed by coordinates (corners the moves carry
// elsewhere, some of the edges) are read packed, with the same paths.
TEST_F(PathTest, PackedTablesLeaveThePathsAsTheyWere) {
  TempDir dir;
  MakeSolverFolder(dir, Zones(),
                   {3, Apply(Solved(20), {1, 5, 10, 13, 6, 17, 2, 9, 15, 5, 10, 1}),
                    {"Quad", "Front", "Back", "EdgesA", "EdgesB"}});
  zq::path::Problem p;
  std::string why;
  ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
  ASSERT_EQ(p.stages.size(), 2u);
  ASSERT_EQ(p.stages[1].bounds.size(), 4u);
  ExpectTheSamePaths(p, 4);
}

// Under a limit on its address space (RLIMIT_AS): with too little for its
// tables zq-path ends with one line naming what and how much, exit status
// 2, nothing on standard output; with a little more it takes fewer threads
// (or walkers, or reads a table unpacked) and prints the line it prints
// without a limit. Never a signal.
TEST_F(PathTest, MemoryThatCannotBeHadEndsWithOneLineOrASmallerWayToTheSameLine) {
  if (!zqtest::kAddressLimitsWork) GTEST_SKIP() << zqtest::kNoAddressLimits;
  // The 2x2x2 (a table of 11 MB) and the 3x3x3 over five small zones on
  // 15 threads, each under a few limits.
  struct Case {
    int rubSize;
    std::vector<int> state;
    std::vector<std::string> zones;
    std::vector<rlim_t> mib;
  };
  const std::vector<Case> cases = {
      {2, Apply(Solved(8), {1, 5, 10, 13, 6, 17, 2, 9, 1, 5, 9, 13}), {"Pocket"}, {12, 16, 20, 24}},
      {3, Apply(Solved(20), {1, 5, 10, 13, 6, 17, 2, 9, 15, 5, 10, 1}), {"Quad", "Front", "Back", "EdgesA", "EdgesB"},
       {16, 40, 96}}};
  int ended = 0, smaller = 0;
  for (const Case& c : cases) {
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {c.rubSize, c.state, c.zones});
    const PathRun free = RunPath(dir.path(), {}, "15");
    ASSERT_EQ(free.exit_code, 0) << free.err;
    const zqtest::ThreadSetting threads("15");
    for (const rlim_t mib : c.mib) {
      const std::string what = std::to_string(c.rubSize) + "x, " + std::to_string(mib) + " MiB: ";
      const zqtest::Finished f = zqtest::RunWithAddressLimit(dir.path(), "", mib << 20, zqtest::PathProgram());
      ASSERT_EQ(f.signal, 0) << what << f.err;
      if (f.exit_code == 2) {
        ++ended;
        EXPECT_EQ(f.out, "") << what;
        std::vector<std::string> said;
        for (const std::string& line : zqtest::Lines(f.err))
          if (zqtest::Contains(line, "cannot obtain") && !zqtest::Contains(line, "; ")) said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << what << f.err;
        EXPECT_TRUE(said[0].rfind("zq-path: the path finder cannot obtain ", 0) == 0) << said[0];
        continue;
      }
      ASSERT_EQ(f.exit_code, 0) << what << f.err;
      EXPECT_EQ(f.out, free.out) << what;
      smaller += zqtest::Contains(f.err, "; the search goes on with") || zqtest::Contains(f.err, "; it reads the table");
    }
  }
  EXPECT_GT(ended, 0) << "no limit was too small";
  EXPECT_GT(smaller, 0) << "no limit made zq-path take a smaller way";
}

// A table of at least kCopiedBytes is read, once its copy on 2 MB pages is
// made, from the copy, which holds the file's bytes; not before the search
// has had a moment of its own. A smaller table stays mapped, and a table
// dropped while its copy waits ends at once.
TEST(MappedTableTest, ALargeTableIsReadFromACopyOfTheSameBytes) {
  TempDir dir;
  const std::int64_t size = zq::path::MappedTable::kCopiedBytes + 12345;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  zqtest::WriteFile(dir.file("Big.bim"), bytes);
  zqtest::WriteFile(dir.file("Small.bim"), bytes.substr(0, 1000));
  std::string why;
  zq::path::MappedTable big, small;
  ASSERT_TRUE(big.Map(dir.file("Big.bim"), why)) << why;
  ASSERT_TRUE(small.Map(dir.file("Small.bim"), why)) << why;
  EXPECT_EQ(big.size(), size);
  big.StartCopy();
  small.StartCopy();
  EXPECT_FALSE(big.Copied()) << "the copy waits for the search to have run a while";
  for (int wait = 0; wait < 400 && !big.Copied(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(big.Copied());
  EXPECT_EQ(std::memcmp(big.data(), bytes.data(), bytes.size()), 0);
  EXPECT_FALSE(small.Copied());
  EXPECT_EQ(std::memcmp(small.data(), bytes.data(), 1000), 0);
  {
    zq::path::MappedTable dropped;
    ASSERT_TRUE(dropped.Map(dir.file("Big.bim"), why)) << why;
    dropped.StartCopy();
  }
}

}  // namespace

namespace {

// The files of a search of the name root Back (corners 5..7 under the "-"
// side moves, zone 3) made with another cell order: its table has the size
// and the count of distances of the genuine one.
std::map<std::string, std::string> ReorderedBack() {
  TempDir dir;
  SearchSetup s;
  s.root = "Back";
  s.rubSize = 3;
  s.cells = {6, 5, 7};
  s.moves = kMinus;
  s.nZ = 3;
  zqtest::PrepareSearch(dir, s);
  const zqtest::RunResult r = zqtest::RunProgram(dir.path(), "\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> files;
  for (const char* e : {"-Ein.bim", "-RrToDis.bim", "-Sums.txt"}) files[e] = zqtest::ReadFile(dir.file(std::string("Back") + e));
  return files;
}

}  // namespace

TEST_F(PathTest, AZoneWhoseFilesDisagreeIsRefusedNamingTheFileAndWhat) {
  const std::map<std::string, std::string> other = ReorderedBack();
  ASSERT_NE(other.at("-RrToDis.bim"), zqtest::ReadFile((Zones() / "Back-RrToDis.bim").string()));
  const std::vector<int> state = Apply(Solved(20), {1, 5, 9});
  const std::string since = " (the file was changed, comes from another search, or a search replaced it while it was read)";
  struct Case {
    const char* name;
    SolverSetup setup;
    std::function<void(const TempDir&)> spoil;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a table entry changed inside its range", {3, state, {"Quad", "Front", "Back"}},
       [](const TempDir& d) {
         std::string t = zqtest::ReadFile(d.file("Back-RrToDis.bim"));
         const auto at = t.find('\2');
         t[at] = '\3';
         zqtest::WriteFile(d.file("Back-RrToDis.bim"), t);
       },
       "zq-path: zone 3 refused: the XXH3 checksum of Back-RrToDis.bim is "},
      // Also what a reader sees that read the record and the sums before a
      // search of the root put its new set in place, and the table after.
      {"the table of another search of the root, with another cell order", {3, state, {"Quad", "Front", "Back"}},
       [&](const TempDir& d) { zqtest::WriteFile(d.file("Back-RrToDis.bim"), other.at("-RrToDis.bim")); },
       "zq-path: zone 3 refused: the XXH3 checksum of Back-RrToDis.bim is "},
      // The record read before that commit, the sums and the table after.
      {"a record of the earlier set beside the sums and table of the new one", {3, state, {"Quad", "Front", "Back"}},
       [&](const TempDir& d) {
         zqtest::WriteFile(d.file("Back-RrToDis.bim"), other.at("-RrToDis.bim"));
         zqtest::WriteFile(d.file("Back-Sums.txt"), other.at("-Sums.txt"));
       },
       "zq-path: zone 3 refused: the XXH3 checksum of Back-Ein.bim is "},
      {"zone 3's record under zone 2's name, with zone 2's sums", {3, state, {"Quad", "Front"}},
       [](const TempDir& d) { fs::copy_file(Zones() / "Back-Ein.bim", d.file("Front-Ein.bim"), fs::copy_options::overwrite_existing); },
       "zq-path: zone 2 refused: the XXH3 checksum of Front-Ein.bim is "},
      {"zone 3's record under zone 2's name, alone", {3, state, {"Quad", "Front"}},
       [](const TempDir& d) {
         fs::copy_file(Zones() / "Back-Ein.bim", d.file("Front-Ein.bim"), fs::copy_options::overwrite_existing);
         fs::copy_file(Zones() / "Back-RrToDis.bim", d.file("Back-RrToDis.bim"));
         fs::remove(d.file("Front-Sums.txt"));
       },
       "zq-path: zone 2 refused: its record file \"Front-Ein.bim\": it is the record of zone 3 (its Ein%nZ = 3), not "
       "of zone 2 (Ein%Z(2) = 2)"},
      {"the quad's record listed as zones 2 and 3", {3, state, {"Quad", "Quad"}, "", {2, 3}}, nullptr,
       "zq-path: zone 2 refused: its record file \"Quad-Ein.bim\": it is the record of zone 1 (its Ein%nZ = 1), not of "
       "zone 2 (Ein%Z(1) = 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), c.setup);
    if (c.spoil) c.spoil(dir);
    std::map<std::string, std::string> before;
    for (const auto& f : fs::directory_iterator(dir.path())) before[f.path().filename().string()] = zqtest::ReadFile(f.path().string());
    const PathRun r = RunPath(dir.path(), {}, "", 120);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (c.said.find("XXH3") != std::string::npos) {
      EXPECT_NE(r.err.find(since), std::string::npos) << r.err;
    }
    for (const auto& [name, bytes] : before)
      if (name.front() != '.') {
        EXPECT_EQ(zqtest::ReadFile(dir.file(name)), bytes) << name << " changed";
      }
  }
}

TEST_F(PathTest, AZoneWithoutItsSumsFileIsUsedWithOneNote) {
  const std::vector<int> state = Apply(Solved(8), {1, 5, 9});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {2, state, {"Pocket"}});
  const PathRun with = RunPath(dir.path(), {}, "", 120);
  ASSERT_EQ(with.exit_code, 0) << with.err;
  EXPECT_EQ(with.err.find("unverified"), std::string::npos) << with.err;
  fs::remove(dir.file("Pocket-Sums.txt"));
  const PathRun without = RunPath(dir.path(), {}, "", 120);
  EXPECT_EQ(without.exit_code, 0) << without.err;
  EXPECT_EQ(without.out, with.out);
  const std::string note = "zone 1: Pocket-Ein.bim comes without Pocket-Sums.txt, so its table Pocket-RrToDis.bim is used "
                           "unverified\n";
  const auto at = without.err.find(note);
  ASSERT_NE(at, std::string::npos) << without.err;
  EXPECT_EQ(without.err.find("unverified", at + note.size()), std::string::npos) << "one note";
}

TEST_F(PathTest, AFifoWhereAZoneOrDataFileBelongsIsRefusedWithoutWaiting) {
  struct Case {
    const char* fifo;
    const char* said;
  };
  const Case cases[] = {
      {"Pocket-Ein.bim", "zone 1 refused: its record file \"Pocket-Ein.bim\" cannot be read: it is not a regular file"},
      {"Pocket-RrToDis.bim", "zone 1 refused: its distance table \"Pocket-RrToDis.bim\" is not a regular file"},
      {"Pocket-Sums.txt", "zone 1 refused: its sums file Pocket-Sums.txt cannot be used: it is a FIFO, not a regular file"},
      {"solve.nml", "\"solve.nml\" cannot be opened: it is not a regular file"},
      {"ZQ3.ini", "ZQ3.ini cannot be read: it is not a regular file"},
      {"Data-Indexer.txt", "Data-Indexer.txt cannot be opened for reading: it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {2, Apply(Solved(8), {1, 5}), {"Pocket"}});
    fs::remove(dir.file(c.fifo));
    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0644), 0);
    const PathRun r = RunPath(dir.path(), {}, "", 60);
    EXPECT_EQ(r.exit_code, 2) << "-1: the run waited on the FIFO until the alarm\n" << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(dir.file(c.fifo)));
  }
}

namespace {

const std::vector<int> kPlus = {3, 4, 7, 8, 11, 12, 14, 16, 18};

// The state the line gives, played with the emulator's own move table (the
// moves the scramble job applies), not the path finder's.
std::vector<int> Emulated(std::vector<int> state, const std::vector<int>& moves) {
  zq::ReadMoveTable();
  for (int m : moves)
    for (std::size_t L = 0; L < state.size(); ++L)
      if (state[L] >= 1) state[L] = zq::AECAV(m, state[L], static_cast<int>(L) + 1);
  return state;
}

// Random moves, no two in a row on one side.
std::vector<int> Scramble(std::mt19937& rng, const std::vector<int>& from, int count) {
  std::vector<int> m;
  while (static_cast<int>(m.size()) < count) {
    const int next = from[rng() % from.size()];
    if (m.empty() || zq::path::FaceOf(next) != zq::path::FaceOf(m.back())) m.push_back(next);
  }
  return m;
}

}  // namespace

// The search past the first line: its line solves the state, is never longer
// than the first stage-optimal one (--first), is the same at every thread
// count and at every effort's own setting run after run, and its stages sum
// to it; a smaller effort never finds a shorter line than a larger one.
TEST_F(PathTest, TheLineBeyondTheFirstIsNeverLongerAndTheSameAtEveryThreadCount) {
  std::mt19937 rng(22);
  struct Case {
    const char* name;
    std::vector<int> moves;
  };
  const std::vector<Case> cases = {
      {"any side", Scramble(rng, zqtest::AllMoves(), 8)},
      {"the quad kept", Scramble(rng, kMinus, 11)},
      {"the quad kept, then any side", [&] {
         std::vector<int> m = Scramble(rng, kMinus, 7);
         for (int x : Scramble(rng, zqtest::AllMoves(), 3)) m.push_back(x);
         return m;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> state = Apply(Solved(20), c.moves);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {3, state, kAllZones});
    const PathRun first = RunPath(dir.path(), {"--first"}, "3");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(Emulated(state, first.moves), Solved(20)) << first.out;
    std::size_t previous = first.moves.size();
    for (const char* effort : {"1", "3"}) {
      SCOPED_TRACE(std::string("effort ") + effort);
      const PathRun one = RunPath(dir.path(), {"--effort", effort}, "1");
      ASSERT_EQ(one.exit_code, 0) << one.err;
      ASSERT_TRUE(one.oneLine) << one.out;
      EXPECT_EQ(Emulated(state, one.moves), Solved(20)) << one.out;
      EXPECT_LE(one.moves.size(), previous) << "a larger effort found a longer line";
      previous = one.moves.size();
      ASSERT_EQ(one.stages.size(), 2u) << one.err;
      EXPECT_EQ(one.stages[0].second + one.stages[1].second, static_cast<int>(one.moves.size())) << one.err;
      EXPECT_NE(one.err.find("first stages tried"), std::string::npos) << one.err;
      for (const char* threads : {"3", "15"})
        EXPECT_EQ(RunPath(dir.path(), {"--effort", effort}, threads).out, one.out) << threads;
    }
    // The default is one of them.
    const PathRun plain = RunPath(dir.path(), {}, "2");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_LE(plain.moves.size(), first.moves.size());
    EXPECT_EQ(RunPath(dir.path(), {"--effort", std::to_string(zq::path::Limits{}.effort)}, "1").out, plain.out);
  }
}

// A state whose block of three edges and a corner sits solved at a corner
// other than the quad's (only the "+" sides were turned, which keep the
// block at the corner of the three "-" sides): with the cube turned, the
// zones solve it as the undoing of its scramble or shorter, where the quad,
// taken where it is, needs a first stage of its own. The line, turned back,
// solves the state itself; spoilt, it is refused.
TEST_F(PathTest, ATurnedCubeSolvesAStateWhoseBlockSitsAtAnotherCorner) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 2; ++trial) {
    const std::vector<int> moves = Scramble(rng, kPlus, 9);
    const std::vector<int> state = Apply(Solved(20), moves);
    TempDir dir;
    MakeSolverFolder(dir, Zones(), {3, state, kAllZones});
    const PathRun r = RunPath(dir.path(), {}, "4");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Emulated(state, r.moves), Solved(20)) << r.out;
    EXPECT_LE(r.moves.size(), moves.size()) << r.out;
    EXPECT_NE(r.err.find("found with the cube turned by attitude"), std::string::npos) << r.err;
    ASSERT_EQ(r.stages.size(), 2u);
    EXPECT_EQ(r.stages[0].second, 0) << "the turned quad is solved from the start";
    const PathRun first = RunPath(dir.path(), {"--first"}, "4");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_GT(first.stages.at(0).second, 0) << first.err;

    // In-process: the proof of the turned line, and of the line spoilt.
    zq::path::Problem p;
    std::string why;
    ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
    EXPECT_GT(p.frames.size(), 1u);
    zq::path::Limits limits;
    limits.threads = 2;
    const zq::path::Result found = zq::path::FindPath(p, limits);
    ASSERT_EQ(found.outcome, zq::path::Outcome::kSolved) << found.message;
    ASSERT_NE(found.frame, 0u);
    EXPECT_EQ(found.path, r.moves);
    EXPECT_EQ(zq::path::ProofFault(p, found), "");
    zq::path::Result spoilt = found;
    ASSERT_FALSE(spoilt.path.empty());
    spoilt.path.back() = zq::NCINV(spoilt.path.back()) == spoilt.path.back() ? 1 : zq::NCINV(spoilt.path.back());
    EXPECT_NE(zq::path::ProofFault(p, spoilt), "");
  }
}

// The frames of a chain whose zones do not hold every cell: only the state
// as it is.
TEST_F(PathTest, AChainThatLeavesCellsOutIsSolvedInTheCubeAsItIs) {
  const std::vector<int> state = Only(Apply(Solved(20), {3, 7, 11, 1}), {1, 2, 8, 16, 19, 20});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {3, state, {"Quad", "Pair"}});
  const PathRun r = RunPath(dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Emulated(state, r.moves), Only(Solved(20), {1, 2, 8, 16, 19, 20})) << r.out;
  EXPECT_EQ(r.err.find("turned"), std::string::npos) << r.err;
  zq::path::Problem p;
  std::string why;
  ASSERT_TRUE(zq::path::LoadProblem(p, dir.path(), why)) << why;
  EXPECT_EQ(p.frames.size(), 1u);
}

// Every valued option is taken as "--name value" or "--name=value"; an
// option without a value refuses one; --version names the program.
TEST_F(PathTest, OptionsTakeTheirValueEitherWay) {
  const std::vector<int> state = Apply(Solved(20), {3, 1, 5, 10, 13, 6});
  TempDir dir;
  MakeSolverFolder(dir, Zones(), {3, state, kAllZones});
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // part of the error stream
  };
  const std::vector<Case> cases = {
      {{"--max-length=2"}, 1, "no path of at most 2 moves"},
      {{"--max-length", "2"}, 1, "no path of at most 2 moves"},
      {{"--time-limit=0.000000001"}, 1, "time limit"},
      {{"--effort=7"}, 2, "--effort takes a whole number from 0 to 6"},
      {{"--effort", "x"}, 2, "--effort takes"},
      {{"--effort"}, 2, "--effort takes"},
      {{"--max-length="}, 2, "--max-length takes"},
      {{"--first=1"}, 2, "--first takes no value"},
      {{"--help=x"}, 2, "--help takes no value"},
      {{"--colour=red"}, 2, "unknown option \"--colour=red\""},
  };
  for (const Case& c : cases) {
    const PathRun r = RunPath(dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << "\n" << r.err;
  }
  const PathRun joined = RunPath(dir.path(), {"--effort=1", "--max-length=12"});
  ASSERT_EQ(joined.exit_code, 0) << joined.err;
  EXPECT_EQ(joined.out, RunPath(dir.path(), {"--effort", "1", "--max-length", "12"}).out);
  EXPECT_EQ(RunPath(dir.path(), {"--effort=0"}).out, RunPath(dir.path(), {"--first"}).out);
  const PathRun version = RunPath(dir.path(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "zq-path v1.0\n");
  const PathRun help = RunPath(dir.path(), {"--help"});
  for (const char* part : {"--effort N", "--first", "--version", "default 2"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
}
