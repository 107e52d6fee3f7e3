// Joining two puzzle states without replaying moves. A state here is an
// attitude vector: entry L is the attitude (1..24) of the cell whose home
// location is L, 0 where no cell is. The geometry comes from two tables read
// at the first call: where a cell sits under an attitude ("Data-nLAV.txt") and
// which attitude one attitude followed by another gives ("Data-AttConcat.txt").
#pragma once

#include <cstdint>

#include "symbols/arr.h"

namespace zq {

// Room for every location 1..27, so that a location taken from the tables can
// always be read back, even though only entries 1..20 ever hold cells.
using AttVec = Arr<std::int32_t, 1, 27>;

// VAnew(1..N) = the state VAprev followed by the state VAnext. VAnew may be
// VAprev or VAnext. N is 0..20; attitudes are 0..24; anything else stops the
// run with a message. Trace lines go to nUnit above 5.
void Concatenate(std::int32_t N, AttVec& VAnew, const AttVec& VAnext, const AttVec& VAprev,
                 std::int32_t nUnit);

// Table look-ups, for tests and the trace: NLAV(a, L) and AOUTAAPREV(aNext, aPrev).
// Both read the tables first when that has not happened yet.
std::int32_t NLAV(int a, int L);
std::int32_t AOUTAAPREV(int aNext, int aPrev);

// Program-start state: tables not read (for tests).
void ResetConcatenate();

}  // namespace zq
