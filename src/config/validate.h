// The ranges a job needs of its configuration, checked before it runs.
#pragma once

#include <string>

#include "config/ein.h"

namespace zq {

// "" when the job (1, 4 or 5) can run on e; otherwise one line naming the
// first fault: a field out of range (its value and the range the job needs),
// a cell listed twice (both entries), a 2x2x2 state that moves corner 8.
std::string ConfigurationFault(const EinRecord& e, int job);

}  // namespace zq
