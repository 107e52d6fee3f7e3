// The interactive solver: shows every candidate move with its Discord and order
// per zone, and applies the moves typed at the console until move 0.
#pragma once

#include <cstdint>

namespace zq {

// The job of Ein%iType 4. Ut is the report unit: the console (6) or a file.
void SolveScramble(std::int32_t& Ut);

}  // namespace zq
