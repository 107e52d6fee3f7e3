#include <cstdio>
#include <string>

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
  zq::Launch();
  return 0;
}
