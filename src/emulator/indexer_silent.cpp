// The silent indexer: the same radices, ranks and index as the traced
// recursion, without copying cell records or scanning 24 attitudes per cell.
//
// For each configured cell and each location L, the attitudes that put the
// cell into L form a 24-bit mask; the masks of different locations are
// disjoint (an attitude leads to one location). The locations already taken
// (withheld ones and those of earlier cells) form a 20-bit set T, and the
// attitudes they block are the union of their masks. That union is read from
// three tables per cell, one per chunk of T (locations 1..8, 9..16, 17..20);
// each entry also holds its number of attitudes in its top byte, and since the
// chunks' masks are disjoint, adding the three entries gives both the union
// and its size:
//   entry  = corners[T & 255] + middle[(T >> 8) & 255] + last[T >> 16]
//   radix  = 24 - (entry >> 24)
//   rank   = a - (blocked attitudes below a), when a itself is not blocked.
// The tables depend only on the configuration (Ein%Vtot, Ein%V and Work
// RubSize, Ctot; RVbase also on Ein%VA) and are rebuilt, with RVbase, when a
// cheap comparison at each call sees any of these change.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "emulator/wide_int.h"
#include "io/io.h"

namespace zq {

namespace {

// A table entry: the blocked attitudes (bit a-1 for attitude a) and, from bit
// 24 on, how many they are.
constexpr int kCountShift = 24;
constexpr std::uint32_t kAttitudeBits = (std::uint32_t{1} << 24) - 1;

struct SilentCell {
  std::uint32_t corners[256];  // T bits 0..7   (locations 1..8)
  std::uint32_t middle[256];   // T bits 8..15  (locations 9..16)
  std::uint32_t last[16];      // T bits 16..19 (locations 17..20)
  std::uint8_t location[25];   // nAloc(a), a = 1..24
  bool scanned;
};

// What the tables were built for. Entries of Ein%V and Ein%VA beyond Vtot
// take no part in an index, so only the first Vtot are compared.
struct Configuration {
  std::int32_t Vtot, RubSize, Ctot;
  std::int32_t V[21], VA[21];
};

bool gBuilt = false;
bool gMayOverflow = true;  // whether the largest radices could overflow 64 bits
Configuration gBuiltFor{};
std::uint32_t gWithheld = 0;
SilentCell gCells[21];

void Snapshot(Configuration& c) {
  c = Configuration{};
  c.Vtot = Ein.Vtot;
  c.RubSize = Work.RubSize;
  c.Ctot = Work.Ctot;
  for (int n = 1; n <= Ein.Vtot && n <= 20; ++n) {
    c.V[n] = Ein.V[n];
    c.VA[n] = Ein.VA[n];
  }
}

bool Unchanged(const Configuration& c) {
  if (c.Vtot != Ein.Vtot || c.RubSize != Work.RubSize || c.Ctot != Work.Ctot) return false;
  std::int32_t diff = 0;
  for (int n = 1; n <= c.Vtot; ++n) diff |= (c.V[n] ^ Ein.V[n]) | (c.VA[n] ^ Ein.VA[n]);
  return diff == 0;
}

// Bit counts of 12-bit values, so that a 24-bit mask costs two look-ups and
// nothing depends on a population-count instruction.
struct BitCounts {
  std::uint8_t of[4096];
  constexpr BitCounts() : of{} {
    for (int v = 1; v < 4096; ++v) of[v] = static_cast<std::uint8_t>(of[v >> 1] + (v & 1));
  }
  int operator()(std::uint32_t mask) const { return of[mask & 0xFFFu] + of[(mask >> 12) & 0xFFFu]; }
};
constexpr BitCounts kBitCount{};

void Build() {
  CheckIndexerConfiguration();
  gWithheld = WithheldLocations();
  for (CellRecord& r : RVbase) r = CellRecord{};
  for (int n = 1; n <= Ein.Vtot; ++n) {
    const std::int32_t nV = Ein.V[n];
    RVbase[n] = AlV[nV];
    RVbase[n].nCell = n;
    RVbase[n].nV = nV;
    RVbase[n].nA = Ein.VA[n];

    SilentCell& cell = gCells[n];
    std::uint32_t byLocation[21] = {};
    for (int a = 1; a <= 24; ++a) {
      const std::int32_t L = AlV[nV].nAloc[a];  // 1..20, checked on reading
      byLocation[L] |= std::uint32_t{1} << (a - 1);
      cell.location[a] = static_cast<std::uint8_t>(L);
    }
    auto fill = [&](std::uint32_t* table, int entries, int firstLocation) {
      for (int t = 0; t < entries; ++t) {
        std::uint32_t blocked = 0;
        for (int b = 0; (1 << b) < entries; ++b)
          if (t >> b & 1) blocked |= byLocation[firstLocation + b];
        table[t] = blocked | static_cast<std::uint32_t>(kBitCount(blocked)) << kCountShift;
      }
    };
    fill(cell.corners, 256, 1);
    fill(cell.middle, 256, 9);
    fill(cell.last, 16, 17);
    cell.scanned = CellIsScanned(nV);
  }
  // Taken locations only lower a radix, so the product of the radices with
  // nothing but the withheld locations taken bounds every product: when that
  // bound fits in 64 bits, no call of this configuration can overflow.
  Wide bound = 1;
  for (int n = 1; n <= Ein.Vtot; ++n) {
    std::uint32_t open = 0;
    for (int a = 1; a <= 24; ++a)
      if (!(gWithheld >> (gCells[n].location[a] - 1) & 1u)) open |= std::uint32_t{1} << (a - 1);
    bound *= gCells[n].scanned ? kBitCount(open) : 1;
  }
  gMayOverflow = bound > static_cast<Wide>(INT64_MAX);
  // The working records start as the traced path would leave their
  // configuration fields.
  RV = RVbase;
  Snapshot(gBuiltFor);
  gBuilt = true;
}

[[noreturn]] void BadAttitude(int n, int a) {
  io::Stop("Indexer: attitude " + std::to_string(a) + " of cell " + std::to_string(n) + " outside 1..24");
}

// The walk over the cells, with or without the overflow watch.
template <bool kWatchOverflow>
std::int64_t Walk(SrRecord& SR) {
  std::uint32_t taken = gWithheld;
  std::uint64_t index = 0;  // Horner form: wraps exactly as the traced sum does
  std::int64_t radixProduct = 1;
  bool overflowed = false, zeroRadix = false;
  const int vtot = Ein.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    const int a = SR.VA[n];
    if (a < 1 || a > 24) [[unlikely]] BadAttitude(n, a);
    const SilentCell& cell = gCells[n];
    std::int32_t radix = 1, rank = 1;
    if (cell.scanned) [[likely]] {
      const std::uint32_t entry =
          cell.corners[taken & 0xFFu] + cell.middle[(taken >> 8) & 0xFFu] + cell.last[(taken >> 16) & 0xFu];
      const std::uint32_t blocked = entry & kAttitudeBits;
      const std::uint32_t bit = std::uint32_t{1} << (a - 1);
      radix = 24 - static_cast<std::int32_t>(entry >> kCountShift);
      rank = (blocked & bit) ? 0 : a - kBitCount(blocked & (bit - 1));
    }
    const int L = cell.location[a];
    taken |= std::uint32_t{1} << (L - 1);
    index = index * static_cast<std::uint64_t>(radix) +
            static_cast<std::uint64_t>(static_cast<std::int64_t>(rank - 1));
    if constexpr (kWatchOverflow) {
      overflowed |= __builtin_mul_overflow(radixProduct, static_cast<std::int64_t>(radix), &radixProduct);
      zeroRadix |= radix == 0;
    } else {
      radixProduct *= radix;  // cannot overflow: bounded when the tables were built
    }
    CellRecord& r = RV[n];
    r.nA = a;
    r.nlused = L;
    r.nAavail = radix;
    r.nAcount = rank;
  }
  index8 = static_cast<std::int64_t>(index + 1);
  nRaccum8 = radixProduct;
  SR.H8 = index8;
  // The exact product exceeds the 64-bit range exactly when a multiplication
  // overflowed and no radix was 0 (a 0 makes the exact product 0 again).
  if (kWatchOverflow && overflowed && !zeroRadix) WarnOverflow(0);
  return index8;
}

}  // namespace

std::int64_t IndexSilently(SrRecord& SR) {
  if (!gBuilt || !Unchanged(gBuiltFor)) [[unlikely]] Build();
  return gMayOverflow ? Walk<true>(SR) : Walk<false>(SR);
}

void ResetSilentIndexer() {
  gBuilt = false;
  gMayOverflow = true;
  gBuiltFor = Configuration{};
}

}  // namespace zq
