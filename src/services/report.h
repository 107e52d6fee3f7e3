// Run-wide state of the run sequence shared by every job: the console and
// report units, the report file name and the namelist file name; and the unit
// numbers the jobs use.
#pragma once

#include <cstdint>

#include "io/io.h"
#include "symbols/arr.h"

namespace zq {

// The console (screen).
inline constexpr std::int32_t Us = io::kConsoleOut;

// The unit numbers the jobs use, and the rule that tells the report's kind.
namespace units {

// The namelist and the four geometry data files, each read in turn.
inline constexpr std::int32_t kDataUnit = 11;
// A UtIn of this or more asks for the report in a file on that unit.
inline constexpr std::int32_t kReportFileFrom = 10;
// The result files of the search.
inline constexpr std::int32_t kRrUnit = 14;   // "-RrtoSr.bim" while it is read back
inline constexpr std::int32_t kOutUnit = 16;  // "-Ein.bim", "-RrtoSr.bim" while written, "-RrAscii.txt"
inline constexpr std::int32_t kDisUnit = 17;  // "-RrToDis.bim"
inline constexpr std::int32_t kSrUnit = 18;   // "-Sr.bim"

// Whether a report unit is a file rather than the console.
constexpr bool ReportIsFile(std::int32_t unit) { return unit > Us; }

}  // namespace units

extern std::int32_t Ut;        // the report: Us, or the file unit that UtIn names
extern Text<79> cOutFile;      // the report file name (Ein%cSummaryOut)
extern Text<79> cNmlFile;      // the namelist file that was read
extern std::int32_t iUnitNml;  // unit of the configuration and data files: units::kDataUnit

// Commits the report file to disk: when Ut is above the data unit, closes the
// unit and opens it again in append mode. Does nothing for the console and
// units 10 and 11.
void FlushUt();

}  // namespace zq
