// A working folder holding the four data files, with the program-start state
// of the configuration, the emulator and the indexer restored around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/sr_record.h"
#include "symbols/moves.h"
#include "testutil.h"

namespace zqtest {

// The body of an EXPECT_EXIT: run in `dir`, with the console on the error
// stream where the death test looks for the message.
#define IN_FOLDER(dir, body)            \
  do {                                  \
    dup2(2, 1);                         \
    std::filesystem::current_path(dir); \
    body;                               \
  } while (0)

class ModelTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    CopyDataFiles(dir_.path());
    std::filesystem::current_path(dir_.path());
    // A pause must never wait for a person during the tests.
    std::freopen("/dev/null", "r", stdin);
    zq::ResetConfiguration();
    zq::ResetEmulator();
    zq::ResetIndexer();
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    zq::ResetEmulator();
    zq::ResetIndexer();
    zq::ResetConfiguration();
  }

  // The 2x2x2: seven corners 1..7 indexed, eight corners moved, the nine "-" side moves.
  static void Use2x2x2(int cells = 7) {
    zq::Work.RubSize = 2;
    zq::Work.Vtot = 8;
    for (int i = 1; i <= 8; ++i) zq::Work.V[i] = i;
    zq::Work.Ctot = 9;
    for (int i = 1; i <= 18; ++i) zq::Work.C[i] = i <= 9 ? zq::kPocketMoves[i - 1] : 0;
    zq::Ein.RubSize = 2;
    zq::Ein.Vtot = cells;
    for (int i = 1; i <= 27; ++i) zq::Ein.V[i] = i <= cells ? i : 0;
    for (int i = 1; i <= 27; ++i) zq::Ein.VA[i] = i <= cells ? 1 : 0;
  }

  // The 3x3x3 with all 20 cells moved and all 18 moves; the indexer sees the
  // cells listed in `homes`.
  static void Use3x3x3(std::initializer_list<int> homes, int ctot = 18) {
    zq::Work.RubSize = 3;
    zq::Work.Vtot = 20;
    for (int i = 1; i <= 27; ++i) zq::Work.V[i] = i <= 20 ? i : 0;
    zq::Work.Ctot = ctot;
    if (ctot == 9) {
      for (int i = 1; i <= 18; ++i) zq::Work.C[i] = i <= 9 ? zq::kPocketMoves[i - 1] : 0;
    } else {
      for (int i = 1; i <= 18; ++i) zq::Work.C[i] = i <= ctot ? i : 0;
    }
    zq::Ein.RubSize = 3;
    zq::Ein.Vtot = static_cast<int>(homes.size());
    for (int i = 1; i <= 27; ++i) zq::Ein.V[i] = 0, zq::Ein.VA[i] = 0;
    int n = 0;
    for (int h : homes) {
      ++n;
      zq::Ein.V[n] = h;
      zq::Ein.VA[n] = 1;
    }
  }

  static zq::SrRecord Solved(int cells) {
    zq::SrRecord sr{};
    sr.Vtot = static_cast<std::int8_t>(cells);
    for (int i = 1; i <= 20; ++i) {
      sr.VA[i] = i <= cells ? 1 : 0;
      sr.cVAsymb[i] = i <= cells ? 'a' : ' ';
    }
    return sr;
  }

  // Applies the move numbers in order (silently) and returns the state.
  static zq::SrRecord Apply(zq::SrRecord sr, std::initializer_list<int> moveNumbers) {
    for (int k : moveNumbers) {
      std::int32_t nce = 0;
      if (sr.Mused >= 30) sr.Mused = 0;  // only the attitudes matter here
      zq::EmulatorRC(sr, static_cast<std::int8_t>(k), sr, nce, 0);
    }
    return sr;
  }

  TempDir dir_;
  std::filesystem::path old_dir_;
};

}  // namespace zqtest
