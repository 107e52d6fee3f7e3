// The move algebra the solver runs for every candidate of its table: one join
// of two 3x3x3 states, one signed move, and the order of a state in three
// zones. Run from any folder: the data files are copied into a scratch folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "concat/all_moves.h"
#include "concat/compute_order.h"
#include "concat/concatenate.h"
#include "concat/zones.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path folder;
  Scratch() {
    folder = fs::temp_directory_path() / ("zq-bench-algebra-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"Data-nLAV.txt", "Data-AttConcat.txt"})
      fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / name, folder / name, fs::copy_options::overwrite_existing);
    fs::current_path(folder);
  }
  ~Scratch() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(folder, ec);
  }
};

Scratch& Folder() {
  static Scratch s;
  return s;
}

zq::AttVec Scramble(std::initializer_list<int> moves) {
  zq::AttVec v{};
  for (int i = 1; i <= 20; ++i) v[i] = 1;
  for (int m : moves) zq::AllMoves(20, v, v, m, 0);
  return v;
}

void BM_Concatenate(benchmark::State& state) {
  Folder();
  const zq::AttVec a = Scramble({4, 7, 11, 2, 14, 9, 6, 16});
  const zq::AttVec b = Scramble({18, 3, 8, 12, 16, 14, 9});
  zq::AttVec out{};
  for (auto _ : state) {
    zq::Concatenate(20, out, b, a, 0);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Concatenate);

void BM_AllMovesNegative(benchmark::State& state) {
  Folder();
  zq::AttVec v = Scramble({4, 7, 11, 2, 14, 9, 6, 16});
  int m = 1;
  for (auto _ : state) {
    zq::AllMoves(20, v, v, -m, 0);
    m = m == 18 ? 1 : m + 1;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_AllMovesNegative);

// Zones: the corners, the edges and the four corners of the X- side.
void BM_ComputeOrder(benchmark::State& state) {
  Folder();
  zq::ResetZones();
  zq::Ztot = 3;
  for (int k = 1; k <= 3; ++k) zq::Z[k] = k;
  zq::EinW[1].Vtot = 8;
  for (int j = 1; j <= 8; ++j) zq::EinW[1].V[j] = j;
  zq::EinW[2].Vtot = 12;
  for (int j = 1; j <= 12; ++j) zq::EinW[2].V[j] = 8 + j;
  zq::EinW[3].Vtot = 4;
  for (int j = 1; j <= 4; ++j) zq::EinW[3].V[j] = 2 * j - 1;
  const zq::AttVec s = Scramble({4, 7, 11, 2, 14, 9, 6, 16});
  zq::Arr<std::int32_t, 0, 9> order{};
  for (auto _ : state) {
    zq::ComputeOrder(20, s, order, 0);
    benchmark::DoNotOptimize(order);
  }
  state.counters["copies"] = order[0];
}
BENCHMARK(BM_ComputeOrder);

}  // namespace

BENCHMARK_MAIN();
