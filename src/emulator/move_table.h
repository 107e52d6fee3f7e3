// The in-memory form of the move table, for the emulator's own hot loop.
#pragma once

#include <cstdint>

#include "emulator/emulator.h"

namespace zq {

inline constexpr int kMoveColumns = 20;  // move codes 0..19

// next[m][L][a] = AECAV(m, a, L). Laid out by move first and padded to 32
// attitudes, so that one move's look-ups for all cells share one block.
struct MoveTable {
  std::int8_t next[kMoveColumns][28][32];
};
extern MoveTable gMoveTable;

// Program-start state of the table: cleared and not read (the next user reads it).
void ForgetMoveTable();

}  // namespace zq
