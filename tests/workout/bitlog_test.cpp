// The visited log: where each index lives, what each mode answers and prints,
// and its release and re-creation.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "capture.h"
#include "workout/bitlog.h"

namespace {

using zq::BitLog;
using zq::BitLogCount;
using zq::BitLogWord;
using zq::n8max;

constexpr int kUnit = 21;  // a text unit no part of the program uses

// A fresh, empty log for every test: the log is one for the process.
void FreshLog() {
  std::int32_t flag = 0;
  BitLog(3, 1, flag, 0);
}

TEST(BitLog, IndexMapsToWordAndBitAtTheWordEdges) {
  struct Case {
    std::int64_t n8, word;
    int bit;
  };
  const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {60, 1, 60}, {61, 2, 1}, {120, 2, 60}, {121, 3, 1},
                        {n8max - 59, 500'000'000, 1}, {n8max, 500'000'000, 60}};
  for (const Case& c : cases) {
    FreshLog();
    const zq::BitPlace at = zq::BitLogPlace(c.n8);
    EXPECT_EQ(at.word, c.word) << c.n8;
    EXPECT_EQ(at.bit, c.bit) << c.n8;
    std::int32_t flag = 0;
    BitLog(1, c.n8, flag, 0);
    EXPECT_EQ(flag, 1) << c.n8;
    // Only the state bit is set; bits 0 and 61..63 are never used.
    EXPECT_EQ(BitLogWord(c.word), std::uint64_t{1} << c.bit) << c.n8;
    EXPECT_EQ(BitLogWord(c.word == 1 ? 2 : c.word - 1), 0u) << c.n8;
  }
}

TEST(BitLog, TestAndSetAnswersNewOnceAndCountsOnce) {
  FreshLog();
  std::int32_t flag = 0;
  BitLog(1, 12345, flag, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(BitLogCount(), 1);
  BitLog(1, 12345, flag, 0);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(BitLogCount(), 1);
  // Neighbouring indices in the same word stay independent.
  BitLog(1, 12346, flag, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(BitLogCount(), 2);
}

TEST(BitLog, TestOnlyNeverChangesABitOrTheCount) {
  FreshLog();
  std::int32_t flag = 0;
  BitLog(2, 77, flag, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(BitLogCount(), 0);
  EXPECT_EQ(BitLogWord(2), 0u);
  BitLog(1, 77, flag, 0);
  EXPECT_EQ(flag, 1);
  BitLog(2, 77, flag, 0);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(BitLogCount(), 1);
}

TEST(BitLog, ReleaseForgetsEverythingAndTheNextCallStartsAFreshLog) {
  FreshLog();
  std::int32_t flag = 0;
  for (std::int64_t n8 : {std::int64_t{5}, std::int64_t{1000002}, n8max}) BitLog(1, n8, flag, 0);
  EXPECT_EQ(BitLogCount(), 3);
  // The clear mode reports the state of its own index before releasing.
  BitLog(3, 1000002, flag, 0);
  EXPECT_EQ(flag, -1);
  EXPECT_FALSE(zq::BitLogAllocated());
  EXPECT_EQ(BitLogCount(), 0);
  EXPECT_EQ(BitLogWord(1), 0u);
  BitLog(1, 1000002, flag, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(zq::BitLogAllocated());
  BitLog(1, 5, flag, 0);
  EXPECT_EQ(flag, 1);
  // Any mode other than 1 and 2 clears.
  BitLog(7, 9, flag, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(zq::BitLogAllocated());
}

TEST(BitLog, LinesOnAReportUnit) {
  FreshLog();
  const std::string text = zqtest::UnitOf(kUnit, [] {
    std::int32_t flag = 0;
    BitLog(1, 61, flag, kUnit);  // the first bit of the log: the header first
    BitLog(1, 62, flag, kUnit);
    BitLog(1, 61, flag, kUnit);
    BitLog(2, 61, flag, kUnit);
    BitLog(2, 63, flag, kUnit);
    BitLog(3, 1000002, flag, kUnit);
    BitLog(3, 1000002, flag, kUnit);  // creates a fresh log, then releases it
  });
  EXPECT_EQ(text,
            "\n"
            "BitLog:                    Count   nNew\n"
            "n8=          61 -->            1     1  bit set\n"
            "n8=          62 -->            2     1  bit set\n"
            "n8=          61 old                 -1\n"
            "n8=          61 used                -1\n"
            "n8=          63 free                 1\n"
            "BitLog: nSum8     =            2  clearing...\n"
            "        deallocating nArray8.\n"
            "BitLog: nSum8     =            0  clearing...\n"
            "        deallocating nArray8.\n");
}

TEST(BitLog, SilentBelowUnitSixInEveryMode) {
  FreshLog();
  for (std::int32_t unit : {0, 5}) {
    const std::string out = zqtest::ConsoleOf([unit] {
      std::int32_t flag = 0;
      BitLog(1, 3, flag, unit);
      BitLog(1, 3, flag, unit);
      BitLog(2, 3, flag, unit);
      BitLog(2, 4, flag, unit);
      BitLog(3, 3, flag, unit);
    });
    EXPECT_EQ(out, "") << "unit " << unit;
  }
}

TEST(BitLogDeathTest, IndexOutsideTheLogPausesThenStops) {
  EXPECT_EXIT(
      {
        zqtest::ConsoleToStderr();
        std::int32_t flag = 0;
        BitLog(1, 0, flag, 0);
      },
      testing::ExitedWithCode(1), "BitLog @L588: n8< 1, will halt.");
  EXPECT_EXIT(
      {
        zqtest::ConsoleToStderr();
        std::int32_t flag = 0;
        BitLog(2, -7, flag, 0);
      },
      testing::ExitedWithCode(1), "BitLog @L588: n8< 1, will halt.");
  // n8max itself is valid (tested above); only one beyond it is refused.
  EXPECT_EXIT(
      {
        zqtest::ConsoleToStderr();
        std::int32_t flag = 0;
        BitLog(1, n8max + 1, flag, 0);
      },
      testing::ExitedWithCode(1), "BitLog @L590: n8>=n8max, will halt.");
  // The clear mode checks its index too.
  EXPECT_EXIT(
      {
        zqtest::ConsoleToStderr();
        std::int32_t flag = 0;
        BitLog(3, 0, flag, 0);
      },
      testing::ExitedWithCode(1), "BitLog @L588");
}

#if !defined(__SANITIZE_ADDRESS__)
void LimitAddressSpace(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}
#endif

TEST(BitLogDeathTest, ALogThatCannotBeHadEndsTheRunWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  EXPECT_EXIT(
      {
        zqtest::ConsoleToStderr();
        std::int32_t flag = 0;
        BitLog(3, 1, flag, 0);  // no log of the parent process survives
        LimitAddressSpace(rlim_t{1} << 30);  // 1 GiB
        BitLog(1, 1, flag, 0);
      },
      testing::ExitedWithCode(2),
      "BitLog: cannot obtain the 4000000000 bytes of address space.*\n"
      "zq-rc: the search cannot obtain 4\\.0 GB of memory for its visited-state log: Cannot allocate memory");
#endif
}

}  // namespace
