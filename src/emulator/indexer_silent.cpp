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
// cheap comparison at each call sees any of these change. In a run, only the
// solver's zone view (in the zone lookup) changes them between calls, once a
// zone; the comparison is kept all the same, not replaced by a notice from
// that view, because every caller may set Ein and Work itself (the search at
// its start, the path finder, the tests) and a call must depend on nothing
// but the configuration it finds.
//
// In the usual configurations the radices do not even depend on the state:
// an earlier cell i, wherever it sits among the locations it can reach, blocks
// the same number c(n,i) of cell n's attitudes (3 corner attitudes per corner,
// 2 edge attitudes per edge, none of the other kind). As long as the cells of
// a state sit in distinct locations outside the withheld ones, radix n is then
// fixed, and the index is a sum of independent products rank * weight with
// the weights (products of later radices) built once. A state whose cells
// meet (never a reachable one) takes the general walk.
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

// What the silent path keeps between calls: the tables of the configuration
// they were last built for.
struct SilentTables {
  bool built = false;
  bool mayOverflow = true;  // whether the largest radices could overflow 64 bits
  Configuration builtFor{};
  std::uint32_t withheld = 0;
  SilentCell cells[21];
  std::uint32_t byLocation[21][21];  // the attitudes of cell n that each location takes (bit a-1)

  // The fixed radices, when the configuration has them: radix and weight
  // (product of the later radices, wrapped to 64 bits as the traced sums are)
  // of each cell, their product and whether its exact value passes the 64-bit
  // range.
  bool fixedRadices = false;
  std::int32_t radix[21];
  std::uint64_t weight[21];
  std::int64_t fixedProduct = 1;
  bool fixedOverflows = false;
  bool countInstruction = false;  // whether the processor counts bits itself
};
SilentTables gSilent;

bool HasCountInstruction();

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
  // A fixed run of 20 entries with the unused ones masked off: no loop
  // bounds to settle at each call (a built configuration has Vtot <= 20).
  std::int32_t diff = 0;
  for (int n = 1; n <= 20; ++n) {
    const std::int32_t inPlay = n <= c.Vtot ? -1 : 0;
    diff |= ((c.V[n] ^ Ein.V[n]) | (c.VA[n] ^ Ein.VA[n])) & inPlay;
  }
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

// Decides whether the configuration has fixed radices and, if so, builds them.
void FixRadices() {
  gSilent.fixedRadices = true;
  const int vtot = Ein.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    std::int32_t radix = 1;
    if (gSilent.cells[n].scanned) {
      std::uint32_t blocked = 0;
      for (int L = 1; L <= 20; ++L)
        if (gSilent.withheld >> (L - 1) & 1u) blocked |= gSilent.byLocation[n][L];
      radix = 24 - kBitCount(blocked);
      for (int i = 1; i < n; ++i) {
        // The locations cell i can take outside the withheld ones must all
        // block the same number of cell n's attitudes.
        int blockedByI = -1;
        for (int a = 1; a <= 24; ++a) {
          const int L = gSilent.cells[i].location[a];
          if (gSilent.withheld >> (L - 1) & 1u) continue;
          const int c = kBitCount(gSilent.byLocation[n][L]);
          if (blockedByI >= 0 && c != blockedByI) gSilent.fixedRadices = false;
          blockedByI = c;
        }
        if (blockedByI > 0) radix -= blockedByI;
      }
    }
    gSilent.radix[n] = radix;
  }
  if (!gSilent.fixedRadices) return;
  std::uint64_t weight = 1;
  Wide exact = 1;
  for (int n = vtot; n >= 1; --n) {
    gSilent.weight[n] = weight;
    weight *= static_cast<std::uint64_t>(gSilent.radix[n]);
    exact *= gSilent.radix[n];
  }
  gSilent.fixedProduct = static_cast<std::int64_t>(weight);
  gSilent.fixedOverflows = exact > static_cast<Wide>(INT64_MAX);
}

void Build() {
  CheckIndexerConfiguration();
  gSilent.withheld = WithheldLocations();
  for (CellRecord& r : RVbase) r = CellRecord{};
  for (int n = 1; n <= Ein.Vtot; ++n) {
    const std::int32_t nV = Ein.V[n];
    RVbase[n] = AlV[nV];
    RVbase[n].nCell = n;
    RVbase[n].nV = nV;
    RVbase[n].nA = Ein.VA[n];

    SilentCell& cell = gSilent.cells[n];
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
    for (int L = 0; L <= 20; ++L) gSilent.byLocation[n][L] = byLocation[L];
  }
  FixRadices();
  gSilent.countInstruction = HasCountInstruction();
  // Taken locations only lower a radix, so the product of the radices with
  // nothing but the withheld locations taken bounds every product: when that
  // bound fits in 64 bits, no call of this configuration can overflow.
  Wide bound = 1;
  for (int n = 1; n <= Ein.Vtot; ++n) {
    std::uint32_t open = 0;
    for (int a = 1; a <= 24; ++a)
      if (!(gSilent.withheld >> (gSilent.cells[n].location[a] - 1) & 1u)) open |= std::uint32_t{1} << (a - 1);
    bound *= gSilent.cells[n].scanned ? kBitCount(open) : 1;
  }
  gSilent.mayOverflow = bound > static_cast<Wide>(INT64_MAX);
  // The working records start as the traced path would leave their
  // configuration fields.
  RV = RVbase;
  Snapshot(gSilent.builtFor);
  gSilent.built = true;
}

[[noreturn]] void BadAttitude(int n, int a) {
  io::Stop("Indexer: attitude " + std::to_string(a) + " of cell " + std::to_string(n) + " outside 1..24");
}

// The walk over the cells, with or without the overflow watch.
template <bool kWatchOverflow>
std::int64_t Walk(SrRecord& SR) {
  std::uint32_t taken = gSilent.withheld;
  std::uint64_t index = 0;  // Horner form: wraps exactly as the traced sum does
  std::int64_t radixProduct = 1;
  bool overflowed = false, zeroRadix = false;
  const int vtot = Ein.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    const int a = SR.VA[n];
    if (a < 1 || a > 24) [[unlikely]] BadAttitude(n, a);
    const SilentCell& cell = gSilent.cells[n];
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

// The walk with the fixed radices. False (the results left unfinished) when
// two cells meet or a cell sits in a withheld location: the radices of the
// later cells are then not the fixed ones. kCountInstruction: the bits of the
// rank's mask are counted by the processor's own instruction.
template <bool kCountInstruction>
[[gnu::always_inline]] inline bool WalkFixedBody(SrRecord& SR) {
  std::uint32_t taken = gSilent.withheld, met = 0;
  std::uint64_t index = 0;
  const int vtot = Ein.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    const int a = SR.VA[n];
    if (a < 1 || a > 24) [[unlikely]] BadAttitude(n, a);
    const SilentCell& cell = gSilent.cells[n];
    const int L = cell.location[a];
    const std::uint32_t at = std::uint32_t{1} << (L - 1);
    met |= taken & at;
    std::int32_t rank = 1;
    if (cell.scanned) [[likely]] {
      const std::uint32_t entry =
          cell.corners[taken & 0xFFu] + cell.middle[(taken >> 8) & 0xFFu] + cell.last[(taken >> 16) & 0xFu];
      // The attitude itself is blocked only when its location is taken, which
      // `met` records; below it, every blocked attitude lowers the rank.
      const std::uint32_t below = entry & ((std::uint32_t{1} << (a - 1)) - 1);
      if constexpr (kCountInstruction)
        rank = a - __builtin_popcount(below);
      else
        rank = a - kBitCount(below);
    }
    taken |= at;
    index += static_cast<std::uint64_t>(rank - 1) * gSilent.weight[n];
    CellRecord& r = RV[n];
    r.nA = a;
    r.nlused = L;
    r.nAavail = gSilent.radix[n];
    r.nAcount = rank;
  }
  if (met != 0) [[unlikely]] return false;
  index8 = static_cast<std::int64_t>(index + 1);
  nRaccum8 = gSilent.fixedProduct;
  SR.H8 = index8;
  if (gSilent.fixedOverflows) WarnOverflow(0);
  return true;
}

bool WalkFixed(SrRecord& SR) { return WalkFixedBody<false>(SR); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
[[gnu::target("popcnt")]] bool WalkFixedCounting(SrRecord& SR) { return WalkFixedBody<true>(SR); }
bool HasCountInstruction() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}
#else
bool WalkFixedCounting(SrRecord& SR) { return WalkFixedBody<false>(SR); }
bool HasCountInstruction() { return false; }
#endif

}  // namespace

std::int64_t IndexSilently(SrRecord& SR) {
  if (!gSilent.built || !Unchanged(gSilent.builtFor)) [[unlikely]] Build();
  if (gSilent.fixedRadices && (gSilent.countInstruction ? WalkFixedCounting(SR) : WalkFixed(SR))) [[likely]]
    return index8;
  return gSilent.mayOverflow ? Walk<true>(SR) : Walk<false>(SR);
}

void ForgetSilentTables() {
  gSilent.built = false;
  gSilent.mayOverflow = true;
  gSilent.builtFor = Configuration{};
  gSilent.fixedRadices = false;
}

}  // namespace zq
