// A zone's distances in two bits each: the distance's remainder modulo 3, and
// 3 where the zone has none.
//
// When every move of the stage can be undone by one of the zone's own moves,
// one move changes the zone's Discord by exactly -1, 0 or +1 (its table holds
// fewest moves from the seed over those moves). A child's Discord is then the
// one of its parent's d - 1, d, d + 1 whose remainder its two bits give, as
// long as the parent's own Discord is known exactly. Four entries share a
// byte, so a table of many megabytes shrinks to a quarter; and where only one
// entry of each group of two or three can have a distance (the cell whose
// turn the others fix), a group packs as one entry: the edges of the 3x3x3's
// "-" moves fit in 23 MB instead of 186 MB, a size the processor's caches can
// hold, and the reads that waited on memory become reads from the cache.
#pragma once

#include <cstdint>

#include "emulator/wide_int.h"
#include "path/path_finder.h"
#include "services/big_array.h"

namespace zq::path {

class PackedTable {
 public:
  // Packs the `entries` distances of `table` (-1 where there is none), in
  // groups of `size` entries: those that differ only in the digit of weight
  // `weight` (in a zone's index, the digit of one cell). Packed entry j
  // stands for group j, the entries ((j / weight) * size + k) * weight +
  // j % weight for k < size, of which at most one may have a distance. False,
  // and nothing kept, when a group has two, when `entries` is not a multiple
  // of weight * size or not below 2^32, or when the memory cannot be had.
  // Groups of size 1 pack every table.
  bool Pack(const std::int8_t* table, std::int64_t entries, std::uint64_t weight, std::uint32_t size,
            unsigned threads);

  const std::uint8_t* data() const { return bytes_.data(); }
  bool empty() const { return bytes_.empty(); }
  // After a Pack that failed for want of memory: the bytes it asked for; 0 otherwise.
  std::uint64_t refusedBytes() const { return refused_; }

  // The packed entry that (0-based) entry i of the table is in.
  std::uint64_t EntryOf(std::uint64_t i) const {
    if (span_ == 1) return i;
    const std::uint64_t group = Quotient(i, spanInverse_);
    if (weight_ == 1) return group;
    const std::uint64_t within = i - group * span_;  // below span_
    return group * weight_ + within - Quotient(within, weightInverse_) * weight_;
  }

 private:
  // i / d for i and d (at least 2) below 2^32, from inverse = 2^64 / d
  // rounded up: a multiplication instead of a division.
  static std::uint64_t Quotient(std::uint64_t i, std::uint64_t inverse) {
    return static_cast<std::uint64_t>((static_cast<WideU>(inverse) * i) >> 64);
  }
  static std::uint64_t Inverse(std::uint64_t d) { return d < 2 ? 0 : ~std::uint64_t{0} / d + 1; }

  BigArray<std::uint8_t> bytes_;
  std::uint64_t refused_ = 0;
  std::uint64_t weight_ = 1, span_ = 1, spanInverse_ = 0, weightInverse_ = 0;
};

// The Discord of packed entry i when the parent's Discord is `parent`: -1
// where the zone has none.
inline int Unpacked(const std::uint8_t* packed, std::uint64_t i, int parent) {
  const unsigned code = (packed[i >> 2] >> (2 * (i & 3))) & 3u;
  if (code == 3) return -1;
  // The step that takes the parent's remainder to the child's: 0, 1 or 2
  // for -1, 0, +1.
  const unsigned step = (code + 4 - static_cast<unsigned>(parent % 3)) % 3;
  return parent + static_cast<int>(step) - 1;
}

// Whether every move of the stage is undone, on each of the zone's cells at
// each attitude, by some move of the zone's own search.
bool MovesUndone(const Problem& p, const Stage& s, const Zone& z);

}  // namespace zq::path
