// The progress bar: one line of 80 characters for a task reported from its
// first to its last step, whatever positions are reported in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "workout/capture.h"
#include "services/beamer.h"

namespace {

using zq::BeamerL;
using zqtest::ConsoleOf;

TEST(BeamerL, EveryStepOfTenDrawsOneLineOfEightyCharacters) {
  zq::ResetBeamer();
  const std::string first = ConsoleOf([] { BeamerL(1, 10); });
  EXPECT_EQ(first, " " + std::string(7, '*'));
  const std::string rest = ConsoleOf([] {
    for (std::int64_t n = 2; n <= 10; ++n) BeamerL(n, 10);
  });
  EXPECT_EQ(first + rest, " " + std::string(79, '*') + "\n");
}

TEST(BeamerL, SparseCallsAsTheExportMakesThemStillGiveEightyCharacters) {
  // The export draws at k modulo 5000 equal to 1 and ends with k = Nmax.
  for (const std::int64_t nmax : {1LL, 2LL, 5001LL, 12345LL, 11022480LL}) {
    zq::ResetBeamer();
    const std::string bar = ConsoleOf([nmax] {
      std::int64_t last = 0;
      for (std::int64_t k = 1; k <= nmax; k += 5000) {
        last = k;
        BeamerL(k, nmax);
      }
      if (last != nmax) BeamerL(nmax, nmax);
    });
    const std::string expected = " " + std::string(79, '*') + "\n";
    EXPECT_EQ(bar, expected) << "Nmax " << nmax;
  }
}

TEST(BeamerL, ABarThatDoesNotStartAtOneContinuesTheCounter) {
  zq::ResetBeamer();
  // The first call of the run at n = Nmax: 78 asterisks and the closing one.
  EXPECT_EQ(ConsoleOf([] { BeamerL(10, 10); }), std::string(79, '*') + "\n");
  // Right after a finished bar the counter stands at 78: only the closing one.
  EXPECT_EQ(ConsoleOf([] { BeamerL(10, 10); }), "*\n");
}

TEST(BeamerL, TheBarOnlyGrowsAndStaysOpenUntilTheLastStep) {
  zq::ResetBeamer();
  const std::string out = ConsoleOf([] {
    BeamerL(1, 100);   // blank, 0 asterisks
    BeamerL(50, 100);  // 39
    BeamerL(10, 100);  // target 7: nothing
    BeamerL(99, 100);  // 77
  });
  EXPECT_EQ(out, " " + std::string(77, '*'));
  EXPECT_EQ(ConsoleOf([] { BeamerL(100, 100); }), "**\n");
}

TEST(BeamerL, PositionsBeyondTheEndDrawMoreButNeverWithoutBound) {
  zq::ResetBeamer();
  // n = 2 Nmax: the target is 156.
  EXPECT_EQ(ConsoleOf([] { BeamerL(20, 10); }), std::string(157, '*') + "\n");
  zq::ResetBeamer();
  // n far beyond Nmax neither overflows n * 78 nor writes without end.
  const std::string huge = ConsoleOf([] { BeamerL(std::numeric_limits<std::int64_t>::max(), 1); });
  EXPECT_GT(huge.size(), 79u);
  EXPECT_LT(huge.size(), 1000u);
  EXPECT_EQ(huge.back(), '\n');
}

TEST(BeamerLDeathTest, NmaxBelowOneStopsTheRun) {
  for (const std::int64_t nmax : {0LL, -5LL}) {
    EXPECT_EXIT(
        {
          zqtest::ConsoleToStderr();
          BeamerL(1, nmax);
        },
        testing::ExitedWithCode(1), "BeamerL: Nmax < 1");
  }
}

}  // namespace
