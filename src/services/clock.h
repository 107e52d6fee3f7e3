// The run clock: time stamps, 31 stopwatch slots and their clock lines.
#pragma once

#include <cstdint>
#include <functional>

#include "symbols/arr.h"

namespace zq {

struct TimeRec {
  std::int32_t tag = 0;                 // never filled
  Arr<std::int32_t, 1, 8> values{};     // never filled
  Text<22> stamp{};                     // "YYYY.MM.DD.HHMM.SS.mmm"
  std::int32_t day = 0;                 // Julian day number
  double seconds = 0.0;                 // since midnight, with milliseconds
};

extern TimeRec Dat;                     // the latest sample
extern Arr<TimeRec, 0, 30> Dato;        // stopwatch start samples

// Reads the local wall clock once; fills cStamp and Dat.
void SampleClock(Text<22>& cStamp);

// Starts (nClock -30..-1) or reads (0..30) a stopwatch; prints the clock line
// on iUnit when it is above 5.
void RunSec(std::int32_t nClock, double& dSec, std::int32_t iUnit);

// For tests: a wall-clock reading, and a way to replace the clock's source.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
void SetClockSource(std::function<LocalTime()> source);  // empty: the real clock
void ResetClock();                                       // program-start state

// Julian day number of a date (integer arithmetic, truncating divisions).
std::int32_t JulianDay(int y, int m, int d);

}  // namespace zq
