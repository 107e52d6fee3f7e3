// The run sequence: Launch (start to end of the process) and the driver Workout.
#pragma once

#include <cstdint>

namespace zq {

inline constexpr char kExeName[] = "ZQ-RC-64.exe";
inline constexpr char kVersion[] = "v1.0";

void Launch();                 // runs once and ends the process
void Workout(std::int32_t& Ut);

}  // namespace zq
