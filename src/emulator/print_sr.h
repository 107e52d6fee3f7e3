// The report block of one SR record, used by the search and the discord tools.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulator/sr_record.h"

namespace zq {

// The size of the search's index space, printed beside every record's index.
extern std::int64_t Rtot8;

// Prints SR on `unit` (nothing when unit is below 6). The label, its first
// nLabel characters up to the last non-blank one, is shown in double quotes on
// the %nS8 line; with nLabel 0 the line shows no label.
void PrintSRrec(const SrRecord& SR, std::int32_t unit, std::string_view label = {}, std::int32_t nLabel = 0);

}  // namespace zq
