// The cost of free-form input: reads of 22 integers as the data files are
// read (about 700 of them at a table's first use), from memory and from a
// file unit, and one configuration group.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/io.h"
#include "io/tokenizer.h"

namespace {

// The text and both readers take their counts from these two constants, so a pass asks for exactly
// the 700 lines of 22 integers that were written.
constexpr int kReads = 700;
constexpr std::size_t kPerRead = 22;

std::string DataText() {
  std::string text;
  for (int r = 0; r < kReads; ++r) {
    // Values run from -20 to 979, so signs and widths of one to three digits are mixed; r = 1, i =
    // 2 gives (37 + 22) % 1000 - 20 = 39. The leading blank keeps neighbours apart.
    for (std::size_t i = 0; i < kPerRead; ++i) text += ' ' + std::to_string((r * 37 + static_cast<int>(i) * 11) % 1000 - 20);
    text += '\n';
  }
  return text;
}

void BM_ReadInts22FromMemory(benchmark::State& state) {
  const std::string text = DataText();
  std::array<std::int32_t, kPerRead> v{};
  for (auto _ : state) {
    // Reading uses up the source, so each pass builds a new one over the same text; that small
    // cost is timed too.
    zq::io::StringLines src(text);
    zq::io::IoStatus st;
    for (int r = 0; r < kReads; ++r) {
      if (!zq::io::ReadIntsFrom(src, v.data(), v.size(), st)) state.SkipWithError(st.message.c_str());
    }
    benchmark::DoNotOptimize(v);
  }
  // Items are integers, not lines: 700 * 22 = 15,400 a pass.
  state.SetItemsProcessed(state.iterations() * kReads * static_cast<std::int64_t>(kPerRead));
}
BENCHMARK(BM_ReadInts22FromMemory);

void BM_ReadInts22FromAFile(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "zq-bench-listin.txt").string();
  // Written once, ahead of the timed loop, because the loop opens the file as an existing one.
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    const std::string text = DataText();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::array<std::int32_t, kPerRead> v{};
  const zq::io::OpenSpec how{zq::io::Status::Old, zq::io::Access::Sequential, zq::io::Action::Read};
  for (auto _ : state) {
    // Opening and closing belong to the measured cost: each pass must start again at the first
    // line.
    zq::io::Open(11, path, how);
    for (int r = 0; r < kReads; ++r) zq::io::ReadInts(11, v.data(), v.size());
    zq::io::Close(11);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * kReads * static_cast<std::int64_t>(kPerRead));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadInts22FromAFile);

void BM_ConfigurationGroup(benchmark::State& state) {
  const std::string text =
      "! The 2x2x2 puzzle, searched whole\n"
      "&NnNml\n"
      "  UtIn          = 12                       ! the report file\n"
      "  Ein%cTitle    = '2x2x2: every state of the nine \"-\" side moves'\n"
      "  Ein%NameRoot  = 'Pocket'\n"
      "  Ein%iType     = 5\n"
      "  Ein%RubSize   = 2\n"
      "  Ein%Vtot      = 7\n"
      "  Ein%V         = 1, 2, 3, 4, 5, 6, 7\n"
      "  Ein%Ctot      = 9\n"
      "  Ein%C         = 1, 2, 5, 6, 9, 10, 13, 15, 17\n"
      "  Ein%MCvis     = 1022*0\n"
      "/\n";
  std::int32_t ut = 0, itype = 0, rub = 0, vtot = 0, ctot = 0;
  std::array<std::int32_t, 27> v{};
  std::array<std::int32_t, 18> c{};
  std::array<std::int8_t, 1022> mc{};
  std::array<char, 60> title{}, root{};
  using K = zq::io::NmlItem::Kind;
  // The items point straight at the locals above, so each upper bound has to match its array: 27,
  // 18 and 1022 elements, and 60 characters for the texts. The group fills only 7 elements of V
  // and 9 of C, while the repeat count 1022*0 covers all of MCvis.
  const zq::io::NmlItem items[] = {
      {"UtIn", K::Int32, &ut},
      {"Ein%cTitle", K::Text, title.data(), 1, 1, true, title.size()},
      {"Ein%NameRoot", K::Text, root.data(), 1, 1, true, root.size()},
      {"Ein%iType", K::Int32, &itype},
      {"Ein%RubSize", K::Int32, &rub},
      {"Ein%Vtot", K::Int32, &vtot},
      {"Ein%V", K::Int32, v.data(), 1, 27, false},
      {"Ein%Ctot", K::Int32, &ctot},
      {"Ein%C", K::Int32, c.data(), 1, 18, false},
      {"Ein%MCvis", K::Int8, mc.data(), 1, 1022, false},
  };
  for (auto _ : state) {
    zq::io::StringLines src(text);
    zq::io::IoStatus st;
    // The name given here must be the one after the ampersand in the text.
    if (!zq::io::ReadNamelistFrom(src, "NnNml", items, st)) state.SkipWithError(st.message.c_str());
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ConfigurationGroup);

}  // namespace

BENCHMARK_MAIN();
