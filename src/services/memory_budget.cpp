/*
 * Settles how many bytes a search may take, from ZQ_MEMORY or from the machine's own figures.
 * CheckMemorySetting and RunMemoryBudget both read the variable through ParseMemorySize, but the
 * first turns a bad value into a message while the second falls back to DefaultMemoryBudget.
 * RunMemoryBudget and MemoryBudgetIsSet each keep the answer of their first call, so a later
 * change of the environment does not reach them.
 */
#include "services/memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/io.h"

namespace zq {

bool ParseMemorySize(const char* text, std::int64_t& bytes, std::string& why) {
  bytes = 0;
  if (text == nullptr) return true;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return true;  // set but empty: the default
  const char* digits = p;
  std::int64_t value = 0;
  bool tooLarge = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Testing before the multiplication keeps value * 10 + 9 far inside 64 bits. The remaining
    // digits are still consumed, so that the text after them is checked and a malformed value is
    // reported as such, not as too large.
    if (value > kMaxMemoryBudget) {
      tooLarge = true;
      continue;
    }
    value = value * 10 + (*p - '0');
  }
  if (p == digits) {
    why = "not a size";
    return false;
  }
  int shift = 0;
  switch (*p) {
    case 'k': case 'K': shift = 10; ++p; break;
    case 'm': case 'M': shift = 20; ++p; break;
    case 'g': case 'G': shift = 30; ++p; break;
    case 't': case 'T': shift = 40; ++p; break;
    default: break;
  }
  // The B counts only after a unit: "64KB" passes, "64B" is not a size.
  if (shift > 0 && (*p == 'b' || *p == 'B')) ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') {
    why = "not a size";
    return false;
  }
  // Shifting the limit down instead of the value up avoids overflow: for T the limit becomes 1024,
  // so 1024T passes and 1025T is refused.
  if (tooLarge || value > (kMaxMemoryBudget >> shift)) {
    why = "more than 1024T";
    return false;
  }
  if (value == 0) {
    why = "no memory at all";
    return false;
  }
  bytes = value << shift;
  return true;
}

namespace {

// MemAvailable of /proc/meminfo in bytes, 0 when it cannot be read.
std::int64_t AvailableMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "re");
  if (f == nullptr) return 0;
  char line[256];
  std::int64_t kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long v = 0;
    if (std::sscanf(line, "MemAvailable: %lld kB", &v) == 1) {
      kib = v;
      break;
    }
  }
  std::fclose(f);
  return kib > 0 && kib < (kMaxMemoryBudget >> 10) ? kib << 10 : 0;
}

}  // namespace

std::int64_t DefaultMemoryBudget() {
  std::int64_t available = AvailableMemory();
  if (available == 0) {
    // Without /proc, the machine's memory stands for what is available.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) available = std::min<std::int64_t>(std::int64_t{pages} * pageSize, kMaxMemoryBudget);
  }
  std::int64_t budget = available / 2;
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) {
    // The limit caps the half and is not halved itself: 16 GiB available under a 4 GiB limit gives
    // 4 GiB. The inner min works on the unsigned type, so the cast cannot turn a huge limit
    // negative.
    budget = std::min<std::int64_t>(budget, static_cast<std::int64_t>(std::min<rlim_t>(as.rlim_cur, kMaxMemoryBudget)));
  }
  return budget;
}

namespace {
std::int64_t SetBudget() {
  std::int64_t bytes = 0;
  std::string why;
  if (!ParseMemorySize(std::getenv("ZQ_MEMORY"), bytes, why)) bytes = 0;
  return bytes;
}
}  // namespace

bool MemoryBudgetIsSet() {
  static const bool set = SetBudget() > 0;
  return set;
}

std::int64_t RunMemoryBudget() {
  static const std::int64_t budget = [] {
    const std::int64_t bytes = SetBudget();
    return bytes > 0 ? bytes : DefaultMemoryBudget();
  }();
  return budget;
}

bool CheckMemorySetting(std::string& message) {
  const char* text = std::getenv("ZQ_MEMORY");
  std::int64_t bytes = 0;
  std::string why;
  if (ParseMemorySize(text, bytes, why)) return true;
  std::string shown;  // the value as typed, bytes that do not print as '?'
  // From here text is not null, since an unset variable has parsed as the default above.
  for (const char c : std::string_view(text).substr(0, 40)) shown += (c >= 32 && c < 127) ? c : '?';
  if (std::strlen(text) > 40) shown += "...";
  message = io::DiagnosticPrefix() + ("ZQ_MEMORY=\"" + shown + "\" is refused: " + why) +
            " (leave it unset for half the available memory, or give a size such as 8G, 500M or a number of bytes)";
  return false;
}

}  // namespace zq
