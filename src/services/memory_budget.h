// The memory a search may take, from the environment variable ZQ_MEMORY:
// unset or empty means half the memory the machine has available when the
// run starts (MemAvailable of /proc/meminfo), and never above the process's
// address-space limit where one is set; otherwise a size, "8G", "500M",
// "64K" (binary units, upper or lower case, an optional B after the unit) or
// a plain number of bytes. Output files never depend on it; only the way a
// search keeps its work (in memory, or read back from its files) does.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

// The largest budget a run accepts (1 PiB); a larger value is refused.
inline constexpr std::int64_t kMaxMemoryBudget = std::int64_t{1} << 50;

// Reads a ZQ_MEMORY value. nullptr and "" give 0 (the default). Returns
// false, with the reason in `why`, for anything but a whole number with an
// optional unit, from 1 byte to kMaxMemoryBudget (surrounding blanks allowed).
bool ParseMemorySize(const char* text, std::int64_t& bytes, std::string& why);

// Half the memory available now, below the address-space limit if one is set.
std::int64_t DefaultMemoryBudget();

// The budget of this run: ZQ_MEMORY read once and kept (an invalid value
// counts as unset here; the run's start refuses it), else the default.
std::int64_t RunMemoryBudget();
// Whether the budget came from ZQ_MEMORY.
bool MemoryBudgetIsSet();

// Checks ZQ_MEMORY at the start of a run. Returns false with a message for
// the error stream when it is not a valid size.
bool CheckMemorySetting(std::string& message);

}  // namespace zq
