// The state indexer, traced form: the level-by-level recursion over the cell
// records RV with every trace line. Silent calls (unit 5 or below) go to the
// table-driven twin in indexer_silent.cpp, which leaves the same results.
#include "emulator/indexer.h"

#include <string>

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "emulator/wide_int.h"
#include "io/io.h"

namespace zq {

std::int64_t index8 = 0;
std::int64_t nRaccum8 = 0;
Arr<CellRecord, 0, 20> RVbase{};
Arr<CellRecord, 0, 20> RV{};

namespace {

// What the indexer keeps between calls besides its public records: whether
// the data file has been read, and the traced walk's running index and
// product, in 64 bits (wrapping as two's complement numbers do) and exactly
// (the wide pair never wraps for 20 cells).
struct IndexerState {
  bool initialized = false;
  std::uint64_t index = 0, radix = 0;
  Wide indexR = 0, radixR = 0;
};
IndexerState gIndexer;

const io::Layout& RowLayout() { return io::GetLayout("(i2,': ',i2, 23(',',i2) )"); }

void PrintBaseRow(int n, std::int32_t nUnit) {
  io::Write(nUnit, RowLayout(),
            {io::Item(n), io::Item::Ints(RVbase[n].nAloc.begin(), 24)});
}

// RVbase(n) = AlV(Ein%V(n)) for the configured cells, every other entry zero.
void BuildBase(std::int32_t nUnit) {
  CheckIndexerConfiguration();
  for (CellRecord& r : RVbase) r = CellRecord{};
  for (int n = 1; n <= Ein.Vtot; ++n) {
    RVbase[n] = AlV[Ein.V[n]];
    RVbase[n].nCell = n;
    RVbase[n].nV = Ein.V[n];
    if (io::Traces(nUnit)) PrintBaseRow(n, nUnit);
  }
  for (int n = 1; n <= Ein.Vtot; ++n) RVbase[n].nA = Ein.VA[n];
}

void GlobalInitialization(std::int32_t nUnit) {
  if (io::Traces(nUnit)) io::Write(nUnit, "('Indexer: Import Data-Indexer.txt:  Alp(1:20):')");
  if (nUnit > 99) io::Write(nUnit, "('Import AlV(nV): 2024.07.17.2055:')");
  ReadIndexerTable();
  if (io::Traces(nUnit)) {
    io::Write(nUnit, "(/' n, RVbase(n)%nAloc(1:24):')");
    io::Write(nUnit, "( 5x,'a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r',\\)");
    io::Write(nUnit, "(  '  s  t  u  v  w  x')");
  }
  BuildBase(nUnit);
  if (io::Traces(nUnit)) io::Write(nUnit, "('Indexer: Global initialization completed',/)");
  gIndexer.initialized = true;
}

void CheckAttitudes(const SrRecord& SR) {
  for (int k = 1; k <= Ein.Vtot; ++k)
    if (SR.VA[k] < 1 || SR.VA[k] > 24)
      io::Stop("Indexer: attitude " + std::to_string(SR.VA[k]) + " of cell " + std::to_string(k) +
               " outside 1..24");
}

// One row of location numbers or their availability, "(i5,'   |',\)" or
// "(i3,'  |' ,\)" per entry, ended so that the next row starts a line.
void PrintLocationRow(std::int32_t nUnit, const char* layout, int from, int to, const CellRecord* r) {
  const io::Layout& l = io::GetLayout(layout);
  for (int L = from; L <= to; ++L) io::Write(nUnit, l, {io::Item(r ? r->lavail[L] : L)});
  io::WriteList(nUnit);
}

void TraceBeforeScan(int m, std::int32_t nUnit) {
  const CellRecord& r = RV[m];
  io::Write(nUnit, "(/'n  = ',i2,' --------------------')", {io::Item(m)});
  io::Write(nUnit, "( 'nV = ',i2                        )", {io::Item(r.nV)});
  io::Write(nUnit, "( 'nA = ',i2                        )", {io::Item(r.nA)});
  io::Write(nUnit, "('RV(',i2,')%nlused = ',i2)", {io::Item(m - 1), io::Item(RV[m - 1].nlused)});
  io::Write(nUnit, "('RV(',i2,')%lavail = ',:,i2, 19(',',i2))",
            {io::Item(m), io::Item::Ints(r.lavail.begin(), 20)});
  if (r.nV >= 1 && r.nV <= 8) {
    io::Write(nUnit, "('1:8  locations / still open / RV(',i2,')%nAl:'))", {io::Item(m)});
    PrintLocationRow(nUnit, "(i5,'   |',\\)", 1, 8, nullptr);
    PrintLocationRow(nUnit, "(i5,'   |',\\)", 1, 8, &r);
  } else {
    io::Write(nUnit, "('9:20 locations: / still open / RV(',i2,')%nAl:'))", {io::Item(m)});
    PrintLocationRow(nUnit, "(i3,'  |' ,\\)", 9, 20, nullptr);
    PrintLocationRow(nUnit, "(i3,'  |' ,\\)", 9, 20, &r);
  }
  io::Write(nUnit, "(                       :,i2, 23(',',i2))", {io::Item::Ints(r.nAl.begin(), 24)});
}

void TraceAfterScan(int m, std::int32_t nUnit) {
  const CellRecord& r = RV[m];
  io::Write(nUnit, "('RV(',i2,')%nAu    = ',:,i2, 23(',',i2))",
            {io::Item(m), io::Item::Ints(r.nAu.begin(), 24)});
  io::Write(nUnit, "('RV(',i2,')%nAavail = ',i2)", {io::Item(m), io::Item(r.nAavail)});
  io::Write(nUnit, "('RV(',i2,')%nAcount = ',i2)", {io::Item(m), io::Item(r.nAcount)});
  io::Write(nUnit, "( 'pre-recur:',3i3,i22)",
            {io::Item(m), io::Item(r.nV), io::Item(r.nAavail), io::Item(r.nAcount)});
}

void TraceDeRecur(int m, std::int32_t nUnit) {
  const CellRecord& r = RV[m];
  const std::int64_t radix = static_cast<std::int64_t>(gIndexer.radix);
  if (WideAbs(gIndexer.radixR - radix) < 1) {
    io::Write(nUnit, "( 'de-recur :',3i3,i22,'   *',i3,' + ^> =',i22)",
              {io::Item(m), io::Item(r.nV), io::Item(r.nAavail), io::Item(radix),
               io::Item(r.nAcount - 1), io::Item(static_cast<std::int64_t>(gIndexer.index))});
  } else {
    // The real form: the exact wide values, each as a number with ".0" in 24
    // columns (asterisks when it does not fit, as a real field would show).
    const std::string radixText = WideAsReal(gIndexer.radixR, 24);
    const std::string indexText = WideAsReal(gIndexer.indexR, 24);
    io::Write(nUnit, "( 'de-recur :',3i3,a24,' *',i3,' + ^> =',a24)",
              {io::Item(m), io::Item(r.nV), io::Item(r.nAavail), io::Item(radixText),
               io::Item(r.nAcount - 1), io::Item(indexText)});
  }
}

// Level m: the cell m's radix and rank, then the deeper levels, then its digit.
void Level(int m, SrRecord& SR, std::int32_t nUnit) {
  const bool trace = io::Traces(nUnit);
  CellRecord& r = RV[m];
  r.lavail = RV[m - 1].lavail;
  if (m >= 2 && RV[m - 1].nlused >= 1) r.lavail[RV[m - 1].nlused] = 0;
  const std::int32_t nV = r.nV;
  const std::int32_t nA = r.nA;
  if (trace) TraceBeforeScan(m, nUnit);

  r.nlused = r.nAloc[nA];
  if (trace) io::Write(nUnit, "('RV(',i2,')%nLused = ',i2)", {io::Item(m), io::Item(r.nlused)});

  r.nAu.fill(0);
  std::int32_t count = 0, rank = 0;
  if (CellIsScanned(nV)) {
    for (int j = 1; j <= 24; ++j) {
      if (r.lavail[r.nAloc[j]] != 0) {
        ++count;
        r.nAu[count] = j;
        if (j == nA) rank = count;
      }
    }
  } else {
    count = 1;  // radix 1, digit 0: the cell never changes the index
    rank = 1;
  }
  r.nAavail = count;
  r.nAcount = rank;
  if (trace) TraceAfterScan(m, nUnit);

  if (m < Ein.Vtot) {
    Level(m + 1, SR, nUnit);
  } else {
    gIndexer.index = 1;
    gIndexer.radix = 1;
    gIndexer.indexR = 1;
    gIndexer.radixR = 1;
    if (trace)
      io::Write(nUnit, "( 'full-in  :',2i3,3x,i22,12x,i22 )",
                {io::Item(m), io::Item(nV), io::Item(static_cast<std::int64_t>(gIndexer.radix)),
                 io::Item(static_cast<std::int64_t>(gIndexer.index))});
  }

  gIndexer.index += gIndexer.radix * static_cast<std::uint64_t>(static_cast<std::int64_t>(r.nAcount - 1));
  gIndexer.radix *= static_cast<std::uint64_t>(r.nAavail);
  gIndexer.indexR += gIndexer.radixR * (r.nAcount - 1);
  gIndexer.radixR *= r.nAavail;
  index8 = static_cast<std::int64_t>(gIndexer.index);
  nRaccum8 = static_cast<std::int64_t>(gIndexer.radix);
  if (trace) TraceDeRecur(m, nUnit);

  if (m == 1) {
    if (trace) {
      io::Write(nUnit, "(8x,2('         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\'))");
      io::Write(nUnit, "(9x,2('        ^25^22^18^15^12^9 ^6 ^3 ^0'))");
    }
    if (WideAbs(gIndexer.radixR - nRaccum8) >= 1) WarnOverflow(nUnit);
    SR.H8 = index8;
  }
}

std::int64_t IndexTraced(SrRecord& SR, std::int32_t nUnit) {
  io::Write(nUnit, "(//'Find the next address recursively:',/)");
  BuildBase(nUnit);
  CheckAttitudes(SR);
  index8 = 0;
  nRaccum8 = 0;
  RV = RVbase;
  for (int k = 1; k <= Ein.Vtot; ++k) RV[k].nA = SR.VA[k];
  RV[0] = RV[1];
  RV[0].nV = Ein.V[1];
  for (int L = 1; L <= 20; ++L) RV[0].lavail[L] = L;  // every corner and edge location
  const std::uint32_t withheld = WithheldLocations();
  for (int L = 1; L <= 20; ++L)
    if (withheld >> (L - 1) & 1u) RV[0].lavail[L] = 0;

  io::Write(nUnit, "(/'Indexer   :  n nV')");
  io::Write(nUnit, "( '...start :  n = ',i3,'   Indexer() recursive initialization')", {io::Item(1)});
  io::Write(nUnit, "(/'RubSize       = ',i2)", {io::Item(Work.RubSize)});
  io::Write(nUnit, "( 'Vtot          = ',i2)", {io::Item(Ein.Vtot)});
  std::int32_t attitudes[20];
  for (int k = 1; k <= Ein.Vtot; ++k) attitudes[k - 1] = RV[k].nA;
  io::Write(nUnit, "( 'RV(1:Vtot)%nA = ',:,i2, 23(',',i2))",
            {io::Item::Ints(attitudes, static_cast<std::size_t>(Ein.Vtot))});
  io::Write(nUnit, "( 'RP( 0)%lavail = ',:,i2, 19(',',i2))", {io::Item::Ints(RV[0].lavail.begin(), 20)});

  Level(1, SR, nUnit);
  // RVbase now describes this configuration; the silent tables may not.
  ForgetSilentTables();
  return index8;
}

}  // namespace

std::int64_t Indexer(std::int32_t n, SrRecord& SR, std::int32_t nUnit) {
  if (n != 0)
    io::Stop("Indexer: depth " + std::to_string(n) + " is the routine's own recursion; callers pass 0");
  if (!gIndexer.initialized) GlobalInitialization(nUnit);
  if (!io::Traces(nUnit)) return IndexSilently(SR);
  return IndexTraced(SR, nUnit);
}

void ResetIndexer() {
  gIndexer.initialized = false;
  ForgetIndexerTable();
  for (CellRecord& r : AlV) r = CellRecord{};
  for (CellRecord& r : RVbase) r = CellRecord{};
  for (CellRecord& r : RV) r = CellRecord{};
  index8 = 0;
  nRaccum8 = 0;
  ForgetSilentTables();
}

}  // namespace zq
