// The run clock: stamps, stopwatch arithmetic across midnight, the guards, and
// the report flush.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/io.h"
#include "services/clock.h"
#include "services/report.h"
#include "testutil.h"

namespace zq {
namespace {

// Replaces the clock's time source with a reading the tests set by hand, so stamps and elapsed
// times can be checked exactly. The installed source reads now at each call, so a test moves time
// by assigning fake.now between two RunSec calls. A negative slot starts a stopwatch and the
// positive one reads it; slot 0 starts at its first call and is read after that. The FlushUt test
// needs no fake clock and works through the global Ut.
struct FakeClock {
  LocalTime now{2026, 12, 31, 23, 59, 59, 500};
  void Install() {
    SetClockSource([this] { return now; });
  }
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClock();
    fake.Install();
  }
  void TearDown() override {
    // The installed lambda points into this fixture's fake, so it must be detached before the
    // fixture is destroyed.
    SetClockSource({});
    ResetClock();
  }
  FakeClock fake;
};

TEST_F(ClockTest, StampAndDayNumberOfOneReading) {
  Text<22> stamp;
  fake.now = {2024, 3, 7, 9, 5, 2, 40};
  SampleClock(stamp);
  EXPECT_EQ(std::string(stamp.begin(), 22), "2024.03.07.0905.02.040");
  EXPECT_EQ(std::string(Dat.stamp.begin(), 22), "2024.03.07.0905.02.040");
  EXPECT_EQ(Dat.day, 2460377);  // the Julian day number of 2024-03-07
  EXPECT_DOUBLE_EQ(Dat.seconds, (9 * 60 + 5) * 60 + 2 + 0.040);
  EXPECT_EQ(JulianDay(2000, 1, 1), 2451545);
  EXPECT_EQ(JulianDay(2026, 12, 31) + 1, JulianDay(2027, 1, 1));
}

TEST_F(ClockTest, StopwatchReadAcrossMidnight) {
  double d = -1;
  RunSec(0, d, 0);  // the first call starts slot 0
  EXPECT_EQ(d, 0.0);
  RunSec(-7, d, 0);
  EXPECT_EQ(d, 0.0);
  // The day number rises by one while the seconds fall from 86399.5 to 0.25: 86400 - 86399.25 =
  // 0.75.
  fake.now = {2027, 1, 1, 0, 0, 0, 250};
  RunSec(7, d, 0);
  EXPECT_NEAR(d, 0.750, 1e-9);
  RunSec(0, d, 0);
  EXPECT_NEAR(d, 0.750, 1e-9);
}

TEST_F(ClockTest, ClockLinesShowTheSlotAsGiven) {
  zqtest::TempDir dir;
  const std::string path = dir.file("clock.txt");
  io::Open(21, path, {io::Status::Replace, io::Access::Sequential, io::Action::Write});
  double d = 0;
  RunSec(0, d, 21);
  RunSec(-10, d, 21);
  fake.now = {2027, 1, 1, 0, 0, 12, 0};
  RunSec(10, d, 21);
  io::Close(21);
  const auto lines = zqtest::Lines(zqtest::ReadFile(path));
  ASSERT_EQ(lines.size(), 3u);
  // The number ends at the same column in each line: 26 blanks and 5 characters, or 25 and 6.
  EXPECT_EQ(lines[0], "Clock+00:" + std::string(26, ' ') + "0.000 sec");
  EXPECT_EQ(lines[1], "Clock-10:" + std::string(26, ' ') + "0.000 sec");
  EXPECT_EQ(lines[2], "Clock+10:" + std::string(25, ' ') + "12.500 sec");
}

TEST_F(ClockTest, SlotOutsideTheRangeStopsEvenWhenSilent) {
  double d = 0;
  EXPECT_EXIT(RunSec(31, d, 0), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(RunSec(-31, d, 0), testing::ExitedWithCode(1), "");
}

TEST_F(ClockTest, SlotNeverStartedTripsTheGuardOnlyWhenPrinting) {
  double d = 0;
  RunSec(7, d, 0);
  // Day 2461406 times 86400 seconds is about 2.13e11.
  EXPECT_GT(d, 2.0e11);  // its day number is 0
  // With a unit, the dump, the pause (input closed: it goes on) and the stop.
  ASSERT_NE(std::freopen("/dev/null", "rb", stdin), nullptr);
  EXPECT_EXIT(RunSec(7, d, 6), testing::ExitedWithCode(1), "");
}

TEST(FlushUt, CommitsOnlyFromUnitTwelveUp) {
  zqtest::TempDir dir;
  const std::string path = dir.file("report.txt");
  SetText(cOutFile, path);
  const std::int32_t saved = Ut;
  // One unit on each side of the threshold. Unit 10 is checked only after Close, when its line
  // must be in the file in either case.
  for (int unit : {10, 13}) {
    Ut = unit;
    io::Open(Ut, path, {io::Status::Replace, io::Access::Sequential, io::Action::Write});
    io::Write(Ut, "('line one')");
    FlushUt();
    if (unit == 13) {
      // The file holds what was written so far, and writing goes on at its end.
      EXPECT_EQ(zqtest::ReadFile(path), "line one\n");
      io::Write(Ut, "('line two')");
      FlushUt();
      EXPECT_EQ(zqtest::ReadFile(path), "line one\nline two\n");
    }
    io::Close(Ut);
    EXPECT_EQ(zqtest::ReadFile(path).substr(0, 9), "line one\n");
  }
  Ut = saved;
}

}  // namespace
}  // namespace zq
