#include "workout/fast_expand.h"

#include <cstring>
#include <string>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/indexer_data.h"
#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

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

  for (int a = 0; a < 32; ++a) t.letter[a] = ASYMBOL(a <= 24 ? a : -1);
  std::string why;
  return t.indexer.Build(t.Vtot, &Ein.V[1], Work.RubSize, Work.Ctot, AlV, why);
}

namespace {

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
    index[i] = kFixed ? t.indexer.FixedIndex<kOne, kVtot>(va) : t.indexer.GeneralIndex<kOne>(va);
  }
  std::memcpy(out.attitudes, attitudes, sizeof attitudes[0] * static_cast<std::size_t>(Ctot));
  std::memcpy(out.index, index, sizeof index[0] * static_cast<std::size_t>(Ctot));
}

}  // namespace

void ExpandFast(const ExpansionTables& t, const std::int8_t* va, Children& out) {
  const bool one = t.indexer.OneWord();
  if (t.indexer.FixedRadices()) {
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
