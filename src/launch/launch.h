// The run sequence: Launch (start to end of the process) and the driver Workout.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

inline constexpr char kExeName[] = "ZQ-RC-64.exe";
inline constexpr char kVersion[] = "v1.0";

// What Launch finds of the configuration once it is read, before any file of
// the name root is touched: whether a job may run at all (not when the
// configuration could not be read whole) and, when one may, the fault that
// refuses it ("" for none). Either kind of run writes no file: its report
// goes to the console.
struct RunPlan {
  bool runJob = true;
  std::string refusal;
  bool TouchesFiles() const { return runJob && refusal.empty(); }
};

void Launch();                 // runs once and ends the process
void Workout(std::int32_t& Ut, const RunPlan& plan);

}  // namespace zq
