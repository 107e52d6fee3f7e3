// The inner work of the level loop for the 2x2x2: one child is one emulator
// move, one state index and one bit-log test. Run from any folder: the data
// files are copied into a scratch folder first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/sr_record.h"
#include "workout/bitlog.h"
#include "workout/expand.h"
#include "workout/fast_expand.h"

namespace {

namespace fs = std::filesystem;

// The 2x2x2 as the search sees it, with the data files in a scratch folder.
struct PocketModel {
  fs::path folder;
  std::vector<zq::SrRecord> parents;

  PocketModel() {
    folder = fs::temp_directory_path() / ("zq-bench-search-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"}) {
      fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / name, folder / name, fs::copy_options::overwrite_existing);
    }
    fs::current_path(folder);
    zq::ResetConfiguration();
    zq::Ein.iType = 5;
    zq::Ein.RubSize = 2;
    zq::Ein.Vtot = 7;
    for (int i = 1; i <= 7; ++i) zq::Ein.V[i] = i;
    zq::Ein.Ctot = 9;
    const int moves[] = {1, 2, 5, 6, 9, 10, 13, 15, 17};
    for (int i = 1; i <= 9; ++i) zq::Ein.C[i] = moves[i - 1];
    zq::ImportEin();

    // Parents spread over the puzzle: random walks from solved.
    zq::SrRecord solved{};
    solved.Vtot = 7;
    solved.VA.fill(-1);
    for (int i = 1; i <= 7; ++i) solved.VA[i] = 1;
    zq::Indexer(0, solved, 0);
    std::mt19937 random(12345);
    std::vector<zq::SrRecord> children(zq::kMaxChildren);
    for (int p = 0; p < 4096; ++p) {
      zq::SrRecord s = solved;
      const int steps = 1 + static_cast<int>(random() % 12);
      for (int k = 0; k < steps; ++k) {
        std::int32_t nCE = 0;
        zq::EmulatorRC(s, static_cast<std::int8_t>(1 + random() % 9), s, nCE, 0);
        if (s.Mused >= 20) s.Mused = 0;
      }
      zq::Indexer(0, s, 0);
      parents.push_back(s);
    }
  }
  ~PocketModel() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(folder, ec);
  }
};

PocketModel& Model() {
  static PocketModel model;
  return model;
}

// What the level loop does per parent: its children, then the bit tests.
void BM_ExpandAndTest(benchmark::State& state) {
  PocketModel& model = Model();
  std::vector<zq::SrRecord> children(zq::kMaxChildren);
  std::int64_t found = 0;
  std::size_t p = 0;
  for (auto _ : state) {
    zq::ExpandParent(model.parents[p], 9, children.data());
    for (int i = 0; i < 9; ++i) {
      std::int32_t flag = 0;
      zq::BitLog(1, children[static_cast<std::size_t>(i)].H8, flag, 0);
      found += flag > 0;
    }
    p = (p + 1) % model.parents.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * 9);
  state.SetLabel("items = children");
}
BENCHMARK(BM_ExpandAndTest);

// The same with the level loop's own tables, as the search runs after its
// first parents: children, a prefetch of their log words, the bit tests.
void BM_ExpandFastAndTest(benchmark::State& state) {
  PocketModel& model = Model();
  std::vector<zq::SrRecord> reference(zq::kMaxChildren);
  zq::ExpandParent(model.parents[0], 9, reference.data());  // reads the move table
  static zq::ExpansionTables tables;
  if (!zq::BuildExpansionTables(tables)) {
    state.SkipWithError("tables not built");
    return;
  }
  zq::Children children{};
  std::int64_t found = 0;
  std::size_t p = 0;
  for (auto _ : state) {
    zq::ExpandFast(tables, model.parents[p], children);
    for (int i = 0; i < 9; ++i) zq::BitLogPrefetch(children.index[i]);
    for (int i = 0; i < 9; ++i) {
      std::int32_t flag = 0;
      zq::BitLog(1, children.index[i], flag, 0);
      found += flag > 0;
    }
    p = (p + 1) % model.parents.size();
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * 9);
  state.SetLabel("items = children");
}
BENCHMARK(BM_ExpandFastAndTest);

// The children alone, with the level loop's own tables.
void BM_ExpandFast(benchmark::State& state) {
  PocketModel& model = Model();
  std::vector<zq::SrRecord> reference(zq::kMaxChildren);
  zq::ExpandParent(model.parents[0], 9, reference.data());
  static zq::ExpansionTables tables;
  if (!zq::BuildExpansionTables(tables)) {
    state.SkipWithError("tables not built");
    return;
  }
  zq::Children children{};
  std::size_t p = 0;
  for (auto _ : state) {
    zq::ExpandFast(tables, model.parents[p], children);
    benchmark::DoNotOptimize(children);
    p = (p + 1) % model.parents.size();
  }
  state.SetItemsProcessed(state.iterations() * 9);
  state.SetLabel("items = children");
}
BENCHMARK(BM_ExpandFast);

// The parts alone, to see where a child's time goes.
void BM_EmulatorMove(benchmark::State& state) {
  PocketModel& model = Model();
  zq::SrRecord child{};
  std::size_t p = 0;
  std::int8_t move = 1;
  for (auto _ : state) {
    std::int32_t nCE = 0;
    zq::EmulatorRC(model.parents[p], move, child, nCE, 0);
    benchmark::DoNotOptimize(child);
    p = (p + 1) % model.parents.size();
    move = static_cast<std::int8_t>(move % 9 + 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmulatorMove);

void BM_IndexState(benchmark::State& state) {
  PocketModel& model = Model();
  std::size_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zq::Indexer(0, model.parents[p], 0));
    p = (p + 1) % model.parents.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexState);

void BM_BitLogTestAndSet(benchmark::State& state) {
  std::uint64_t x = 88172645463325252ULL;
  std::int64_t found = 0;
  for (auto _ : state) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::int32_t flag = 0;
    zq::BitLog(1, static_cast<std::int64_t>(x % 11022480) + 1, flag, 0);
    found += flag > 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BitLogTestAndSet);

}  // namespace

BENCHMARK_MAIN();
