// The console progress bar.
#pragma once

#include <cstdint>

namespace zq {

// Draws the bar on unit 6 in proportion n / Nmax: a blank and 78 asterisks for
// the whole task, and a closing asterisk (which ends the line) at n >= Nmax.
void BeamerL(std::int64_t n, std::int64_t Nmax);
void ResetBeamer();  // program-start state, for tests

}  // namespace zq
