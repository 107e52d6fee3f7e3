// Zone files written by real searches of the built program, once per test
// program, in one folder that the tests of that program share; and ways to
// spoil copies of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "concat/concatenate.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "solve/atod.h"
#include "testutil.h"
#include "workout/search_files.h"

namespace zqtest {

// The zones: few cells each, so that every search takes a moment.
//   Pocket3  2x2x2 corners 1..3 under the nine "-" side moves, every level;
//   Shallow  the same, only two levels deep (deeper states read -1);
//   Edges    3x3x3 edges 9 and 10 under all 18 moves;
//   Corners  3x3x3 corners 1 and 2 under all 18 moves;
//   Masked   Pocket3 again, with a need mask on its cells and corner 5 in the
//            solved mask;
//   the long one: one 3x3x3 corner under a name root longer than 40 characters.
inline const char* kLongRoot = "AZoneWhoseNameRootIsLongerThanFortyCharacters";

inline std::vector<SearchSetup> ZoneSearches() {
  SearchSetup pocket3;
  pocket3.root = "Pocket3";
  pocket3.rubSize = 2;
  pocket3.cells = {1, 2, 3};
  pocket3.moves = PocketMoves();
  pocket3.nZ = 1;
  SearchSetup shallow = pocket3;
  shallow.root = "Shallow";
  shallow.mmax = 2;
  SearchSetup masked = pocket3;
  masked.root = "Masked";
  masked.nZ = 4;
  masked.extra = "  Ein%ZMaskNeed = 1, 1, 1\n  Ein%ZMaskfora(5) = 1\n";
  SearchSetup edges;
  edges.root = "Edges";
  edges.cells = {9, 10};
  edges.moves = AllMoves();
  edges.nZ = 2;
  SearchSetup corners = edges;
  corners.root = "Corners";
  corners.cells = {1, 2};
  corners.nZ = 3;
  SearchSetup longName = edges;
  longName.root = kLongRoot;
  longName.cells = {4};
  longName.nZ = 5;
  return {pocket3, shallow, masked, edges, corners, longName};
}

// Runs every zone search in dir; false (with a test failure) if one fails.
inline bool WriteZoneFiles(const TempDir& dir) {
  CopyDataFiles(dir.path());
  for (const SearchSetup& s : ZoneSearches()) {
    PrepareSearch(dir, s);
    const RunResult r = RunProgram(dir.path(), "\n\n\n");
    const std::string ein = dir.file(s.root + "-Ein.bim");
    if (r.exit_code != 0 || !std::filesystem::exists(ein) ||
        !std::filesystem::exists(dir.file(s.root + "-RrToDis.bim"))) {
      ADD_FAILURE() << "the search for zone " << s.root << " did not leave its files (exit " << r.exit_code
                    << ")\n" << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
      return false;
    }
  }
  return true;
}

inline zq::EinRecord ReadZoneRecord(const TempDir& dir, const std::string& root) {
  return ReadEinFile(dir.file(root + "-Ein.bim"));
}

inline void WriteZoneRecord(const std::string& path, const zq::EinRecord& e) {
  std::uint8_t bytes[zq::kEinBytes];
  zq::PackEin(e, bytes);
  WriteFile(path, std::string(reinterpret_cast<const char*>(bytes), zq::kEinBytes));
}

// The states a zone's search found, with their distances.
inline std::vector<zq::SrRecord> ZoneStates(const TempDir& dir, const std::string& root) {
  return ReadSrFile(dir.file(root + "-Sr.bim"));
}

// A suite that shares one folder of zone files (and the data files) and works
// in it; console input is empty, so a pause goes straight on.
class WithZoneFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::filesystem::current_path();
    dir_ = new TempDir;
    ready_ = WriteZoneFiles(*dir_);
    std::filesystem::current_path(dir_->path());
    if (!std::freopen("/dev/null", "rb", stdin)) ready_ = false;
  }
  static void TearDownTestSuite() {
    std::filesystem::current_path(home_);
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "the zone searches failed"; }
  static const TempDir& Dir() { return *dir_; }

 private:
  static inline std::filesystem::path home_;
  // Not owned by a static: a death test's child that ends the run through
  // exit() must not remove the folder that the parent goes on using.
  static inline TempDir* dir_ = nullptr;
  static inline bool ready_ = false;
};

// A solved attitude vector of `cells` cells, numbered by home location.
inline zq::AttVec Solved(int cells) {
  zq::AttVec v{};
  for (int i = 1; i <= cells; ++i) v[i] = 1;
  return v;
}

// Each test starts the discord lookup, the indexer and Ein from their
// program-start state, over the shared zone files.
class WithFreshAtoD : public WithZoneFiles {
 protected:
  void SetUp() override {
    WithZoneFiles::SetUp();
    zq::ResetConfiguration();
    zq::ResetAtoD();
    zq::ResetIndexer();
  }
  void TearDown() override {
    zq::ResetAtoD();
    zq::ResetConfiguration();
  }
};

}  // namespace zqtest
