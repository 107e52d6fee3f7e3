// Reading the configuration and preparing it for the jobs.
#pragma once

#include <cstdint>

#include "symbols/arr.h"

namespace zq {

// Reads "ZQ3.ini" and the namelist file it names into Ein and UtIn, and derives
// the result file names from Ein.NameRoot.
void ReadYourNml(Text<79>& EnvNml, std::int32_t iUnitNml, std::int32_t Us, std::int32_t& Ut,
                 Text<79>& cOutFile);

// Copies the fields the jobs use into the working copies (Work).
void ImportEin();

}  // namespace zq
