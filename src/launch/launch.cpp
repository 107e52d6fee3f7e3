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
  Ut = 6;
  RunSec(0, dSec, 6);
  io::Write(Ut, "(a22,' Begin: ',a22,1x,a5)", {io::Item::Text(Dat.stamp.begin(), 22), exe_item, version_item});
  io::WriteList(Ut);
  io::Write(Ut, "('          Press enter to continue            -or-')");
  io::Pause("         Close this command prompt window.");
  io::Write(Us, "(/'RuDO: reading your NameList file...')");

  ReadYourNml(cNmlFile, iUnitNml, Us, Ut, cOutFile);

  // One run per name root: a search, or any run that keeps its report in the
  // root's report file, takes the root's lock before it opens any file of it.
  if (Ein.iType == 5 || Ut >= 10) {
    std::string why;
    if (!io::LockNameRoot(Trim(Ein.NameRoot), why)) {
      io::ErrorLine("zq-rc: " + why);
      std::exit(1);
    }
  }

  bool report_open = false;
  if (Ut >= 10) {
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

  RunSec(0, dSec, 6);
  const io::Item end_stamp = io::Item::Text(Dat.stamp.begin(), 22);
  const io::Item exe_chars = io::Item::Chars(Trim(exe));
  if (Ut > 6) io::Write(Ut, "(/a22,'    End:  ',:,54a1)", {end_stamp, exe_chars});
  FlushUt();
  if (Ut > 6) io::Close(Ut);
  io::Write(6, "(a22,'    End:  ',:,54a1)", {end_stamp, exe_chars});
  const char bell = '\a';
  io::Write(6, "(a1)", {io::Item::Text(&bell, 1)});
  io::FlushAll();
  std::exit(0);
}

}  // namespace zq
