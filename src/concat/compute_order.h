// The order of a state per zone: how many copies of the state, one after the
// other, bring each zone in use back to solved.
#pragma once

#include <cstdint>

#include "concat/concatenate.h"
#include "symbols/arr.h"

namespace zq {

// nOrder(z), z = 1..9: the smallest number of copies of VAroot after which
// zone z is solved, for the zones in use (0 for the others); nOrder(0): the
// copies at which the last zone got its order. More than 2000 copies stop the
// run. N is 0..20. Trace lines go to nUnit above 5.
void ComputeOrder(std::int32_t N, const AttVec& VAroot, Arr<std::int32_t, 0, 9>& nOrder, std::int32_t nUnit);

}  // namespace zq
