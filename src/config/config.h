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

// A run that goes on without part of what it was asked to read (its
// configuration could not be read whole, its namelist file is missing, a zone
// the solver names cannot be loaded) does what it still can (the solver its
// dialogue; a run whose configuration is not whole only its report), then
// ends with exit status kExitIncomplete, so that no script takes it for a
// success. Each such fault is named on the error stream where it is found.
inline constexpr int kExitIncomplete = 3;
void NoteIncompleteInput();
bool IncompleteInput();

// Whether ReadYourNml read "ZQ3.ini" and the namelist file whole. A
// configuration that was not (a file missing, unreadable or faulty) is only
// reported: a run on part of its settings would write files of a name root
// and a job the user did not ask for, so it runs no job and touches no file.
bool ConfigurationReadWhole();

// Reads the namelist group NnNml (UtIn and the fields of Ein) from the open
// text unit. False, with what went wrong in `why`, when the text is faulty;
// the assignments made before the fault keep their values.
bool ReadNnNml(int unit, std::string& why);

// Copies the fields the jobs use into the working copies (Work).
void ImportEin();

}  // namespace zq
