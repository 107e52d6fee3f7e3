// Signed moves on attitude vectors: a positive move is added after the state
// (its scrambled end), a negative one takes a move off its solved end.
#pragma once

#include <cstdint>

#include "concat/concatenate.h"
#include "symbols/arr.h"
#include "symbols/moves.h"

namespace zq {

// VAout(1..N) = VAprevin after the signed move nCin (-18..18; anything else
// stops the run). VAout may be VAprevin. Trace lines go to nUnit above 5; the
// first call with such a unit also prints the table of all single moves.
void AllMoves(std::int32_t N, AttVec& VAout, const AttVec& VAprevin, std::int32_t nCin, std::int32_t nUnit);

// Column m (-18..18) of VALL: the attitude vector of the single move m on the
// solved puzzle (entries 1..20; 21..27 are 0). Builds the table when needed.
const AttVec& VALL(int m);

// Program-start state: table not built (for tests).
void ResetAllMoves();

}  // namespace zq
