// Running zq-path as a user does, in a solver folder made from zone files that
// small searches of the built program wrote once for the test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "workout/search_files.h"

namespace zqtest {

inline std::string PathProgram() { return ZQ_PATH_BINARY; }

struct PathRun {
  int exit_code = -1;
  std::string out, err;
  // The moves of the line, and whether there was exactly one line.
  std::vector<int> moves;
  bool oneLine = false;
  // Per stage, from the error stream: the bound it started from and its length.
  std::vector<std::pair<int, int>> stages;
};

// A timeout above 0 ends a run that takes longer (exit_code -1).
inline PathRun RunPath(const fs::path& dir, const std::vector<std::string>& args = {},
                       const std::string& threads = "", unsigned timeout = 0) {
  PathRun r;
  {
    const ThreadSetting setting(threads);
    const RunResult run = RunProgram(dir, "", PathProgram(), 0, args, timeout);
    r.exit_code = run.exit_code;
    r.out = run.out;
    r.err = run.err;
  }
  r.oneLine = !r.out.empty() && r.out.back() == '\n' && r.out.find('\n') == r.out.size() - 1;
  std::istringstream line(r.out);
  for (int m; line >> m;) r.moves.push_back(m);
  const std::regex stage_re(R"(stage \d+ \([^)]*\): bound (-?\d+), (unfinished, )?(\d+) moves)");
  for (std::sregex_iterator it(r.err.begin(), r.err.end(), stage_re), end; it != end; ++it)
    r.stages.emplace_back(std::stoi((*it)[1].str()), (*it)[2].matched ? -1 : std::stoi((*it)[3].str()));
  return r;
}

// A solver configuration: the puzzle, its attitudes and its zones' record files.
struct SolverSetup {
  int rubSize = 3;
  std::vector<int> va;                 // by home location
  std::vector<std::string> zoneRoots;  // the k-th zone's files: <root>-Ein.bim
  std::string extra;
  std::vector<int> zoneNumbers;        // Ein%Z(k) for the k-th zone; none given: 1, 2, ...

  std::string Namelist() const {
    const int vtot = rubSize == 2 ? 8 : 20;
    std::string t = "&NnNml\n  UtIn = 6\n  Ein%cTitle = 'a path test'\n  Ein%NameRoot = 'PathTest'\n";
    t += "  Ein%iType = 4\n  Ein%RubSize = " + std::to_string(rubSize) + "\n  Ein%Vtot = " + std::to_string(vtot);
    t += "\n  Ein%V =";
    for (int i = 1; i <= vtot; ++i) t += " " + std::to_string(i);
    t += "\n  Ein%VA =";
    for (int a : va) t += " " + std::to_string(a);
    t += "\n  Ein%Ztot = " + std::to_string(zoneRoots.size()) + "\n";
    auto number = [&](std::size_t k) { return k <= zoneNumbers.size() ? zoneNumbers[k - 1] : static_cast<int>(k); };
    if (!zoneRoots.empty()) {
      t += "  Ein%Z =";
      for (std::size_t k = 1; k <= zoneRoots.size(); ++k) t += " " + std::to_string(number(k));
      t += "\n";
    }
    for (std::size_t k = 1; k <= zoneRoots.size(); ++k)
      t += "  Ein%cZrFilename(" + std::to_string(number(k)) + ") = '" + zoneRoots[k - 1] + "-Ein.bim'\n";
    return t + extra + "/\n";
  }
};

// Fills dir with the data files, the zones' files (copied from `zones`, with
// the sums file the search wrote beside them) and the configuration.
inline void MakeSolverFolder(const TempDir& dir, const fs::path& zones, const SolverSetup& s) {
  CopyDataFiles(dir.path());
  for (const std::string& root : s.zoneRoots)
    for (const char* suffix : {"-Ein.bim", "-RrToDis.bim", "-Sums.txt"})
      if (fs::exists(zones / (root + suffix)))
        fs::copy_file(zones / (root + suffix), dir.path() / (root + suffix), fs::copy_options::overwrite_existing);
  WriteFile(dir.file("ZQ3.ini"), "'solve.nml'\n");
  WriteFile(dir.file("solve.nml"), s.Namelist());
}

}  // namespace zqtest
