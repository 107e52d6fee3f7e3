#include "launch/launch.h"

#include <cstdlib>
#include <string>

#include "config/config.h"
#include "config/ein.h"
#include "config/validate.h"
#include "io/io.h"
#include "io/staging.h"
#include "services/clock.h"
#include "services/report.h"

namespace zq {

namespace {

// The program's name and version as the fixed-length texts the banners show.
Text<54> ExeName() {
  Text<54> t;
  SetText(t, kExeName);
  return t;
}
Text<5> Version() {
  Text<5> t;
  SetText(t, kVersion);
  return t;
}

// What the configuration just read allows (see RunPlan). A configuration that
// was not read whole is said once more, with what follows from it.
RunPlan PlanRun() {
  RunPlan plan;
  if (!ConfigurationReadWhole()) {
    plan.runJob = false;
    const std::string_view root = Trim(Ein.NameRoot);
    io::ErrorLine("the configuration could not be read whole (namelist file " + std::string(Trim(cNmlFile)) +
                  "): no job runs; " +
                  (root.empty() ? std::string("no result or report file is written")
                                : "no file of the name root \"" + std::string(root) + "\" is written"));
    return plan;
  }
  const std::int32_t job = Ein.iType;
  if (job == 1 || job == 4 || job == 5) plan.refusal = ConfigurationFault(Ein, job);
  return plan;
}

}  // namespace

void Launch() {
  const Text<54> exe = ExeName();
  const Text<5> version = Version();
  const io::Item exe_item = io::Item::Text(exe.begin(), 54);
  const io::Item version_item = io::Item::Text(version.begin(), 5);
  double dSec = 0.0;

  // IEEE double precision is the platform's default: nothing to set.
  Ut = Us;
  RunSec(0, dSec, Us);
  io::Write(Ut, "(a22,' Begin: ',a22,1x,a5)", {io::Item::Text(Dat.stamp.begin(), 22), exe_item, version_item});
  io::WriteList(Ut);
  io::Write(Ut, "('          Press enter to continue            -or-')");
  io::Pause("         Close this command prompt window.");
  io::Write(Us, "(/'RuDO: reading your NameList file...')");

  ReadYourNml(cNmlFile, iUnitNml, Us, Ut, cOutFile);
  const RunPlan plan = PlanRun();

  // One run per name root: a search, or any run that keeps its report in the
  // root's report file, takes the root's lock before it opens any file of it.
  // A run that will touch no file of the root takes no lock either.
  if (plan.TouchesFiles() && (Ein.iType == 5 || Ut >= units::kReportFileFrom)) {
    std::string why;
    if (!io::LockNameRoot(Trim(Ein.NameRoot), why)) {
      io::ErrorLine(why);
      std::exit(1);
    }
  }

  bool report_open = false;
  if (Ut >= units::kReportFileFrom) {
    io::Write(Us, "('Ut         = '    ,i2)", {Ut});
    io::Write(Us, "('cOutFile   = ',:,79a1)", {io::Item::Chars(Trim(cOutFile))});
    // A run that may not touch the root's files leaves an earlier report as
    // it was: its report goes to the console, as after a failed open.
    if (plan.TouchesFiles()) {
      io::IoStatus st;
      report_open =
          io::Open(Ut, Trim(cOutFile), {io::Status::Replace, io::Access::Sequential, io::Action::Write}, &st);
      if (report_open) {
        io::SetReportUnit(Ut);
      } else {
        io::ErrorLine("the report file " + std::string(Trim(cOutFile)) + " cannot be opened: " + st.message +
                      "; the report goes to the console");
      }
    }
  }
  if (!report_open) {
    Ut = Us;
    io::Write(Us, "('Opening the output text file failed or was disabled.')");
    io::Write(Us, "('  Ut=Us, & the output text will go to the DOS screen.')");
  }

  Text<22> stamp;
  SampleClock(stamp);
  io::Write(Ut, "(a22,'  Begin:  ',a22,1x,a22)", {io::Item::Text(stamp.begin(), 22), exe_item, version_item});
  RunSec(0, dSec, Ut);
  FlushUt();

  Workout(Ut, plan);

  RunSec(0, dSec, Us);
  const io::Item end_stamp = io::Item::Text(Dat.stamp.begin(), 22);
  const io::Item exe_chars = io::Item::Chars(Trim(exe));
  if (units::ReportIsFile(Ut)) io::Write(Ut, "(/a22,'    End:  ',:,54a1)", {end_stamp, exe_chars});
  FlushUt();
  if (units::ReportIsFile(Ut)) io::Close(Ut);
  io::Write(Us, "(a22,'    End:  ',:,54a1)", {end_stamp, exe_chars});
  const char bell = '\a';
  io::Write(Us, "(a1)", {io::Item::Text(&bell, 1)});
  io::FlushAll();
  // A run that went on without part of its input has done what it could, but
  // is no success.
  std::exit(IncompleteInput() ? kExitIncomplete : 0);
}

}  // namespace zq
