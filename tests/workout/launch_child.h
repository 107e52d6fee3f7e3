// A whole run of the program inside a child of the test process, for the
// settings only the process itself can take (the export's memory budget and
// state-list limit), with its console and error stream caught in files.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/io.h"
#include "launch/launch.h"
#include "workout/export.h"

namespace zqtest {

// Runs the program in `dir` on ZQ_THREADS=threads with the state list cut at
// `lines` and, when `budget` is not negative, that memory budget; standard
// output goes to `outFile` and standard error to `errFile` ("" for either:
// nowhere). The child's exit status, -1 when it did not exit.
inline int LaunchInChild(const std::filesystem::path& dir, const std::string& threads, std::int64_t budget,
                         std::int64_t lines, const std::string& outFile, const std::string& errFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDWR);
    const int out = outFile.empty() ? none : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = errFile.empty() ? none : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(none, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("ZQ_THREADS", threads.c_str(), 1);
    if (budget >= 0) zq::SetExportMemoryBudget(budget);
    zq::SetExportListLimit(lines);
    zq::Launch();
    zq::io::FlushAll();
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zqtest
