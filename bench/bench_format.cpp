// The record line of the export, "(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))",
// formatted into a text unit's buffer and into a string: the export writes one
// such line per state, so this sets the pace of the "-RrAscii.txt" file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "io/io.h"

namespace {

using zq::io::Item;

constexpr const char* kLine = "(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))";
constexpr const char* kMoves = "1B3D5";  // a few move characters

void BM_RecordLineToTextUnit(benchmark::State& state) {
  constexpr int kUnit = 70;
  // The null device: the unit's buffering and its writes to the operating
  // system are measured, the disk is not.
  zq::io::Open(kUnit, "/dev/null", {zq::io::Status::Unknown, zq::io::Access::Sequential, zq::io::Action::Write});
  const zq::io::Layout& layout = zq::io::GetLayout(kLine);
  std::int64_t k = 1234567;
  for (auto _ : state) {
    const Item items[] = {Item(k), Item("abcdefghijkl"), Item(k * 7), Item(5), Item::Chars(kMoves)};
    zq::io::Write(kUnit, layout, std::span<const Item>(items));
    ++k;
  }
  zq::io::Close(kUnit);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(BM_RecordLineToTextUnit);

void BM_RecordLineByLayoutText(benchmark::State& state) {
  constexpr int kUnit = 71;
  zq::io::Open(kUnit, "/dev/null", {zq::io::Status::Unknown, zq::io::Access::Sequential, zq::io::Action::Write});
  std::int64_t k = 1234567;
  for (auto _ : state) {
    zq::io::Write(kUnit, kLine, {k, "abcdefghijkl", k * 7, 5, Item::Chars(kMoves)});
    ++k;
  }
  zq::io::Close(kUnit);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(BM_RecordLineByLayoutText);

void BM_RecordLineFormat(benchmark::State& state) {
  std::int64_t k = 1234567;
  for (auto _ : state) {
    std::string s = zq::io::Format(kLine, {k, "abcdefghijkl", k * 7, 5, Item::Chars(kMoves)});
    benchmark::DoNotOptimize(s);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(BM_RecordLineFormat);

void BM_ClockLineFormat(benchmark::State& state) {
  double t = 0.0;
  for (auto _ : state) {
    std::string s = zq::io::Format("('Clock',SP,i3.2,S,':',f31.3,' sec')", {10, t});
    benchmark::DoNotOptimize(s);
    t += 0.001;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClockLineFormat);

void BM_RecordsAppendAndReadBack(benchmark::State& state) {
  constexpr int kUnit = 72;
  const std::string name = "/tmp/zq-bench-format-records.bim";
  zq::io::Open(kUnit, name, {zq::io::Status::Replace, zq::io::Access::Direct, zq::io::Action::ReadWrite, 88});
  std::uint8_t rec[88] = {};
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    rec[0] = static_cast<std::uint8_t>(n);
    zq::io::WriteRecord(kUnit, n, rec);
    zq::io::ReadRecord(kUnit, n / 2 + 1, rec);
    if (n == 2000000) {  // keep the file modest
      state.PauseTiming();
      zq::io::Open(kUnit, name, {zq::io::Status::Replace, zq::io::Access::Direct, zq::io::Action::ReadWrite, 88});
      n = 0;
      state.ResumeTiming();
    }
  }
  zq::io::Close(kUnit);
  ::unlink(name.c_str());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordsAppendAndReadBack);

}  // namespace
BENCHMARK_MAIN();
