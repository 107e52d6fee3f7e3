// The number of threads a run may use, from the environment variable
// ZQ_THREADS: unset, empty or 0 means every core the process may run on (its
// CPU affinity), any other whole number that many. Output files never depend
// on it; only the time a run takes does.
#pragma once

#include <string>

namespace zq {

// The largest thread count a run accepts; a larger value is refused.
inline constexpr unsigned kMaxThreads = 1024;

// Reads a ZQ_THREADS value. nullptr, "" and "0" give 0 (every core). Returns
// false, with the reason in `why`, for anything but a whole number from 0 to
// kMaxThreads (surrounding blanks allowed).
bool ParseThreadCount(const char* text, unsigned& count, std::string& why);

// The cores this process may run on: the size of its CPU affinity set, at
// least 1.
unsigned AvailableCores();

// The thread count of this run: ZQ_THREADS read once and kept. An invalid
// value counts as 0 here; the run's start (`CheckThreadSetting`) refuses it
// before anything else happens.
unsigned RunThreads();

// Checks ZQ_THREADS at the start of a run. Returns false with a message for
// the error stream when it is not a valid count.
bool CheckThreadSetting(std::string& message);

}  // namespace zq
