/*
 * Builds a parent's children in the caller's array, which needs room for Ctot records; each is
 * emulated first, then indexed.
 */
#include "workout/expand.h"

#include "emulator/emulator.h"
#include "emulator/indexer.h"

namespace zq {

void ExpandParent(const SrRecord& parent, std::int32_t Ctot, SrRecord* children, std::int64_t found) {
  std::int32_t nCE = 0;
  for (std::int32_t i = 1; i <= Ctot; ++i) {
    SrRecord& child = children[i - 1];
    EmulatorRC(parent, static_cast<std::int8_t>(i), child, nCE, 0, found);
    Indexer(0, child, 0);
  }
}

}  // namespace zq
