// The zones in use: the discord tool fills them at its first call from the
// run's configuration and the zones' record files; the order computation and
// the solver's summary read them.
#pragma once

#include <cstdint>

#include "config/ein.h"
#include "symbols/arr.h"

namespace zq {

inline constexpr int kZones = 9;  // zone numbers 1..9

extern std::int32_t Ztot;                 // zones in use, 0..9
extern Arr<std::int32_t, 1, kZones> Z;    // their zone numbers, entries 1..Ztot
extern Arr<EinRecord, 1, kZones> EinW;    // each zone's search record, zero until read

// Whether a zone record describes cells the tools can look at: a cell count
// of 0..20 and home locations 1..20 (corners and edges).
bool ZoneCellsUsable(const EinRecord& zone);

// Program-start state: no zones (for tests).
void ResetZones();

}  // namespace zq
