// Attitudes to Discord: how far each zone of the puzzle is from solved, looked
// up in the distance tables that earlier searches wrote for the zones.
//
// A zone is a search run made for a subset of the cells: its "-Ein.bim"
// record (named by the configuration's Ein%cZrFilename(z)) gives the zone's
// cells, its index-space size and the name of its one-byte distance table.
#pragma once

#include <cstdint>

#include "concat/concatenate.h"
#include "symbols/arr.h"

namespace zq {

// The first call loads every configured zone (record, table, masks) and
// returns all zeros. Each later call gives iDiscord(z) for every zone z in
// use (-1 where the zone yields none) and the combined value in iDiscord(0).
// VAin(1..20) holds the attitude of the cell at each home location. Ein is the
// same on return as on entry; Work.RubSize and Work.Ctot hold the puzzle size
// and move count of the last zone looked up. Trace lines go to Ut above 5.
void AtoD(std::int8_t VtotL, const AttVec& VAin, Arr<std::int32_t, 0, 9>& iDiscord, std::int32_t Ut_);

// Number of entries of zone z's table as loaded (0 when the zone has none).
std::int64_t ZoneTableSize(int z);

// Program-start state: nothing loaded, zone tables released (for tests).
void ResetAtoD();

}  // namespace zq
