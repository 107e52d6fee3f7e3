// A prepared indexer for one zone: the same index as the state indexer gives
// for the zone's cells, from tables built once for the zone, so that several
// zones can be indexed in turn without rebuilding anything.
//
// A state is given as its attitudes by home location: s[L - 1] is the attitude
// of the cell whose home location is L (1..20).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/ein.h"

namespace zq::path {

namespace detail {
// Bit counts of 12-bit values: a 24-bit attitude mask costs two look-ups, and
// nothing depends on the processor having a count instruction.
struct BitCounts {
  std::uint8_t of[4096];
  constexpr BitCounts() : of{} {
    for (int v = 1; v < 4096; ++v) of[v] = static_cast<std::uint8_t>(of[v >> 1] + (v & 1));
  }
};
inline constexpr BitCounts kBitCounts{};
}  // namespace detail

inline unsigned Count(std::uint32_t mask) {
  return detail::kBitCounts.of[mask & 0xFFFu] + detail::kBitCounts.of[(mask >> 12) & 0xFFFu];
}
inline constexpr std::uint32_t Bit(int L) { return std::uint32_t{1} << (L - 1); }

class ZoneIndexer {
 public:
  // Builds the tables for the zone's cells (zone.Vtot, zone.V) under its
  // puzzle size and move count (which locations are withheld), from the
  // indexer's location tables (read before). False, with the reason in `why`,
  // when the cells cannot be indexed: a cell count outside 1..20, a home
  // location outside 1..20 or given twice, a cell whose solved place is
  // withheld, or an index space beyond 64 bits.
  bool Prepare(const EinRecord& zone, std::string& why);

  // The index (1..Size()) of the zone's part of the state; 0 when that part
  // has no index: an attitude outside 1..24, two cells in one location, or a
  // cell in a withheld location.
  std::int64_t Index(const std::uint8_t* s) const {
    if (!fixed_) [[unlikely]]
      return IndexAnyRadices(s);
    std::uint32_t taken = withheld_, met = 0;
    std::uint64_t index = 0;
    for (const Cell& c : cells_) {
      const unsigned a = s[c.home - 1];
      if (a - 1u > 23u) [[unlikely]] return 0;
      const std::uint32_t at = Bit(c.location[a]);
      met |= taken & at;
      unsigned digit = c.digit[0][a][(taken >> c.shift[0]) & c.mask[0]];
      if (c.chunks > 1) digit -= c.digit[1][a][(taken >> c.shift[1]) & c.mask[1]];
      if (c.chunks > 2) digit -= c.digit[2][a][(taken >> c.shift[2]) & c.mask[2]];
      taken |= at;
      index += digit * c.weight;
    }
    return met == 0 ? static_cast<std::int64_t>(index + 1) : 0;
  }

  // The size of the zone's index space: the product of the cell radices.
  std::int64_t Size() const { return size_; }

  // The zone's home locations, in the zone's cell order.
  const std::vector<int>& Homes() const { return homes_; }

  // Where the radices do not depend on the state, the index less 1 is a
  // number whose digits are the cells', the first cell's the most
  // significant: cell n (0-based, in the zone's order) has this radix and
  // weight. False when they depend on the state.
  bool FixedRadices() const { return fixed_; }
  std::int32_t Radix(std::size_t n) const { return cells_[n].radix; }
  std::uint64_t Weight(std::size_t n) const { return cells_[n].weight; }

 private:
  struct Cell {
    std::uint8_t home = 0;       // home location 1..20
    bool scanned = true;         // false: radix 1, digit 0 (a cell the scan passes over)
    bool corners = false, middle = false, last = false;  // which chunks of locations block it
    std::uint8_t location[25] = {};  // location under each attitude 1..24
    std::uint64_t weight = 1;    // product of the later cells' radices
    std::int32_t radix = 1;      // its radix, where the radices are fixed
    // Attitudes blocked by the taken locations, one table per chunk of the
    // taken set: locations 1..8, 9..16 and 17..20 (bit a-1 for attitude a).
    std::uint32_t blockedByCorners[256] = {};
    std::uint32_t blockedByMiddle[256] = {};
    std::uint32_t blockedByLast[16] = {};
    // The digit read from tables: for each chunk of locations that blocks the
    // cell (up to three: its shift and mask in the taken set), the number of
    // attitudes below a that the chunk's taken locations block; the first
    // table holds a - 1 less that number.
    int chunks = 0;
    unsigned shift[3] = {}, mask[3] = {};
    std::uint8_t digit[3][25][256] = {};
  };

  // The attitudes of the cell that the taken locations block.
  static std::uint32_t Blocked(const Cell& c, std::uint32_t taken) {
    std::uint32_t b = 0;
    if (c.corners) b |= c.blockedByCorners[taken & 0xFFu];
    if (c.middle) b |= c.blockedByMiddle[(taken >> 8) & 0xFFu];
    if (c.last) b |= c.blockedByLast[(taken >> 16) & 0xFu];
    return b;
  }
  std::int64_t IndexAnyRadices(const std::uint8_t* s) const;

  std::vector<Cell> cells_;
  std::vector<int> homes_;
  std::uint32_t withheld_ = 0;
  std::int64_t size_ = 0;
  bool fixed_ = false;  // the radices do not depend on the state
};

}  // namespace zq::path
