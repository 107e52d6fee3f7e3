// What the indexer keeps between calls besides its public records: the cell
// records read from "Data-Indexer.txt", and the silent path's indexer.
#pragma once

#include <cstdint>

#include "emulator/indexer.h"

namespace zq {

// One cell record per home location 1..20, filled from "Data-Indexer.txt".
extern Arr<CellRecord, 1, 20> AlV;

// Reads "Data-Indexer.txt" on JobUnit(11) into AlV, checking every block
// (home location 1..20, letters "a".."x", locations 1..20, every home location
// present in every section). Bad data stops the run naming the file and block.
void ReadIndexerTable();
// Program-start state of the table: not read.
void ForgetIndexerTable();

// Checks Ein.Vtot (1..20) and Ein.V(1..Vtot) (1..20) before they index AlV.
void CheckIndexerConfiguration();

// The silent path: same index, radices and ranks as the traced path, through
// a prepared indexer of the configuration (rebuilt when Ein.Vtot, Ein.V, Ein.VA, Work.RubSize
// or Work.Ctot change). Fills index8, nRaccum8, SR.H8, RVbase, and
// RV(1..Vtot).nA / nlused / nAavail / nAcount.
std::int64_t IndexSilently(SrRecord& SR);

// Forgets the silent path's indexer (the next call rebuilds it).
void ForgetSilentTables();

// The locations withheld for every cell under Work's puzzle size and move
// count (prepared_indexer.h has the form that takes them).
std::uint32_t WithheldLocations();

// Whether the scan counts a cell of home location nV under Work's puzzle
// size; one it passes over (RubSize 2, home location 8) counts with radix 1
// and digit 0, so that it never changes the index.
bool CellIsScanned(std::int32_t nV);

// Shows the overflow warning of a 64-bit index space that does not fit, and waits.
void WarnOverflow(std::int32_t nUnit);

}  // namespace zq
