/*
 * Reduces a distance table to two-bit codes, one per group of entries, and tests whether a zone's
 * moves take back a stage's. Pack checks the table's shape, allocates, and fills the bytes in
 * slices that share only the flag for a group with two distances. The values EntryOf works from
 * are stored only at the end, so EntryOf fits the bytes only after a Pack that returned true.
 */
#include "path/packed.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace zq::path {

namespace {

// The two bits of a table byte: its distance modulo 3, 3 for none.
struct Codes {
  // Indexed by the distance as an unsigned byte: 5 gives 2, while -1 becomes 255 and gives 3.
  std::uint8_t of[256];
  constexpr Codes() : of{} {
    for (int b = 0; b < 256; ++b) of[b] = static_cast<std::uint8_t>(b < 128 ? b % 3 : 3);
  }
};
constexpr Codes kCodes{};

}  // namespace

bool PackedTable::Pack(const std::int8_t* table, std::int64_t entries, std::uint64_t weight, std::uint32_t size,
                       unsigned threads) {
  bytes_.Release();
  refused_ = 0;
  if (entries < 1 || entries >= (std::int64_t{1} << 32) || weight < 1 || size < 1) return false;
  const std::uint64_t span = weight * size;
  if (static_cast<std::uint64_t>(entries) % span != 0) return false;
  const std::uint64_t packed = static_cast<std::uint64_t>(entries) / size;
  const std::uint64_t count = (packed + 3) / 4;
  if (!bytes_.Allocate(static_cast<std::size_t>(count))) {
    refused_ = count;
    return false;
  }
  std::uint8_t* out = bytes_.data();
  std::atomic<bool> twice{false};  // a group with two distances

  // Slices of whole bytes, one thread each. Group j's first entry is
  // (j / weight) * span + j % weight, and the others follow `weight` apart.
  auto pack = [&](std::uint64_t from, std::uint64_t to) {
    std::uint64_t j = from * 4;
    std::uint64_t within = j % weight, first = j / weight * span + within;
    for (std::uint64_t b = from; b < to; ++b) {
      if ((b & 4095) == 0 && twice.load(std::memory_order_relaxed)) return;
      unsigned byte = 0;
      for (unsigned k = 0; k < 4; ++k, ++j) {
        // Stays -1 for slots past the last group, so the final byte's spare slots read as no
        // distance.
        int d = -1;
        if (j < packed) {
          int reached = 0;
          for (std::uint64_t e = first, n = 0; n < size; ++n, e += weight) {
            const int v = table[e];
            reached += v >= 0;
            d = std::max(d, v);
          }
          if (reached > 1) {
            twice.store(true, std::memory_order_relaxed);
            return;
          }
          // With weight 2 and size 3, group 0 is entries 0, 2, 4 and group 1 is 1, 3, 5; then
          // first goes from 1 to 1 + 6 - 2 + 1 = 6.
          if (++within == weight) {
            within = 0;
            first += span - weight + 1;
          } else {
            ++first;
          }
        }
        byte |= static_cast<unsigned>(kCodes.of[static_cast<std::uint8_t>(d)]) << (2 * k);
      }
      out[b] = static_cast<std::uint8_t>(byte);
    }
  };
  // At least 4096 bytes a slice when there are several: 10000 bytes get two at most.
  const std::uint64_t slices = std::clamp<std::uint64_t>(threads, 1, std::max<std::uint64_t>(count / 4096, 1));
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(slices - 1));
  } catch (const std::bad_alloc&) {  // no room for the list: this thread packs it all
  }
  for (std::uint64_t k = 1; k < slices; ++k) {
    bool started = false;
    // After a failed reserve the capacity is 0, so no thread is tried.
    if (pool.size() < pool.capacity()) {
      try {
        pool.emplace_back(pack, count * k / slices, count * (k + 1) / slices);
        started = true;
      } catch (const std::exception&) {  // a std::system_error, or no memory for the thread
      }
    }
    if (!started) {
      // This thread packs what the missing ones would have.
      for (std::uint64_t rest = k; rest < slices; ++rest) pack(count * rest / slices, count * (rest + 1) / slices);
      break;
    }
  }
  pack(0, count / slices);
  // The threads use this call's locals and write into bytes_, so they must end before either goes.
  for (std::thread& t : pool) t.join();
  if (twice.load()) {
    bytes_.Release();
    return false;
  }
  weight_ = weight;
  span_ = span;
  spanInverse_ = Inverse(span);
  weightInverse_ = Inverse(weight);
  return true;
}

// One back move must restore all 24 attitudes on every home; different moves for different cells
// do not count.
bool MovesUndone(const Problem& p, const Stage& s, const Zone& z) {
  const std::span<const int> homes = z.indexer.Homes();
  for (int m : s.moves) {
    if (m < 0 || m > 18) return false;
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
