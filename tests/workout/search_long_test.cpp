// The complete 2x2x2 search: every state of the nine "-" side moves.
// Fast in an optimised build; under the sanitizers it takes a minute or more,
// so it lives in its own suite: --gtest_filter=-SearchLong.* leaves it out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "search_files.h"

namespace {

using namespace zqtest;

TEST(SearchLong, TheWholePocketPuzzle) {
  TempDir dir;
  SearchSetup setup;
  setup.root = "Pocket";
  setup.rubSize = 2;
  setup.cells = {1, 2, 3, 4, 5, 6, 7};
  setup.moves = PocketMoves();
  PrepareSearch(dir, setup);
  const RunResult r = RunProgram(dir.path(), "\n");
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);

  constexpr std::int64_t kIndices = 2187LL * 5040;  // 3^7 x 7!
  constexpr std::int64_t kStates = 3674160;
  // States per distance in the quarter and half turn metric.
  const std::array<std::int64_t, 12> perLevel = {1,      9,       54,      321,     1847,   9992,
                                                 50136, 227536, 870072, 1887748, 623800, 2644};

  const zq::EinRecord ein = ReadEinFile(dir.file("Pocket-Ein.bim"));
  EXPECT_EQ(ein.Zonebimsize, kIndices);
  EXPECT_EQ(ein.ZoneFound, kStates);
  EXPECT_EQ(ein.Mtot, 11);
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::file_size(dir.file("Pocket-Sr.bim")), static_cast<std::uintmax_t>(kStates * 88));
  EXPECT_EQ(fs::file_size(dir.file("Pocket-RrtoSr.bim")), static_cast<std::uintmax_t>(kIndices * 8));
  EXPECT_EQ(fs::file_size(dir.file("Pocket-RrToDis.bim")), static_cast<std::uintmax_t>(kIndices));
  EXPECT_EQ(fs::file_size(dir.file("Pocket-Ein.bim")), 2696u);

  // The distance table holds every level's count and nothing else.
  const std::vector<std::int8_t> distance = ReadDistanceTable(dir.file("Pocket-RrToDis.bim"));
  std::array<std::int64_t, 13> histogram{};
  std::int64_t unreached = 0;
  for (std::int8_t d : distance) {
    if (d == -1) {
      ++unreached;
    } else {
      ASSERT_GE(d, 0);
      ASSERT_LE(d, 11);
      ++histogram[static_cast<std::size_t>(d)];
    }
  }
  for (std::size_t d = 0; d < perLevel.size(); ++d) EXPECT_EQ(histogram[d], perLevel[d]) << "distance " << d;
  EXPECT_EQ(unreached, kIndices - kStates);
  EXPECT_EQ(distance[0], 0);

  // The state list holds every state, and the level table its counts.
  const std::vector<std::string> list = Lines(ReadFile(dir.file("Pocket-RrAscii.txt")));
  ASSERT_GT(list.size(), static_cast<std::size_t>(kStates + 3));
  EXPECT_EQ(list[2], "   11022480              3674160 11  Rtot,Stot,Mtot");
  EXPECT_EQ(list[3].substr(0, 24), "          1 aaaaaaa     ");
  EXPECT_EQ(list[3 + kStates], "");
  EXPECT_EQ(list[3 + kStates + 1].substr(0, 4), "nSeq");
  EXPECT_EQ(list[3 + kStates + 2 + 11].substr(0, 37), "  11    3671517    3674160       2644");
  EXPECT_TRUE(Contains(r.out, "@L312: Novel Results exhausted; drop through."));
}

}  // namespace
