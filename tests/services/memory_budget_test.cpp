// The memory budget from ZQ_MEMORY: what is accepted, what is refused, and
// the default when it is unset.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "services/memory_budget.h"

namespace zq {
namespace {

constexpr std::int64_t kK = 1024, kM = kK * kK, kG = kM * kK;

TEST(MemoryBudget, SizesThatAreAcceptedAndWhatTheyGive) {
  struct Case {
    const char* text;
    std::int64_t bytes;
  } cases[] = {
      {nullptr, 0},  {"", 0},          {"  ", 0},       {"1", 1},          {"123456789", 123456789},
      {"8G", 8 * kG}, {"8g", 8 * kG},  {"500M", 500 * kM}, {"500MB", 500 * kM}, {"64k", 64 * kK},
      {"2T", 2048 * kG}, {" 3G ", 3 * kG}, {"007M", 7 * kM}, {"1024T", kMaxMemoryBudget},
  };
  for (const Case& c : cases) {
    std::int64_t bytes = -1;
    std::string why;
    EXPECT_TRUE(ParseMemorySize(c.text, bytes, why)) << (c.text ? c.text : "(unset)") << ": " << why;
    EXPECT_EQ(bytes, c.bytes) << (c.text ? c.text : "(unset)");
  }
}

TEST(MemoryBudget, SizesThatAreRefusedSayWhy) {
  const char* refused[] = {"x",   "G",   "-1",   "1.5G", "+2",    "1 2",   "8GG", "8GiB", "8 G",
                           "0",   "0M",  "1025T", "1P",  "2000000000000000000000", "99999999999999999999999999K"};
  for (const char* text : refused) {
    std::int64_t bytes = -1;
    std::string why;
    EXPECT_FALSE(ParseMemorySize(text, bytes, why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    EXPECT_EQ(bytes, 0) << text;
  }
}

// Half of what is available, and never above an address-space limit: the
// limit is set in a child, so that this process keeps its own.
TEST(MemoryBudget, TheDefaultIsHalfTheAvailableMemoryBelowTheAddressSpaceLimit) {
  const std::int64_t unlimited = DefaultMemoryBudget();
  EXPECT_GT(unlimited, 0);
  EXPECT_LE(unlimited, static_cast<std::int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 2);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{rlim_t{256} * kM, rlim_t{256} * kM};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    _exit(DefaultMemoryBudget() <= 256 * kM ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zq
