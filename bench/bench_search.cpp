// The inner work of the level loop for the 2x2x2 and for the eight corners
// of the 3x3x3 under all 18 moves: one child is one emulator move, one state
// index and one bit-log test. Run from any folder: the data files are copied
// into a scratch folder first.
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
#include "symbols/moves.h"
#include "workout/bitlog.h"
#include "workout/expand.h"
#include "workout/fast_expand.h"

namespace {

namespace fs = std::filesystem;

// A puzzle as the search sees it, with the data files in a scratch folder.
struct PocketModel {
  fs::path folder;
  std::vector<zq::SrRecord> parents;
  int moves = 9;

  // The 2x2x2 (7 corners, the nine "-" side moves), or with `corners` the
  // eight corners of the 3x3x3 under all 18 moves.
  explicit PocketModel(bool corners = false) {
    folder = fs::temp_directory_path() / ("zq-bench-search-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"}) {
      fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / name, folder / name, fs::copy_options::overwrite_existing);
    }
    fs::current_path(folder);
    zq::ResetConfiguration();
    const int cells = corners ? 8 : 7;
    zq::Ein.iType = 5;
    zq::Ein.RubSize = corners ? 3 : 2;
    zq::Ein.Vtot = cells;
    for (int i = 1; i <= cells; ++i) zq::Ein.V[i] = i;
    moves = corners ? zq::kTurns : zq::kPocketTurns;
    zq::Ein.Ctot = moves;
    for (int i = 1; i <= moves; ++i) zq::Ein.C[i] = corners ? i : zq::kPocketMoves[i - 1];
    zq::ImportEin();
    zq::ResetEmulator();
    zq::ResetIndexer();

    // Parents spread over the puzzle: random walks from solved.
    zq::SrRecord solved{};
    solved.Vtot = static_cast<std::int8_t>(cells);
    solved.VA.fill(-1);
    for (int i = 1; i <= cells; ++i) solved.VA[i] = 1;
    zq::Indexer(0, solved, 0);
    std::mt19937 random(12345);
    std::vector<zq::SrRecord> children(zq::kMaxChildren);
    for (int p = 0; p < 4096; ++p) {
      zq::SrRecord s = solved;
      const int steps = 1 + static_cast<int>(random() % 12);
      for (int k = 0; k < steps; ++k) {
        std::int32_t nCE = 0;
        zq::EmulatorRC(s, static_cast<std::int8_t>(1 + random() % static_cast<unsigned>(moves)), s, nCE, 0);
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

// What the level loop on threads does per child on one core, for the 2x2x2
// (range 0) and the eight corners (range 1): the children of a parent from
// its attitudes, the test of each child's bit in the visited log (read
// only, asked for a parent ahead) and the keeping of the unseen ones.
void BM_LevelLoopChild(benchmark::State& state) {
  const bool corners = state.range(0) == 1;
  static PocketModel* models[2] = {nullptr, nullptr};
  static zq::ExpansionTables tables[2];
  PocketModel*& model = models[corners ? 1 : 0];
  if (model == nullptr) {
    model = new PocketModel(corners);
    std::vector<zq::SrRecord> reference(zq::kMaxChildren);
    zq::ExpandParent(model->parents[0], model->moves, reference.data());  // reads the move table
    if (!zq::BuildExpansionTables(tables[corners ? 1 : 0])) {
      state.SkipWithError("tables not built");
      return;
    }
  }
  // The same configuration must be in force for the tables just built.
  const zq::ExpansionTables& t = tables[corners ? 1 : 0];
  std::uint64_t* words = zq::BitLogWords();
  for (std::int64_t h = 1; h <= 20'000'000; h += 3) {  // a log a third full
    const zq::BitPlace at = zq::BitLogPlace(h);
    words[at.word - 1] |= std::uint64_t{1} << at.bit;
  }
  std::vector<std::uint64_t> kept;
  kept.reserve(1 << 20);
  zq::Children kids[2];
  std::size_t p = 0;
  const std::size_t n = model->parents.size();
  auto expand = [&](std::size_t q, zq::Children& c) {
    zq::ExpandFast(t, &model->parents[q].VA[1], c);
    for (int i = 0; i < t.Ctot; ++i) __builtin_prefetch(&words[(c.index[i] - 1) / zq::kBitsPerWord]);
  };
  expand(0, kids[0]);
  for (auto _ : state) {
    const zq::Children& c = kids[p & 1];
    expand((p + 1) % n, kids[(p + 1) & 1]);
    for (int i = 0; i < t.Ctot; ++i) {
      const zq::BitPlace at = zq::BitLogPlace(c.index[i]);
      if ((words[at.word - 1] >> at.bit & 1u) == 0) kept.push_back(static_cast<std::uint64_t>(c.index[i]) << 32 | p);
    }
    if (kept.size() > (1u << 19)) kept.clear();
    p = (p + 1) % n;
  }
  benchmark::DoNotOptimize(kept.data());
  state.SetItemsProcessed(state.iterations() * t.Ctot);
  state.SetLabel(corners ? "corners, items = children" : "2x2x2, items = children");
}
BENCHMARK(BM_LevelLoopChild)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
