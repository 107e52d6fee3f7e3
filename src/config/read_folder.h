// The configuration of a working folder read without a word on the console,
// for the companions that only look at a folder (its state, its zones).
#pragma once

#include <string>

namespace zq {

// Reads "ZQ3.ini" of the current folder for the namelist file's name (the
// run's default, "ZQ-RC-R3-Scrambler.nml", without it) and that file's group
// NnNml into Ein and UtIn. `namelist` receives the name. False, with one line
// in `why` naming the file (and the line and column where known), when either
// cannot be read whole.
bool ReadFolderConfiguration(std::string& namelist, std::string& why);

}  // namespace zq
