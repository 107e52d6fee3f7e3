// Reading the configuration and preparing it for the jobs.
#pragma once

#include <cstdint>
#include <string>

#include "symbols/arr.h"

namespace zq {

// Reads "ZQ3.ini" and the namelist file it names into Ein and UtIn, and derives
// the result file names from Ein.NameRoot.
void ReadYourNml(Text<79>& EnvNml, std::int32_t iUnitNml, std::int32_t Us, std::int32_t& Ut,
                 Text<79>& cOutFile);

// Reads the namelist group NnNml (UtIn and the fields of Ein) from the open
// text unit. False, with what went wrong in `why`, when the text is faulty;
// the assignments made before the fault keep their values.
bool ReadNnNml(int unit, std::string& why);

// Copies the fields the jobs use into the working copies (Work).
void ImportEin();

}  // namespace zq
