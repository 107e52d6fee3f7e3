// Run-wide state of the run sequence shared by every job: the console and
// report units, the report file name and the namelist file name.
#pragma once

#include <cstdint>

#include "symbols/arr.h"

namespace zq {

extern std::int32_t Us;        // the console (screen): 6
extern std::int32_t Ut;        // the report: 6, or the file unit that UtIn names
extern Text<79> cOutFile;      // the report file name (Ein%cSummaryOut)
extern Text<79> cNmlFile;      // the namelist file that was read
extern std::int32_t iUnitNml;  // unit of the configuration and data files: 11

// Commits the report file to disk: when Ut is 12 or more, closes the unit and
// opens it again in append mode. Does nothing for the console and units 10, 11.
void FlushUt();

}  // namespace zq
