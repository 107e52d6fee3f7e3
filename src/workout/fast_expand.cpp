#include "workout/fast_expand.h"

#include <cstring>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

constexpr std::uint64_t kAddBytes = 0x0101010101010101ULL;

// Location L (1..20) is byte (L-1) % 8 of word (L-1) / 8.
// (L is 1..20 wherever these are used: the tables hold no other location.)
constexpr int WordOf(int L) { return static_cast<int>(static_cast<unsigned>(L - 1) >> 3); }
constexpr int ShiftOf(int L) { return static_cast<int>((static_cast<unsigned>(L - 1) & 7u) << 3); }

// The sum of the bytes of `counts` where `free` holds 0xFF.
inline std::uint64_t FreeSum(std::uint64_t counts, std::uint64_t free) { return ((counts & free) * kAddBytes) >> 56; }

}  // namespace

bool BuildExpansionTables(ExpansionTables& t) {
  t = ExpansionTables{};
  t.Vtot = Ein.Vtot;
  t.Ctot = Work.Ctot;
  if (t.Vtot < 1 || t.Vtot > 20 || t.Ctot < 0 || t.Ctot > 18 || Work.Vtot != t.Vtot) return false;
  for (int i = 1; i <= t.Ctot; ++i) {
    const int code = Work.C[i];
    if (code < 0 || code > 19) return false;
    t.code[static_cast<std::size_t>(i - 1)] = static_cast<std::int8_t>(code);
    for (int n = 1; n <= t.Vtot; ++n) {
      const int home = Work.V[n];
      if (home < 1 || home > 27) return false;
      for (int a = 1; a <= 24; ++a) {
        const int to = AECAV(code, a, home);
        if (to < 1 || to > 24) return false;
        t.next[i - 1][n - 1][a] = static_cast<std::int8_t>(to);
      }
    }
  }

  const std::uint32_t withheld = WithheldLocations();
  for (int L = 1; L <= 20; ++L) {
    if (!(withheld >> (L - 1) & 1u)) t.start[WordOf(L)] |= std::uint64_t{0xFF} << ShiftOf(L);
  }
  for (int n = 1; n <= t.Vtot; ++n) {
    const CellRecord& cell = RVbase[n];
    if (cell.nV != Ein.V[n]) return false;  // the indexer was not built for this configuration
    t.scanned[n - 1] = CellIsScanned(cell.nV);
    t.location[n - 1][0] = 1;  // no attitude 0 comes out of the move table; keeps a bad one in bounds
    std::uint64_t counts[3] = {0, 0, 0};
    for (int a = 1; a <= 24; ++a) {
      std::memcpy(t.below[n - 1][a], counts, sizeof counts);
      const int L = cell.nAloc[a];
      if (L < 1 || L > 20) return false;
      t.location[n - 1][a] = static_cast<std::uint8_t>(L);
      counts[WordOf(L)] += std::uint64_t{1} << ShiftOf(L);  // at most 24 per byte
    }
    std::memcpy(t.total[n - 1], counts, sizeof counts);
  }
  t.corners = true;
  for (int n = 0; n < t.Vtot; ++n) t.corners = t.corners && t.total[n][1] == 0 && t.total[n][2] == 0;
  return true;
}

namespace {

// kCorners: every cell lives in locations 1..8, so words 1 and 2 never count.
template <bool kCorners>
void Expand(const ExpansionTables& t, const SrRecord& parent, Children& out) {
  const int Vtot = t.Vtot;
  for (int i = 0; i < t.Ctot; ++i) {
    std::int8_t* va = out.attitudes[i];
    for (int n = 0; n < Vtot; ++n) va[n] = t.next[i][n][parent.VA[n + 1] & 31];

    std::uint64_t free[3] = {t.start[0], t.start[1], t.start[2]};
    std::uint64_t index = 0;  // wraps as the indexer's own 64-bit arithmetic does
    for (int n = 0; n < Vtot; ++n) {
      const int a = va[n];
      const int L = t.location[n][a];
      const std::uint64_t byteOfL = std::uint64_t{0xFF} << ShiftOf(L);
      const int w = kCorners ? 0 : WordOf(L);
      if (t.scanned[n]) [[likely]] {
        const std::uint64_t* below = t.below[n][a];
        const std::uint64_t* total = t.total[n];
        std::uint64_t radix = FreeSum(total[0], free[0]);
        std::uint64_t lower = FreeSum(below[0], free[0]);
        if constexpr (!kCorners) {
          radix += FreeSum(total[1], free[1]) + FreeSum(total[2], free[2]);
          lower += FreeSum(below[1], free[1]) + FreeSum(below[2], free[2]);
        }
        // An attitude whose own location is taken has no rank: its digit is -1.
        const std::uint64_t digit = (free[w] & byteOfL) != 0 ? lower : ~std::uint64_t{0};
        index = index * radix + digit;
      }
      // Its location is taken for the cells after it, scanned or not.
      free[w] &= ~byteOfL;
    }
    out.index[i] = static_cast<std::int64_t>(index + 1);
  }
}

}  // namespace

void ExpandFast(const ExpansionTables& t, const SrRecord& parent, Children& out) {
  if (t.corners) {
    Expand<true>(t, parent, out);
  } else {
    Expand<false>(t, parent, out);
  }
}

void ChildRecord(const ExpansionTables& t, const SrRecord& parent, const Children& c, int i, SrRecord& child) {
  child = parent;
  child.nS8 = Sfound8 + 1;
  child.Mused = static_cast<std::int8_t>(parent.Mused + 1);
  child.MC[child.Mused] = t.code[static_cast<std::size_t>(i)];
  for (int n = 1; n <= t.Vtot; ++n) {
    const std::int8_t a = c.attitudes[i][n - 1];
    child.VA[n] = a;
    child.cVAsymb[n] = ASYMBOL(a);
  }
  child.H8 = c.index[i];
}

}  // namespace zq
