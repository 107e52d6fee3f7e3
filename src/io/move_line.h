// The line of a numbered move sequence, laid without the layout walk: the
// search's state list writes millions of them. It is the line a formatted
// write of (k, a text of 12, r, n, the characters of the moves) against
// kMoveLineLayout produces, field by field: io's tests hold the two together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq::io {

// i11 a number, a12 a name, i11 a second number, i2 the count of the moves,
// then the moves one character each, 22 to a line.
inline constexpr char kMoveLineLayout[] = "(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))";

// Appends to `out` what that write lays for k, the 12 characters at
// `letters`, r, n and the characters of `moves`, each line ending in '\n':
// a number too wide for its field shows as asterisks; after every 22 moves a
// new line begins when moves remain; a blank follows the last move unless it
// closes a group of 22, and the count's blank follows the count when there
// are no moves.
void AppendMoveLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, std::int64_t n,
                    std::string_view moves);

}  // namespace zq::io
