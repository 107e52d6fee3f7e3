// The cost of one emulator move and one silent index, the search's inner step,
// for the 2x2x2 (seven corners) and for 3x3x3 zones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "symbols/moves.h"

namespace {

// The data files are read from the source tree's data folder.
void EnterDataFolder() {
  static bool done = false;
  if (done) return;
  std::filesystem::current_path(std::filesystem::path(ZQ_SOURCE_DIR) / "data");
  std::freopen("/dev/null", "r", stdin);
  done = true;
}

void Configure(int rubSize, int ctot, const std::vector<int>& zone) {
  EnterDataFolder();
  zq::ResetConfiguration();
  zq::Work.RubSize = rubSize;
  // As in the search, the cells moved are the cells indexed.
  zq::Work.Vtot = static_cast<int>(zone.size());
  for (int i = 1; i <= 27; ++i) zq::Work.V[i] = i <= zq::Work.Vtot ? zone[static_cast<std::size_t>(i - 1)] : 0;
  zq::Work.Ctot = ctot;
  // Nine moves are the "-" sides' (the 2x2x2's), eighteen every turn.
  for (int i = 1; i <= zq::kTurns; ++i)
    zq::Work.C[i] = i > ctot ? 0 : (ctot == zq::kPocketTurns ? zq::kPocketMoves[i - 1] : i);
  zq::Ein.RubSize = rubSize;
  zq::Ein.Vtot = static_cast<int>(zone.size());
  for (int n = 1; n <= 27; ++n) {
    zq::Ein.V[n] = n <= zq::Ein.Vtot ? zone[static_cast<std::size_t>(n - 1)] : 0;
    zq::Ein.VA[n] = n <= zq::Ein.Vtot ? 1 : 0;
  }
}

// States a search would meet: random move sequences from solved.
std::vector<zq::SrRecord> States(int count) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> pick(1, zq::Work.Ctot);
  std::vector<zq::SrRecord> states;
  zq::SrRecord sr{};
  sr.Vtot = static_cast<std::int8_t>(zq::Work.Vtot);
  for (int i = 1; i <= 20; ++i) sr.VA[i] = 1;
  for (int k = 0; k < count; ++k) {
    std::int32_t nce = 0;
    sr.Mused = 0;
    zq::EmulatorRC(sr, static_cast<std::int8_t>(pick(rng)), sr, nce, 0);
    states.push_back(sr);
  }
  return states;
}

const std::vector<int> k2x2x2 = {1, 2, 3, 4, 5, 6, 7};
const std::vector<int> kCornersAndFourEdges = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<int> kTwenty = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
const std::vector<int> kSixteen = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18};

void BM_Move(benchmark::State& state, int rubSize, int ctot, std::vector<int> zone) {
  Configure(rubSize, ctot, zone);
  const auto states = States(1024);
  zq::SrRecord out{};
  std::int32_t nce = 0;
  std::size_t k = 0;
  std::int8_t move = 1;
  for (auto _ : state) {
    zq::EmulatorRC(states[k], move, out, nce, 0);
    benchmark::DoNotOptimize(out);
    k = (k + 1) & 1023;
    move = static_cast<std::int8_t>(move == ctot ? 1 : move + 1);
  }
}

void BM_Index(benchmark::State& state, int rubSize, int ctot, std::vector<int> zone) {
  Configure(rubSize, ctot, zone);
  auto states = States(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zq::Indexer(0, states[k], 0));
    k = (k + 1) & 1023;
  }
}

// One child of the search: a move, then the index of the new state.
void BM_Child(benchmark::State& state, int rubSize, int ctot, std::vector<int> zone) {
  Configure(rubSize, ctot, zone);
  const auto states = States(1024);
  zq::SrRecord out{};
  std::int32_t nce = 0;
  std::size_t k = 0;
  std::int8_t move = 1;
  for (auto _ : state) {
    zq::EmulatorRC(states[k], move, out, nce, 0);
    benchmark::DoNotOptimize(zq::Indexer(0, out, 0));
    k = (k + 1) & 1023;
    move = static_cast<std::int8_t>(move == ctot ? 1 : move + 1);
  }
}

BENCHMARK_CAPTURE(BM_Move, 2x2x2, 2, 9, k2x2x2);
BENCHMARK_CAPTURE(BM_Move, 3x3x3_20_cells, 3, 18, kTwenty);
BENCHMARK_CAPTURE(BM_Index, 2x2x2_7_corners, 2, 9, k2x2x2);
BENCHMARK_CAPTURE(BM_Index, 3x3x3_corners_and_4_edges, 3, 18, kCornersAndFourEdges);
BENCHMARK_CAPTURE(BM_Index, 3x3x3_16_cells_9_moves, 3, 9, kSixteen);
BENCHMARK_CAPTURE(BM_Child, 2x2x2_7_corners, 2, 9, k2x2x2);
BENCHMARK_CAPTURE(BM_Child, 3x3x3_corners_and_4_edges, 3, 18, kCornersAndFourEdges);
BENCHMARK_CAPTURE(BM_Child, 3x3x3_16_cells_9_moves, 3, 9, kSixteen);

}  // namespace

BENCHMARK_MAIN();
