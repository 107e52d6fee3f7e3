// A zone's distances in two bits each: the distance's remainder modulo 3, and
// 3 where the zone has none.
//
// When every move of the stage can be undone by one of the zone's own moves,
// one move changes the zone's Discord by exactly -1, 0 or +1 (its table holds
// fewest moves from the seed over those moves). A child's Discord is then the
// one of its parent's d - 1, d, d + 1 whose remainder its two bits give, as
// long as the parent's own Discord is known exactly. Four entries share a
// byte, so a table of many megabytes shrinks to a quarter, and to an eighth
// where only one entry of each pair can be reached: the edges of the 3x3x3's
// "-" moves fit in 23 MB instead of 186 MB, a size the processor's caches can
// hold, and the reads that waited on memory become reads from the cache.
#pragma once

#include <cstdint>

#include "path/path_finder.h"
#include "workout/big_array.h"

namespace zq::path {

class PackedTable {
 public:
  // Packs the `entries` distances of `table` (-1 where there is none). With
  // `pairs`, packed entry i stands for the entries 2i and 2i + 1 of which at
  // most one has a distance: false, and nothing kept, when a pair has two or
  // `entries` is odd (and when the memory cannot be had).
  bool Pack(const std::int8_t* table, std::int64_t entries, bool pairs, unsigned threads);

  const std::uint8_t* data() const { return bytes_.data(); }
  // Packed entry i stands for entries (i << shift) .. ((i + 1) << shift) - 1.
  int shift() const { return shift_; }
  bool empty() const { return bytes_.empty(); }

 private:
  BigArray<std::uint8_t> bytes_;
  int shift_ = 0;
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
