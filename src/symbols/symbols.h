// The two symbol tables every report uses: attitude letters and move-code characters.
#pragma once

#include <cstdint>

namespace zq {

// ASYMBOL(-1..26): -1 a blank, 0 a full stop, 1..26 the letters "a".."z".
// Any other value prints as '?' so that a report never reads outside the table.
char ASYMBOL(long long a);

// CSYMBOL(0..23): "0".."9", then "A".."N". Any other value prints as '?'.
char CSYMBOL(long long c);

}  // namespace zq
