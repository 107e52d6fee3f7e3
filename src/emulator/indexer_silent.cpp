// The silent indexer: the same radices, ranks and index as the traced
// recursion, through a prepared indexer (prepared_indexer.h) built for the
// configuration it last saw, without copying cell records or scanning 24
// attitudes per cell.
//
// The prepared indexer depends only on the configuration (Ein%Vtot, Ein%V and
// Work RubSize, Ctot; RVbase also on Ein%VA) and is rebuilt, with RVbase, when
// a cheap comparison at each call sees any of these change. In a run, only the
// solver's zone view (in the zone lookup) changes them between calls, once a
// zone; the comparison is kept all the same, not replaced by a notice from
// that view, because every caller may set Ein and Work itself (the search at
// its start, the path finder, the tests) and a call must depend on nothing
// but the configuration it finds.
#include <cstdint>
#include <string>

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "emulator/prepared_indexer.h"
#include "io/io.h"

namespace zq {

namespace {

// What the indexer was built for. Entries of Ein%V and Ein%VA beyond Vtot
// take no part in an index, so only the first Vtot are compared.
struct Configuration {
  std::int32_t Vtot, RubSize, Ctot;
  std::int32_t V[21], VA[21];
};

// What the silent path keeps between calls: the indexer of the configuration
// it was last built for.
struct SilentTables {
  bool built = false;
  Configuration builtFor{};
  PreparedIndexer indexer;
};
SilentTables gSilent;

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

void Build() {
  CheckIndexerConfiguration();
  for (CellRecord& r : RVbase) r = CellRecord{};
  for (int n = 1; n <= Ein.Vtot; ++n) {
    const std::int32_t nV = Ein.V[n];
    RVbase[n] = AlV[nV];
    RVbase[n].nCell = n;
    RVbase[n].nV = nV;
    RVbase[n].nA = Ein.VA[n];
  }
  std::string why;
  if (!gSilent.indexer.Build(Ein.Vtot, &Ein.V[1], Work.RubSize, Work.Ctot, AlV, why))
    io::Stop("Indexer: " + why);
  // The working records start as the traced path would leave their
  // configuration fields.
  RV = RVbase;
  Snapshot(gSilent.builtFor);
  gSilent.built = true;
}

[[noreturn]] void BadAttitude(int n, int a) {
  io::Stop("Indexer: attitude " + std::to_string(a) + " of cell " + std::to_string(n) + " outside 1..24");
}

}  // namespace

std::int64_t IndexSilently(SrRecord& SR) {
  if (!gSilent.built || !Unchanged(gSilent.builtFor)) [[unlikely]] Build();
  const int vtot = Ein.Vtot;
  for (int n = 1; n <= vtot; ++n) {
    const int a = SR.VA[n];
    if (a < 1 || a > 24) [[unlikely]] BadAttitude(n, a);
  }
  std::int64_t product = 0;
  bool overflowed = false;
  index8 = gSilent.indexer.Walk(&SR.VA[1], &RV[1], product, overflowed);
  nRaccum8 = product;
  SR.H8 = index8;
  if (overflowed) WarnOverflow(0);
  return index8;
}

void ForgetSilentTables() {
  gSilent.built = false;
  gSilent.builtFor = Configuration{};
}

}  // namespace zq
