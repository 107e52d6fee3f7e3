#include "path/packed.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace zq::path {

namespace {

// The two bits of a table byte: its distance modulo 3, 3 for none.
struct Codes {
  std::uint8_t of[256];
  constexpr Codes() : of{} {
    for (int b = 0; b < 256; ++b) of[b] = static_cast<std::uint8_t>(b < 128 ? b % 3 : 3);
  }
};
constexpr Codes kCodes{};

}  // namespace

bool PackedTable::Pack(const std::int8_t* table, std::int64_t entries, bool pairs, unsigned threads) {
  bytes_.Release();
  if (entries < 1 || (pairs && entries % 2 != 0)) return false;
  const int shift = pairs ? 1 : 0;
  const std::int64_t packed = entries >> shift;
  const std::int64_t count = (packed + 3) / 4;
  if (!bytes_.Allocate(static_cast<std::size_t>(count))) return false;
  std::uint8_t* out = bytes_.data();
  std::atomic<bool> twice{false};  // a pair with two distances

  // Slices of whole bytes, one thread each.
  auto pack = [&](std::int64_t from, std::int64_t to) {
    bool both = false;
    for (std::int64_t b = from; b < to; ++b) {
      unsigned byte = 0;
      for (int k = 0; k < 4; ++k) {
        const std::int64_t i = b * 4 + k;
        int d = -1;
        if (i < packed) {
          if (pairs) {
            const int first = table[2 * i], second = table[2 * i + 1];
            both |= first >= 0 && second >= 0;
            d = std::max(first, second);
          } else {
            d = table[i];
          }
        }
        byte |= static_cast<unsigned>(kCodes.of[static_cast<std::uint8_t>(d)]) << (2 * k);
      }
      out[b] = static_cast<std::uint8_t>(byte);
    }
    if (both) twice.store(true, std::memory_order_relaxed);
  };
  const std::int64_t slices = std::clamp<std::int64_t>(threads, 1, std::max<std::int64_t>(count / 4096, 1));
  std::vector<std::thread> pool;
  for (std::int64_t k = 1; k < slices; ++k) {
    try {
      pool.emplace_back(pack, count * k / slices, count * (k + 1) / slices);
    } catch (const std::system_error&) {
      // This thread packs what the missing ones would have.
      for (std::int64_t rest = k; rest < slices; ++rest) pack(count * rest / slices, count * (rest + 1) / slices);
      break;
    }
  }
  pack(0, count / slices);
  for (std::thread& t : pool) t.join();
  if (twice.load()) {
    bytes_.Release();
    return false;
  }
  shift_ = shift;
  return true;
}

bool MovesUndone(const Problem& p, const Stage& s, const Zone& z) {
  const std::vector<int>& homes = z.indexer.Homes();
  for (int m : s.moves) {
    bool undone = false;
    for (int back : z.moves) {
      if (back < 0 || back > 18) continue;
      bool all = true;
      for (int h : homes)
        for (int a = 1; a <= 24 && all; ++a) all = p.next[back][h - 1][p.next[m][h - 1][a]] == a;
      if (all) {
        undone = true;
        break;
      }
    }
    if (!undone) return false;
  }
  return true;
}

}  // namespace zq::path
