/*
 * Turns the ZQ_THREADS environment variable into a thread count. One parser serves both the start
 * check, which words the refusal, and the getter, which falls back to the available cores when the
 * value is 0 or refused. The getter keeps its first answer, so a later change of the variable has
 * no effect.
 */
#include "services/threads.h"

#include <sched.h>

#include <cstdlib>
#include <thread>

#include "io/io.h"

namespace zq {

bool ParseThreadCount(const char* text, unsigned& count, std::string& why) {
  count = 0;
  if (text == nullptr) return true;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return true;  // set but empty: every core
  unsigned long value = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    // Tested after each digit, so value never passes 1024 * 10 + 9 = 10249 and a long digit string
    // cannot overflow it.
    if (value > kMaxThreads) {
      why = "more than " + std::to_string(kMaxThreads) + " threads";
      return false;
    }
  }
  while (*p == ' ' || *p == '\t') ++p;
  // "-2" has no leading digits and "4 8" leaves text over, so both end here.
  if (p == digits || *p != '\0') {
    why = "not a whole number";
    return false;
  }
  count = static_cast<unsigned>(value);
  return true;
}

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1;
}

unsigned RunThreads() {
  static const unsigned threads = [] {
    unsigned count = 0;
    std::string why;
    if (!ParseThreadCount(std::getenv("ZQ_THREADS"), count, why)) count = 0;
    return count == 0 ? AvailableCores() : count;
  }();
  return threads;
}

bool CheckThreadSetting(std::string& message) {
  const char* text = std::getenv("ZQ_THREADS");
  unsigned count = 0;
  std::string why;
  if (ParseThreadCount(text, count, why)) return true;
  // text is not null here, since the parser accepts null.
  message = io::DiagnosticPrefix() + ("ZQ_THREADS=\"" + std::string(text) + "\" is refused: " + why) +
            " (use 0 or leave it unset for every core, or a count from 1 to " +
            std::to_string(kMaxThreads) + ")";
  return false;
}

}  // namespace zq
