// The children of one parent record: a pure function of the parent, so that a
// level can be expanded in any order (or on several cores) and the bit-log test
// that decides which children are new still runs in (parent, move) order.
#pragma once

#include <cstdint>

#include "emulator/sr_record.h"

namespace zq {

inline constexpr int kMaxChildren = 18;

// children[i-1] = move number i (1..Ctot) applied to parent, with its state
// index in %H8; each numbered found + 1, found being the records stored so far.
void ExpandParent(const SrRecord& parent, std::int32_t Ctot, SrRecord* children, std::int64_t found = 0);

}  // namespace zq
