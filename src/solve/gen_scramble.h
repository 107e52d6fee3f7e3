// The scramble generator: applies the configured move list to the solved
// puzzle and leaves the resulting attitudes in Ein%VA and their letters in
// Ein%cVAtest.
#pragma once

#include <cstdint>

namespace zq {

// The job of Ein%iType 1. Ut is the report unit; lines go there only above 5.
void GenScramble(std::int32_t& Ut);

}  // namespace zq
