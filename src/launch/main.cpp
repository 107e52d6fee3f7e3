#include <cstdio>
#include <string>

#include "io/staging.h"
#include "launch/launch.h"
#include "services/threads.h"

int main() {
  // A thread count that is not a number is refused before the run starts, so
  // that no file is touched by a run that cannot go the way it was asked to.
  std::string message;
  if (!zq::CheckThreadSetting(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  // A stopped run removes what it had not finished; a file-size limit is a
  // write failure like a full disk.
  zq::io::InstallStopSignals();
  zq::Launch();
  return 0;
}
