// The minimum-step search: a breadth-first enumeration of every state that the
// configured move list reaches from solved, and the files derived from it.
#pragma once

#include <cstdint>

namespace zq {

// The job of iType 5. Ut is the report unit (6: the console, or a file unit).
void MinStepSolver(std::int32_t& Ut);

}  // namespace zq
