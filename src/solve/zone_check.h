// Whether a zone's record and distance table can be trusted: both the solver
// dialogue and the path finder load zones through these checks, so that a
// table of another puzzle, another cell list or a run cut short is refused
// before any Discord is read from it.
#pragma once

#include <cstdint>
#include <string>

#include "config/ein.h"

namespace zq {

// The zone record against the run: the same puzzle size, a cell list the
// indexer can take. False, with what disagrees in `why`, otherwise.
bool CheckZoneRecord(const EinRecord& zone, std::int32_t RubSize, std::string& why);

// The zone's distance table against its record: `length` entries, one per
// index of the zone. False, with what disagrees in `why`, otherwise.
bool CheckZoneTable(const EinRecord& zone, const std::int8_t* table, std::int64_t length,
                    std::string& why);

}  // namespace zq
