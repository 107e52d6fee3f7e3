#include "workout/fast_expand.h"

#include <cstring>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

// A count per location in a lane of 5 bits: the corner locations 1..8 in
// lanes 0..7 of word 0, the edge locations 9..20 in lanes 0..11 of word 1, so
// that a zone of corners or of edges needs one word.
constexpr std::uint64_t kLane = 0x1F;
constexpr std::uint64_t kAddLanes = [] {
  std::uint64_t k = 0;
  for (int lane = 0; lane < 12; ++lane) k |= std::uint64_t{1} << (5 * lane);
  return k;
}();

// (L is 1..20 wherever these are used: the tables hold no other location.)
constexpr int WordOf(int L) { return L <= 8 ? 0 : 1; }
constexpr int ShiftOf(int L) { return 5 * (L <= 8 ? L - 1 : L - 9); }

// The sum of the lanes of `counts` where `free` holds 0x1F: the product
// gathers every lane into lane 11; no lane sum passes 24, so none carries.
inline std::uint64_t FreeSum(std::uint64_t counts, std::uint64_t free) {
  return (((counts & free) * kAddLanes) >> 55) & kLane;
}

// The attitudes of cell n (0-based) that lead to location L.
int CountAt(const ExpansionTables& t, int n, int L) {
  return static_cast<int>((t.total[n][WordOf(L)] >> ShiftOf(L)) & kLane);
}

// Decides whether every earlier cell, wherever it may sit outside the
// withheld locations, takes the same number of each later cell's attitudes;
// if so, the radices are fixed and the weights are built.
void FixRadices(ExpansionTables& t, std::uint32_t withheld) {
  t.fixedRadices = false;
  std::int64_t radix[20]{};
  for (int n = 0; n < t.Vtot; ++n) {
    if (!t.scanned[n]) continue;
    int r = 0;
    for (int L = 1; L <= 20; ++L)
      if (!(withheld >> (L - 1) & 1u)) r += CountAt(t, n, L);
    for (int i = 0; i < n; ++i) {
      int taken = -1;
      for (int a = 1; a <= 24; ++a) {
        const int L = t.location[i][a];
        if (withheld >> (L - 1) & 1u) continue;
        const int c = CountAt(t, n, L);
        if (taken >= 0 && c != taken) return;
        taken = c;
      }
      if (taken > 0) r -= taken;
    }
    if (r < 1) return;
    radix[n] = r;
  }
  std::uint64_t weight = 1;  // wraps as the indexer's own 64-bit arithmetic does
  for (int n = t.Vtot - 1; n >= 0; --n) {
    if (!t.scanned[n]) {
      t.weight[n] = 0;
      continue;
    }
    t.weight[n] = weight;
    weight *= static_cast<std::uint64_t>(radix[n]);
  }
  t.fixedRadices = true;
}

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
    if (!(withheld >> (L - 1) & 1u)) t.start[WordOf(L)] |= kLane << ShiftOf(L);
  }
  for (int n = 1; n <= t.Vtot; ++n) {
    const CellRecord& cell = RVbase[n];
    if (cell.nV != Ein.V[n]) return false;  // the indexer was not built for this configuration
    t.scanned[n - 1] = CellIsScanned(cell.nV);
    t.location[n - 1][0] = 1;  // no attitude 0 comes out of the move table; keeps a bad one in bounds
    std::uint64_t counts[2] = {0, 0};
    for (int a = 1; a <= 24; ++a) {
      std::memcpy(t.below[n - 1][a], counts, sizeof counts);
      const int L = cell.nAloc[a];
      if (L < 1 || L > 20) return false;
      t.location[n - 1][a] = static_cast<std::uint8_t>(L);
      counts[WordOf(L)] += std::uint64_t{1} << ShiftOf(L);  // at most 24 per lane
    }
    std::memcpy(t.total[n - 1], counts, sizeof counts);
  }
  bool inWord[2] = {true, true};
  for (int n = 0; n < t.Vtot; ++n) {
    inWord[0] = inWord[0] && t.total[n][1] == 0;
    inWord[1] = inWord[1] && t.total[n][0] == 0;
  }
  t.oneWord = inWord[0] ? 0 : inWord[1] ? 1 : -1;
  for (int a = 0; a < 32; ++a) t.letter[a] = ASYMBOL(a <= 24 ? a : -1);
  if (t.oneWord >= 0) {
    for (int n = 0; n < t.Vtot; ++n) {
      for (int a = 1; a <= 24; ++a) t.single[n][a] = {t.below[n][a][t.oneWord], kLane << ShiftOf(t.location[n][a])};
    }
  }
  FixRadices(t, withheld);
  return true;
}

namespace {

// The index with radices that depend on the locations the earlier cells took:
// each digit is the rank of a cell's location among those still free. kOne:
// every cell lives in the locations of one word of the free mask (t.oneWord),
// so only that word is counted.
template <bool kOne>
std::int64_t GeneralIndex(const ExpansionTables& t, const std::int8_t* va) {
  const int Vtot = t.Vtot;
  std::uint64_t free[2] = {t.start[0], t.start[1]};
  std::uint64_t index = 0;  // wraps as the indexer's own 64-bit arithmetic does
  for (int n = 0; n < Vtot; ++n) {
    const int a = va[n];
    const int L = t.location[n][a];
    const std::uint64_t byteOfL = kLane << ShiftOf(L);
    const int w = WordOf(L);
    if (t.scanned[n]) [[likely]] {
      const std::uint64_t* below = t.below[n][a];
      const std::uint64_t* total = t.total[n];
      std::uint64_t radix, lower;
      if constexpr (kOne) {
        radix = FreeSum(total[t.oneWord], free[t.oneWord]);
        lower = FreeSum(below[t.oneWord], free[t.oneWord]);
      } else {
        radix = FreeSum(total[0], free[0]) + FreeSum(total[1], free[1]);
        lower = FreeSum(below[0], free[0]) + FreeSum(below[1], free[1]);
      }
      // An attitude whose own location is taken has no rank: its digit is -1.
      const std::uint64_t digit = (free[w] & byteOfL) != 0 ? lower : ~std::uint64_t{0};
      index = index * radix + digit;
    }
    // Its location is taken for the cells after it, scanned or not.
    free[w] &= ~byteOfL;
  }
  return static_cast<std::int64_t>(index + 1);
}

// With fixed radices each digit needs only the locations the earlier cells
// took, so the cells' products are independent of each other.
template <bool kOne, int kVtot>
std::int64_t FixedIndex(const ExpansionTables& t, const std::int8_t* va) {
  const int Vtot = kVtot > 0 ? kVtot : t.Vtot;
  std::uint64_t index = 0;
  std::uint64_t clash = 0;  // a cell in a location already taken
  if constexpr (kOne) {
    std::uint64_t free = t.start[t.oneWord];
    for (int n = 0; n < Vtot; ++n) {
      const ExpansionTables::SingleStep& step = t.single[n][va[n] & 31];
      index += FreeSum(step.below, free) * t.weight[n];
      clash |= ~free & step.lane;
      free &= ~step.lane;
    }
  } else {
    std::uint64_t free[2] = {t.start[0], t.start[1]};
    for (int n = 0; n < Vtot; ++n) {
      const int a = va[n];
      const int L = t.location[n][a];
      const std::uint64_t byteOfL = kLane << ShiftOf(L);
      const int w = WordOf(L);
      const std::uint64_t* below = t.below[n][a];
      index += (FreeSum(below[0], free[0]) + FreeSum(below[1], free[1])) * t.weight[n];
      clash |= ~free[w] & byteOfL;
      free[w] &= ~byteOfL;
    }
  }
  if (clash != 0) [[unlikely]] return GeneralIndex<kOne>(t, va);
  return static_cast<std::int64_t>(index + 1);
}

// kOne: every cell's locations lie in one word (corners only, or edges only).
// kVtot: the cell count when it is known here (the corner puzzles), else 0.
// The children are made in local arrays and copied out at the end: a store
// through a byte or 64-bit pointer could otherwise be taken to change the
// tables, which would then be read again after every store.
template <bool kOne, bool kFixed, int kVtot = 0>
void Expand(const ExpansionTables& t, const std::int8_t* parentVA, Children& out) {
  const int Vtot = kVtot > 0 ? kVtot : t.Vtot;
  const int Ctot = t.Ctot;
  std::int8_t parent[20];
  std::memcpy(parent, parentVA, static_cast<std::size_t>(Vtot));
  std::int8_t attitudes[18][20];
  std::int64_t index[18];
  for (int i = 0; i < Ctot; ++i) {
    std::int8_t* va = attitudes[i];
    for (int n = 0; n < Vtot; ++n) va[n] = t.next[i][n][parent[n] & 31];
    index[i] = kFixed ? FixedIndex<kOne, kVtot>(t, va) : GeneralIndex<kOne>(t, va);
  }
  std::memcpy(out.attitudes, attitudes, sizeof attitudes[0] * static_cast<std::size_t>(Ctot));
  std::memcpy(out.index, index, sizeof index[0] * static_cast<std::size_t>(Ctot));
}

}  // namespace

void ExpandFast(const ExpansionTables& t, const std::int8_t* va, Children& out) {
  const bool one = t.oneWord >= 0;
  if (t.fixedRadices) {
    if (one && t.Vtot == 7) {
      Expand<true, true, 7>(t, va, out);
    } else if (one && t.Vtot == 8) {
      Expand<true, true, 8>(t, va, out);
    } else if (one) {
      Expand<true, true>(t, va, out);
    } else {
      Expand<false, true>(t, va, out);
    }
  } else if (one) {
    Expand<true, false>(t, va, out);
  } else {
    Expand<false, false>(t, va, out);
  }
}

void ExpandFast(const ExpansionTables& t, const SrRecord& parent, Children& out) {
  ExpandFast(t, &parent.VA[1], out);
}

namespace {

// Over a copy of its parent's other bytes, what makes child i its own: its
// number, index, move count, last move, attitudes and letters. The parent
// has `mused` moves and the attitudes va[n-1] = VA(n).
void MakeChildOwn(const ExpansionTables& t, const std::uint8_t* va, int mused, int i, std::int64_t nS8,
                  std::int64_t h, std::uint8_t* child) {
  using namespace sr_bytes;
  io::PutLE(child + kNS8, static_cast<std::uint64_t>(nS8), 8);
  io::PutLE(child + kH8, static_cast<std::uint64_t>(h), 8);
  child[kMused] = static_cast<std::uint8_t>(mused + 1);
  child[kMC + mused + 1] = static_cast<std::uint8_t>(t.code[static_cast<std::size_t>(i)]);
  for (int n = 1; n <= t.Vtot; ++n) {
    const std::int8_t a = t.next[i][n - 1][va[n - 1] & 31];
    child[kVA + n] = static_cast<std::uint8_t>(a);
    child[kLetters + n] = static_cast<std::uint8_t>(t.letter[a & 31]);
  }
}

}  // namespace

void ChildBytes(const ExpansionTables& t, const std::uint8_t* parent, int i, std::int64_t nS8, std::int64_t h,
                std::uint8_t* child) {
  using namespace sr_bytes;
  std::memcpy(child, parent, kSrBytes);
  MakeChildOwn(t, parent + kVA + 1, static_cast<std::int8_t>(parent[kMused]), i, nS8, h, child);
}

void ChildBytesFromShort(const ExpansionTables& t, const std::uint8_t* seed, const std::uint8_t* moves, int mused,
                         const std::uint8_t* va, int i, std::int64_t nS8, std::int64_t h, std::uint8_t* child) {
  using namespace sr_bytes;
  std::memcpy(child, seed, kSrBytes);
  std::memcpy(child + kMC + 1, moves, static_cast<std::size_t>(mused));
  MakeChildOwn(t, va, mused, i, nS8, h, child);
}

void ChildRecord(const ExpansionTables& t, const SrRecord& parent, const Children& c, int i, SrRecord& child,
                 std::int64_t found) {
  child = parent;
  child.nS8 = found + 1;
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
