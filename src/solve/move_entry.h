// One move number typed at the solver's prompt, read in free format.
#pragma once

#include <cstdint>
#include <string_view>

namespace zq {

enum class MoveEntry { Number, Unreadable, Closed };

// What one input line holds for a free-format read of one 8-bit integer.
enum class MoveText {
  Number,      // a whole number in -128..127, first on the line (also as "3*5")
  Empty,       // blanks only: a free-format read goes on to the next line
  Keep,        // a slash or a null value (",", "2*"): the number keeps its previous value
  Unreadable,  // not a number, or one that an 8-bit integer cannot hold
};
MoveText ParseMoveText(std::string_view line, std::int8_t& m);

// Reads lines from the console until one gives a number (Number), cannot be
// read (Unreadable, named on the error stream) or the input ends (Closed). m
// is changed only by Number.
// A line past the console's line limit is Unreadable, named on the error
// stream; input that never ends a line is Closed.
MoveEntry ReadMoveEntry(std::int8_t& m);

}  // namespace zq
