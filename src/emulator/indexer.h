// The state indexer: turns the attitudes of the cells in play into a dense
// mixed-radix number, one digit per cell, the last cell least significant.
// Which location an attitude puts a cell in comes from "Data-Indexer.txt".
#pragma once

#include <cstdint>

#include "emulator/sr_record.h"
#include "symbols/arr.h"

namespace zq {

// One cell record; the same layout serves AlV (one per home location), RVbase
// (the configured cells) and RV (the working records of one indexing).
struct CellRecord {
  std::int32_t nCell = 0;             // cell number n (0 in entries not filled)
  std::int32_t nV = 0;                // home location (1..20)
  std::int32_t nA = 0;                // current attitude (1..24)
  Text<24> cAl{};                     // letters of the first section of the data file
  Arr<std::int32_t, 1, 24> nAaux{};   // numbers of the second section (kept, not used)
  Arr<std::int32_t, 1, 24> nAl{};     // cAl as numbers, "a" = 1 (trace lines only)
  Arr<std::int32_t, 1, 24> nAloc{};   // nAloc(a): the location under attitude a
  std::int32_t nlused = 0;            // the location taken in the state indexed
  std::int32_t nAavail = 0;           // the cell's radix
  Arr<std::int32_t, 1, 24> nAu{};     // the available attitudes, increasing
  std::int32_t nAcount = 0;           // rank (from 1) of nA among them; 0 if absent
  Arr<std::int32_t, 1, 20> lavail{};  // lavail(L) = L when L is still free, else 0

  friend bool operator==(const CellRecord&, const CellRecord&) = default;
};

// Index of the state in SR (its attitudes VA(1..Ein.Vtot)) for the cells that
// Ein.Vtot / Ein.V describe; stores it in SR.H8. Outside callers pass n = 0;
// n > 0 is the routine's own recursion. Trace lines go to nUnit above 5.
std::int64_t Indexer(std::int32_t n, SrRecord& SR, std::int32_t nUnit);

// After a top-level call: the index just computed and the size R of the index
// space (the product of all radices).
extern std::int64_t index8;
extern std::int64_t nRaccum8;

// After a top-level call: RV(n).nAavail is the radix of cell n and RVbase(n)
// the configured record of cell n (its nAloc in particular). The traced path
// fills every field of RV; the silent path fills RVbase in full and, of
// RV(1..Ein.Vtot), nA, nlused, nAavail and nAcount (the other fields of RV
// hold the configured records' values, RV(0) included).
extern Arr<CellRecord, 0, 20> RVbase;
extern Arr<CellRecord, 0, 20> RV;

// Program-start state: no table read, records cleared (for tests).
void ResetIndexer();

}  // namespace zq
