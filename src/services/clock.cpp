/*
 * Samples the local time and measures the seconds between samples. SampleClock overwrites the
 * shared Dat, and RunSec then copies Dat into a slot of Dato or subtracts a slot from it. A source
 * set by SetClockSource takes the place of the system clock, and ResetClock leaves it installed.
 */
#include "services/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "io/io.h"
#include "services/report.h"

namespace zq {

TimeRec Dat{};
Arr<TimeRec, 0, 30> Dato{};

namespace {

// Whether the run's first clock call has been made, and the clock read in
// place of the system's (tests set one).
struct ClockState {
  bool firstCallDone = false;
  std::function<LocalTime()> source;
};
ClockState gClock;

LocalTime RealClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Milliseconds and whole seconds come from the one reading `now`; two readings could fall on
  // either side of a second.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

// The dump of one clock sample, for the timing-error report.
void AppendFields(std::vector<io::Item>& items, const TimeRec& r) {
  items.emplace_back(r.tag);
  for (int i = 1; i <= 8; ++i) items.emplace_back(r.values[i]);
  items.push_back(io::Item::Text(r.stamp.begin(), 22));
  items.emplace_back(r.day);
  items.emplace_back(r.seconds);
}

}  // namespace

// For 2000-01-01 the terms are 734000 - 3500 - 15 + 30 + 1 + 1721029 = 2451545; (m - 9) / 7 is -1
// there.
std::int32_t JulianDay(int y, int m, int d) {
  // Integer arithmetic with truncating divisions, as the day number is defined.
  return 367 * y - (7 * (y + (m + 9) / 12)) / 4 - (3 * ((y + (m - 9) / 7) / 100 + 1)) / 4 + (275 * m) / 9 + d +
         1721029;
}

void SetClockSource(std::function<LocalTime()> source) { gClock.source = std::move(source); }

void ResetClock() {
  Dat = TimeRec{};
  Dato = Arr<TimeRec, 0, 30>{};
  gClock.firstCallDone = false;
}

void SampleClock(Text<22>& cStamp) {
  const LocalTime t = gClock.source ? gClock.source() : RealClock();
  io::WriteText(cStamp.begin(), 22, "(i4,'.',i2.2,'.',i2.2,'.',i2.2,i2.2,'.',i2.2,'.',i3.3)",
                {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
  Dat.stamp = cStamp;
  Dat.day = JulianDay(t.year, t.month, t.day);
  Dat.seconds = ((t.hour * 60.0 + t.minute) * 60.0 + t.second) + t.millisecond / 1000.0;
}

void RunSec(std::int32_t nClock, double& dSec, std::int32_t iUnit) {
  Text<22> stamp;
  SampleClock(stamp);
  // The first call fills slot 0 whatever nClock is, so a later call with 0 gives the time since
  // that first call.
  if (!gClock.firstCallDone) {
    Dato[0] = Dat;
    gClock.firstCallDone = true;
  }
  if (nClock < -30) io::Stop("nRunSec(nClock <-30... undefined. Halt@L214");
  if (nClock > 30) io::Stop("nRunSec(nClock >+30... undefined. Halt@L216");

  int k = nClock;
  if (nClock < 0) {
    k = -nClock;
    Dato[k] = Dat;
  }
  // The day difference carries a span over midnight: from 23:59:50 to 00:00:10 the next day is 10
  // - 86390 + 86400 = 20. A slot started by this very call gives 0.
  dSec = (Dat.seconds - Dato[k].seconds) + static_cast<double>(Dat.day - Dato[k].day) * 86400.0;

  if (io::Traces(iUnit)) {
    io::Write(iUnit, "('Clock',SP,i3.2,S,':',f31.3,' sec')", {nClock, dSec});
    // Tested only when the unit is traced. A slot that was never started still holds day 0, so
    // reading it gives a huge span and ends up here.
    if (std::fabs(dSec) > 80000.0) {
      io::Write(iUnit, "('RuDO\\nRunSec()@L223: possible seconds timing error:')");
      io::Write(iUnit, "('TimeRec records follow:')");
      std::vector<io::Item> items;
      items.emplace_back("Dat :");
      AppendFields(items, Dat);
      io::WriteList(iUnit, items);
      items.clear();
      items.emplace_back("Dato:");
      for (int s = 0; s <= 30; ++s) AppendFields(items, Dato[s]);
      io::WriteList(iUnit, items);
      FlushUt();
      io::Pause("Press enter to terminate the run...");
      io::Stop("@L229");
    }
  }
}

}  // namespace zq
