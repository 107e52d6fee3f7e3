// The cost of the consistency checks made when the data files and the zones
// are loaded: the move table on its own, the cell records against it, the
// whole load of the two algebra files (reading and checks), and the check of
// a zone table the size of the 2x2x2's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "concat/concatenate.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "emulator/model_check.h"
#include "solve/zone_check.h"

namespace {

void Load() {
  static bool done = false;
  if (done) return;
  std::filesystem::current_path(std::filesystem::path(ZQ_SOURCE_DIR) / "data");
  std::freopen("/dev/null", "r", stdin);
  zq::ReadMoveTable();
  zq::ReadIndexerTable();
  done = true;
}

void BM_MoveTableCheck(benchmark::State& state) {
  Load();
  int home = 0, attitude = 0;
  for (auto _ : state) benchmark::DoNotOptimize(zq::MoveTableFault(zq::gMoveTable, home, attitude));
}
BENCHMARK(BM_MoveTableCheck)->Unit(benchmark::kMicrosecond);

void BM_CellRecordsAgainstMoves(benchmark::State& state) {
  Load();
  int home = 0, attitude = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zq::CellRecordFault(zq::AlV, home));
    benchmark::DoNotOptimize(zq::AgreementFault(zq::gMoveTable, zq::AlV, home, attitude));
  }
}
BENCHMARK(BM_CellRecordsAgainstMoves)->Unit(benchmark::kMicrosecond);

// Reading "Data-nLAV.txt" and "Data-AttConcat.txt" with their checks.
void BM_AlgebraFilesLoad(benchmark::State& state) {
  Load();
  for (auto _ : state) {
    zq::ResetConcatenate();
    benchmark::DoNotOptimize(zq::NLAV(1, 1));
  }
}
BENCHMARK(BM_AlgebraFilesLoad)->Unit(benchmark::kMicrosecond);

// A table of 11,022,480 entries, a third of them distances.
void BM_ZoneTableCheck(benchmark::State& state) {
  zq::EinRecord zone{};
  zone.Zonebimsize = 11'022'480;
  zone.Mtot = 11;
  std::vector<std::int8_t> table(static_cast<std::size_t>(zone.Zonebimsize), -1);
  for (std::size_t k = 0; k < table.size(); k += 3) {
    table[k] = static_cast<std::int8_t>(k % 12);
    ++zone.ZoneFound;
  }
  std::string why;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zq::CheckZoneTable(zone, table.data(), zone.Zonebimsize, why));
  }
}
BENCHMARK(BM_ZoneTableCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
