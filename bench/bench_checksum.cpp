// The cost of the zone files' checksums: the XXH3 of a table the size of the
// 3x3x3 edge zone's (185,794,560 entries) as the solver holds it (read into
// memory) and as zq-path holds it (a file mapping), against the range check
// every load already makes; and the search's hashing of a staged table file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/ein.h"
#include "io/checksum.h"
#include "solve/zone_check.h"

namespace {

constexpr std::int64_t kEdgeEntries = 185'794'560;

// Distances 0..12 at random places, a tenth of the entries never reached.
const std::vector<std::uint8_t>& EdgeTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(static_cast<std::size_t>(kEdgeEntries));
    std::mt19937_64 rng(7);
    for (auto& b : t) {
      const auto r = rng() % 14;
      b = r == 13 ? 0xFF : static_cast<std::uint8_t>(r);
    }
    return t;
  }();
  return table;
}

std::string EdgeTableFile() {
  static const std::string name = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "zq-bench-edges-RrToDis.bim").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(EdgeTable().data(), 1, EdgeTable().size(), f);
      std::fclose(f);
    }
    return path;
  }();
  return name;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEdgeEntries);
}

void BM_Xxh3OfEdgeTableInMemory(benchmark::State& state) {
  const auto& t = EdgeTable();
  for (auto _ : state) benchmark::DoNotOptimize(zq::io::Xxh3(t));
  SetBytes(state);
}
BENCHMARK(BM_Xxh3OfEdgeTableInMemory)->Unit(benchmark::kMillisecond);

void BM_Xxh3OfEdgeTableMapped(benchmark::State& state) {
  const int fd = ::open(EdgeTableFile().c_str(), O_RDONLY);
  void* at = ::mmap(nullptr, static_cast<std::size_t>(kEdgeEntries), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) {
    state.SkipWithError("the table file cannot be mapped");
    return;
  }
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(at), static_cast<std::size_t>(kEdgeEntries));
  for (auto _ : state) benchmark::DoNotOptimize(zq::io::Xxh3(bytes));
  ::munmap(at, static_cast<std::size_t>(kEdgeEntries));
  SetBytes(state);
}
BENCHMARK(BM_Xxh3OfEdgeTableMapped)->Unit(benchmark::kMillisecond);

// The check each load made before the checksum: every entry in range, the distances counted.
void BM_RangeCheckOfEdgeTable(benchmark::State& state) {
  const auto& t = EdgeTable();
  zq::EinRecord zone{};
  zone.Zonebimsize = kEdgeEntries;
  zone.Mtot = 12;
  std::int64_t found = 0;
  for (std::uint8_t b : t) found += b != 0xFF;
  zone.ZoneFound = found;
  std::string why;
  for (auto _ : state)
    benchmark::DoNotOptimize(zq::CheckZoneTable(zone, reinterpret_cast<const std::int8_t*>(t.data()), kEdgeEntries, why));
  SetBytes(state);
}
BENCHMARK(BM_RangeCheckOfEdgeTable)->Unit(benchmark::kMillisecond);

// The search's side: the staged table read through from the page cache.
void BM_SumOfEdgeTableFile(benchmark::State& state) {
  const std::string path = EdgeTableFile();
  zq::io::FileSum sum;
  std::string err;
  for (auto _ : state) benchmark::DoNotOptimize(zq::io::SumFile(path, true, sum, err));
  SetBytes(state);
}
BENCHMARK(BM_SumOfEdgeTableFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
