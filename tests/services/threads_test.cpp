// The thread count from ZQ_THREADS: what is accepted, what is refused.
#include <gtest/gtest.h>

#include <string>

#include "services/threads.h"

namespace zq {
namespace {

// Feeds ParseThreadCount texts as ZQ_THREADS may hold them: outer blanks and leading zeros are
// accepted, unset, empty and 0 all give 0, and 1024 is the highest count taken.
TEST(ThreadCount, ValuesThatAreAcceptedAndWhatTheyGive) {
  struct Case {
    const char* text;
    unsigned count;
  } cases[] = {
      {nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"8", 8}, {"64", 64}, {" 3 ", 3}, {"007", 7},
      {"1024", 1024},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a parser that returns true without storing a count fails, even where 0
    // is expected.
    unsigned count = 99;
    std::string why;
    EXPECT_TRUE(ParseThreadCount(c.text, count, why)) << (c.text ? c.text : "(unset)");
    EXPECT_EQ(count, c.count) << (c.text ? c.text : "(unset)");
  }
}

TEST(ThreadCount, ValuesThatAreRefusedSayWhy) {
  const char* refused[] = {"x", "-1", "2x", "1.5", "+2", "1 2", "1025", "99999999999999999999"};
  for (const char* text : refused) {
    unsigned count = 99;
    std::string why;
    EXPECT_FALSE(ParseThreadCount(text, count, why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(ThreadCount, EveryCoreIsAtLeastOne) { EXPECT_GE(AvailableCores(), 1u); }

}  // namespace
}  // namespace zq
