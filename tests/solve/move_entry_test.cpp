// One line typed at the solver's prompt, read as a free-format 8-bit number.
#include <gtest/gtest.h>

#include <cstdint>

#include "solve/move_entry.h"

namespace zqtest {
namespace {

using zq::MoveText;

TEST(MoveEntryText, EachLineGivesANumberAKeepANextLineOrAFault) {
  struct Case {
    const char* line;
    MoveText what;
    int m;  // the number afterwards; it starts at 7
  };
  const Case cases[] = {
      {"5", MoveText::Number, 5},
      {"  -13  ", MoveText::Number, -13},
      {"+4", MoveText::Number, 4},
      {"\t6", MoveText::Number, 6},
      {"9, 3", MoveText::Number, 9},        // the first value; the rest of the line is passed over
      {"2/", MoveText::Number, 2},
      {"-128", MoveText::Number, -128},
      {"127", MoveText::Number, 127},
      {"3*-5", MoveText::Number, -5},       // a count of equal values: the first is taken
      {"12*19 0", MoveText::Number, 19},
      {"2*", MoveText::Keep, 7},            // a count of null values
      {"2* 5", MoveText::Keep, 7},
      {",", MoveText::Keep, 7},
      {"  /", MoveText::Keep, 7},
      {"", MoveText::Empty, 7},
      {"   ", MoveText::Empty, 7},
      {"128", MoveText::Unreadable, 7},    // no 8-bit number
      {"-129", MoveText::Unreadable, 7},
      {"99999999999999999999", MoveText::Unreadable, 7},
      {"abc", MoveText::Unreadable, 7},
      {"5x", MoveText::Unreadable, 7},
      {"-", MoveText::Unreadable, 7},
      {"0*5", MoveText::Unreadable, 7},    // a count must be above zero
      {"-2*5", MoveText::Unreadable, 7},
      {"2*x", MoveText::Unreadable, 7},
  };
  for (const Case& c : cases) {
    std::int8_t m = 7;
    EXPECT_EQ(zq::ParseMoveText(c.line, m), c.what) << '"' << c.line << '"';
    EXPECT_EQ(m, c.m) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace zqtest
