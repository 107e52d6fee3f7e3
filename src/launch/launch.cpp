#include "launch/launch.h"

#include <cstdlib>
#include <string>

#include "config/config.h"
#include "config/ein.h"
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

  // One run per name root: a search, or any run that keeps its report in the
  // root's report file, takes the root's lock before it opens any file of it.
  if (Ein.iType == 5 || Ut >= units::kReportFileFrom) {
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
    io::IoStatus st;
    report_open = io::Open(Ut, Trim(cOutFile), {io::Status::Replace, io::Access::Sequential, io::Action::Write}, &st);
    if (report_open) io::SetReportUnit(Ut);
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

  Workout(Ut);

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
