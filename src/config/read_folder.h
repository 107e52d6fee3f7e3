// The configuration of a working folder read without a word on the console,
// for the companions that only look at a folder (its state, its zones).
#pragma once

#include <string>

namespace zq {

// How a program words the faults of the namelist file `namelist` (the reader
// words a fault of ZQ3.ini itself).
struct FolderConfigurationWords {
  // The file is not in the folder; `ini`: ZQ3.ini named it.
  std::string (*missing)(const std::string& namelist, bool ini);
  // The file cannot be opened, for the system's reason `message`.
  std::string (*unopened)(const std::string& namelist, const std::string& message);
  // The group NnNml in it cannot be read: `fault` names the line and column.
  std::string (*unread)(const std::string& namelist, const std::string& fault);
};

// Reads "ZQ3.ini" of the current folder for the namelist file's name (the
// run's default, "ZQ-RC-R3-Scrambler.nml", without it) and that file's group
// NnNml into Ein and UtIn. `namelist` receives the name. False, with one line
// in `why` naming the file (and the line and column where known), when either
// cannot be read whole.
bool ReadFolderConfiguration(const FolderConfigurationWords& words, std::string& namelist, std::string& why);

}  // namespace zq
