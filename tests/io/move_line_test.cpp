// The numbered move line laid without the walk: the same characters as the
// walk lays for its layout, line ends and all.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "io/io.h"
#include "io/move_line.h"

namespace zq::io {
namespace {

TEST(MoveLine, LaysWhatTheWalkWritesForItsLayout) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t k, r, n;
    std::size_t moves;
  } cases[] = {
      {1, 1, 0, 0},
      {0, 0, 0, 0},  // zeros show as "0", not as blanks
      {4, 3674007, 11, 11},
      {7, 8, 22, 22},
      {7, 8, 23, 23},
      {7, 8, 44, 44},
      {7, 8, 45, 45},
      {7, 8, 99, 67},                                  // the count and the moves need not agree
      {99999999999, 99999999999, 99, 1},               // the widest numbers that fit
      {100000000000, 123456789012, 100, 2},            // one digit too many: asterisks
      {-9999999999, -1, -9, 3},                        // negative numbers that fit
      {-10000000000, -2147483648, -10, 0},             // and that do not
      {kMost, kLeast, kMost, 5},
      {kLeast, kMost, kLeast, 21},
      {2147483647, 2147483647, 30, 30},
  };
  const char letters[13] = "abcdefghijkl";
  for (const Case& c : cases) {
    std::string moves;
    for (std::size_t q = 0; q < c.moves; ++q) moves += static_cast<char>('A' + q % 26);
    const std::string walk =
        Format(kMoveLineLayout, {c.k, Item::Text(letters, 12), c.r, c.n, Item::Chars(moves)}) + "\n";
    std::string line = "before|";
    AppendMoveLine(line, c.k, letters, c.r, c.n, moves);
    EXPECT_EQ(line, "before|" + walk) << c.k << " " << c.r << " " << c.n << " " << c.moves << " moves";
  }
}

}  // namespace
}  // namespace zq::io
