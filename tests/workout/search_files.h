// Running small searches with the built program and reading back what they
// leave: the records of "-Sr.bim", the index tables and the Ein record.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/ein.h"
#include "emulator/sr_record.h"
#include "testutil.h"

namespace zqtest {

// A search configuration, written as the namelist a user would write.
struct SearchSetup {
  std::string root = "Zone";
  int rubSize = 3;
  std::vector<int> cells;
  std::vector<int> moves;
  int mmax = 30;
  int utIn = 12;
  int nZ = 1;
  std::string extra;  // more namelist text

  std::string Namelist() const {
    std::string t = "&NnNml\n  UtIn = " + std::to_string(utIn) + "\n";
    if (!root.empty()) t += "  Ein%NameRoot = '" + root + "'\n";
    t += "  Ein%cTitle = 'a test search'\n  Ein%iType = 5\n";
    t += "  Ein%RubSize = " + std::to_string(rubSize) + "\n";
    t += "  Ein%Vtot = " + std::to_string(cells.size()) + "\n  Ein%V =";
    for (int c : cells) t += " " + std::to_string(c);
    t += "\n  Ein%Ctot = " + std::to_string(moves.size()) + "\n  Ein%C =";
    for (int m : moves) t += " " + std::to_string(m);
    t += "\n  Ein%Mmax = " + std::to_string(mmax) + "\n  Ein%nZ = " + std::to_string(nZ) + "\n" + extra + "/\n";
    return t;
  }
};


// The 2x2x2 search: seven corners under its nine moves, up to level mmax.
inline SearchSetup PocketSearch(int mmax) {
  SearchSetup s;
  s.root = "Pocket";
  s.rubSize = 2;
  s.cells = {1, 2, 3, 4, 5, 6, 7};
  s.moves = PocketMoves();
  s.mmax = mmax;
  return s;
}

inline void PrepareSearch(const TempDir& dir, const SearchSetup& s) {
  CopyDataFiles(dir.path());
  WriteFile(dir.file("ZQ3.ini"), "'search.nml'\n");
  WriteFile(dir.file("search.nml"), s.Namelist());
}

// Runs the program with a limit on the size of any file it writes.
inline RunResult RunProgramWithFileLimit(const fs::path& dir, const std::string& input, rlim_t bytes) {
  return RunProgram(dir, input, ProgramPath(), bytes);
}

inline std::vector<zq::SrRecord> ReadSrFile(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<zq::SrRecord> records(bytes.size() / zq::kSrBytes);
  for (std::size_t n = 0; n < records.size(); ++n) {
    zq::UnpackSr(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * zq::kSrBytes, records[n]);
  }
  return records;
}

inline std::vector<std::int64_t> ReadRecordTable(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<std::int64_t> v(bytes.size() / 8);
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::uint64_t x = 0;
    for (int b = 0; b < 8; ++b) x |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[k * 8 + b])) << (8 * b);
    v[k] = static_cast<std::int64_t>(x);
  }
  return v;
}

inline std::vector<std::int8_t> ReadDistanceTable(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return std::vector<std::int8_t>(bytes.begin(), bytes.end());
}

inline zq::EinRecord ReadEinFile(const std::string& path) {
  const std::string bytes = ReadFile(path);
  zq::EinRecord e{};
  if (bytes.size() == static_cast<std::size_t>(zq::kEinBytes)) {
    zq::UnpackEin(reinterpret_cast<const std::uint8_t*>(bytes.data()), e);
  }
  return e;
}

// The binary files a search leaves, by their names after the root.
inline const char* const kSearchBinaries[] = {"-Sr.bim", "-RrtoSr.bim", "-RrToDis.bim", "-Ein.bim"};

// The state list without its clock lines, its final stamp and the time
// columns of its level table (whose rows are "(i4,3i11,2f20.3)"): what two
// runs of one search must agree on.
inline std::vector<std::string> Timeless(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool levels = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.rfind("nSeq,", 0) == 0) levels = true;
    if (line.rfind("     Allocated:", 0) == 0) levels = false;
    if (line.rfind("Clock", 0) == 0 || k + 1 == lines.size()) continue;
    out.push_back(levels ? line.substr(0, 37) : line);
  }
  return out;
}

inline std::size_t FindLine(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k)
    if (lines[k] == text) return k;
  return std::string::npos;
}

}  // namespace zqtest
