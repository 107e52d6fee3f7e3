// A fuzz target for one data file: the input replaces the file, the reader
// reads it, and the routine that uses it is called on a few states.
#pragma once

#include "concat/concatenate.h"
#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "harness.h"

namespace zqfuzz {

inline zq::SrRecord SolvedRecord() {
  zq::SrRecord sr{};
  sr.Vtot = 20;
  for (int i = 1; i <= 20; ++i) sr.VA[i] = 1, sr.cVAsymb[i] = 'a';
  return sr;
}

// The 3x3x3 with every cell and move, the indexer seeing the eight corners.
inline void Configure() {
  zq::Work.RubSize = 3;
  zq::Work.Vtot = 20;
  zq::Work.Ctot = 18;
  for (int i = 1; i <= 27; ++i) zq::Work.V[i] = i <= 20 ? i : 0;
  for (int i = 1; i <= 18; ++i) zq::Work.C[i] = i;
  zq::Ein.Vtot = 8;
  for (int i = 1; i <= 27; ++i) zq::Ein.V[i] = i <= 8 ? i : 0, zq::Ein.VA[i] = i <= 8 ? 1 : 0;
}

// A few moves and their indices.
inline void MoveAndIndex() {
  zq::SrRecord sr = SolvedRecord();
  for (int k = 1; k <= 18; ++k) {
    std::int32_t nce = 0;
    sr.Mused = 0;
    zq::EmulatorRC(sr, static_cast<std::int8_t>(k), sr, nce, 0);
    zq::Indexer(0, sr, 0);
  }
}

inline void Join() {
  zq::AttVec a{}, b{}, out{};
  for (int i = 1; i <= 20; ++i) a[i] = 1 + (i * 7) % 24, b[i] = 1 + (i * 5) % 24;
  zq::Concatenate(20, out, a, b, 0);
  zq::Concatenate(20, out, out, a, 0);
}

}  // namespace zqfuzz
