#include <string>

#include "config/config.h"
#include "config/ein.h"
#include "config/print_erec.h"
#include "io/checksum.h"
#include "io/io.h"
#include "io/staging.h"
#include "launch/launch.h"
#include "services/report.h"
#include "solve/gen_scramble.h"
#include "solve/solve_scramble.h"
#include "workout/min_step_solver.h"

namespace zq {

void Workout(std::int32_t& Ut_, const RunPlan& plan) {
  if (io::Traces(Ut_)) io::Write(Ut_, "(/'Import Ein:     ZQ3-RC-Workout@L742'/)");
  ImportEin();
  PrintErec(Ein, Ut_, "ImportEin done.  @L762", 22);

  // A job trusts its configuration; one it could not run safely is refused
  // once the configuration has been shown.
  if (!plan.refusal.empty()) {
    FlushUt();
    io::Abort(plan.refusal);
  }
  // A configuration that was not read whole runs no job, whatever it names.
  const std::int32_t job = plan.runJob ? Ein.iType : 0;
  switch (job) {
    case 1: GenScramble(Ut_); break;
    case 4: SolveScramble(Ut_); break;
    case 5:
      // The search's result files, in the order they are put in place.
      io::DeclareResults({View(Ein.cSrBinary), View(Ein.cRrtoSrBinary), View(Ein.cRrAsciiOut),
                          View(Ein.cRrtoDisBinary), io::SumsFileName(Trim(Ein.NameRoot)), View(Ein.cEinBinary)});
      MinStepSolver(Ut_);
      break;
    default: break;  // any other value runs no job
  }
  FlushUt();
  if (io::Traces(Ut_)) io::Write(Ut_, "('ImportEin done @L769'))");
}

}  // namespace zq
