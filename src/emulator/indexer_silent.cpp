// The silent indexer: the same radices, ranks and index as the traced
// recursion, without copying cell records or scanning 24 attitudes per cell.
//
// For each configured cell and each location L, the attitudes that put the
// cell into L form a 24-bit mask. The locations already taken (withheld ones
// and those of earlier cells) form a 20-bit set T; the attitudes still open
// are the cell's attitudes minus the masks of the locations in T. That union
// is read from three tables per cell, one per chunk of T (locations 1..8,
// 9..16, 17..20), so a cell costs three look-ups and two bit counts:
//   radix = popcount(open), rank = popcount(open below nA) + 1 if nA is open.
// The tables depend only on the configuration (Ein%Vtot, Ein%V, Work RubSize
// and Ctot) and are rebuilt when a cheap comparison sees it change.
#include <bit>
#include <cstring>
#include <string>

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "io/io.h"

namespace zq {

namespace {

struct SilentCell {
  std::uint32_t corners[256];  // T bits 0..7   (locations 1..8)
  std::uint32_t middle[256];   // T bits 8..15  (locations 9..16)
  std::uint32_t last[16];      // T bits 16..19 (locations 17..20)
  std::uint8_t location[25];   // nAloc(a), a = 1..24
  bool scanned;
};

// What the tables were built for.
struct Configuration {
  std::int32_t Vtot, RubSize, Ctot;
  std::int32_t V[20];
  std::int32_t VA[20];
  friend bool operator==(const Configuration&, const Configuration&) = default;
};

bool gBuilt = false;
Configuration gBuiltFor{};
std::uint32_t gWithheld = 0;
SilentCell gCells[21];

Configuration Current() {
  Configuration c{};
  c.Vtot = Ein.Vtot;
  c.RubSize = Work.RubSize;
  c.Ctot = Work.Ctot;
  std::memcpy(c.V, Ein.V.at(1), sizeof c.V);
  std::memcpy(c.VA, Ein.VA.at(1), sizeof c.VA);
  return c;
}

void Build(const Configuration& c) {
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
        table[t] = blocked;
      }
    };
    fill(cell.corners, 256, 1);
    fill(cell.middle, 256, 9);
    fill(cell.last, 16, 17);
    cell.scanned = CellIsScanned(nV);
  }
  // The working records start as the traced path would leave their
  // configuration fields.
  RV = RVbase;
  gBuiltFor = c;
  gBuilt = true;
}

[[noreturn]] void BadAttitude(int n, int a) {
  io::Stop("Indexer: attitude " + std::to_string(a) + " of cell " + std::to_string(n) + " outside 1..24");
}

}  // namespace

std::int64_t IndexSilently(SrRecord& SR) {
  const Configuration c = Current();
  if (!gBuilt || !(c == gBuiltFor)) Build(c);

  constexpr std::uint32_t kAll = (std::uint32_t{1} << 24) - 1;
  std::uint32_t taken = gWithheld;
  std::uint64_t index = 0;   // Horner form: wraps exactly as the traced sum does
  std::int64_t radixProduct = 1;
  bool overflowed = false, zeroRadix = false;
  const int vtot = c.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    const int a = SR.VA[n];
    if (a < 1 || a > 24) [[unlikely]] BadAttitude(n, a);
    const SilentCell& cell = gCells[n];
    std::int32_t radix = 1, rank = 1;
    if (cell.scanned) [[likely]] {
      const std::uint32_t blocked =
          cell.corners[taken & 0xFFu] | cell.middle[(taken >> 8) & 0xFFu] | cell.last[(taken >> 16) & 0xFu];
      const std::uint32_t open = kAll & ~blocked;
      const std::uint32_t bit = std::uint32_t{1} << (a - 1);
      radix = std::popcount(open);
      rank = (open & bit) ? std::popcount(open & (bit - 1)) + 1 : 0;
    }
    const int L = cell.location[a];
    taken |= std::uint32_t{1} << (L - 1);
    index = index * static_cast<std::uint64_t>(radix) +
            static_cast<std::uint64_t>(static_cast<std::int64_t>(rank - 1));
    overflowed |= __builtin_mul_overflow(radixProduct, static_cast<std::int64_t>(radix), &radixProduct);
    zeroRadix |= radix == 0;
    CellRecord& r = RV[n];
    r.nA = a;
    r.nlused = L;
    r.nAavail = radix;
    r.nAcount = rank;
  }
  index8 = static_cast<std::int64_t>(index + 1);
  nRaccum8 = radixProduct;
  // The exact product exceeds the 64-bit range exactly when a multiplication
  // overflowed and no radix was 0 (a 0 makes the exact product 0 again).
  if (overflowed && !zeroRadix) WarnOverflow(0);
  SR.H8 = index8;
  return index8;
}

void ResetSilentIndexer() {
  gBuilt = false;
  gBuiltFor = Configuration{};
}

}  // namespace zq
