// The report block of an Ein-shaped record.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/ein.h"

namespace zq {

// Prints Erec on unit Ut (nothing when Ut is 5 or less). Rewrites positions
// 1..20 of Erec.cVAtest from Erec.VA on the way, as the report shows them.
void PrintErec(EinRecord& Erec, std::int32_t Ut, std::string_view label, std::int32_t nLabel);

}  // namespace zq
