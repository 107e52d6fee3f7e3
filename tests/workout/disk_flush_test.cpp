// The result files are flushed to the disk while the search goes on; a flush
// that fails there (a disk that reports an input/output error or runs out of
// room as it empties its cache) ends the run as a failed write does: exit
// status 2, a line naming the file, and no file of the set put in place.
// The whole run is made in a child of this process, whose flushes fail for
// one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "io/background_sync.h"
#include "io/staging.h"
#include "launch/launch.h"
#include "search_files.h"

namespace {

using namespace zqtest;
namespace fs = std::filesystem;

// The file whose flushes fail in the child, and how.
const char* gFailing = nullptr;
int gError = EIO;

int FailingSync(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n > 0 && gFailing != nullptr) {
    const std::string name(path, static_cast<std::size_t>(n));
    if (name.size() >= std::strlen(gFailing) && name.ends_with(gFailing)) {
      errno = gError;
      return -1;
    }
  }
  return fdatasync(fd);
}

struct ChildRun {
  int exit_code = -1;
  std::string out, err;
};

// The whole search of the folder in a child process on `threads` threads,
// with the flushes of `failing` (a file name's ending, or nullptr) failing.
ChildRun SearchInChild(const TempDir& dir, const char* threads, const char* failing, int error) {
  const fs::path out = dir.path() / ".out.txt", err = dir.path() / ".err.txt", in = dir.path() / ".in.txt";
  WriteFile(in.string(), "\n");
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0) _exit(127);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    setenv("ZQ_THREADS", threads, 1);
    gFailing = failing;
    gError = error;
    zq::io::SetSyncCallForTests(FailingSync);
    zq::io::InstallStopSignals();
    zq::Launch();
    zq::io::FlushAll();
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ChildRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out.string());
  r.err = ReadFile(err.string());
  return r;
}

// The search both tests run: three cells of the 3x3x3 under all 18 moves.
void PrepareZone(const TempDir& dir) {
  SearchSetup s;
  s.root = "Zone";
  s.rubSize = 3;
  s.cells = {1, 2, 9};
  s.moves = AllMoves();
  PrepareSearch(dir, s);
}

// The files of its set, by their final names.
const char* const kSetFiles[] = {"Zone-Sr.bim", "Zone-RrtoSr.bim", "Zone-RrToDis.bim",
                                 "Zone-RrAscii.txt", "Zone-Ein.bim", "Zone-Sums.txt"};

TEST(DiskFlushes, AFlushThatFailsOnTheWayEndsTheRunNamingTheFileWithNothingPutInPlace) {
  struct Case {
    const char* threads;
    const char* failing;
    int error;
  } cases[] = {
      {"1", "Zone-Sr.bim.part", EIO},        // the one-thread level loop's flush of each level
      {"3", "Zone-Sr.bim.part", ENOSPC},     // the team's flush once the levels are done
      {"3", "Zone-RrtoSr.bim.part", EIO},    // the export's files, each once it is whole
      {"3", "Zone-RrToDis.bim.part", EIO},
      {"1", "Zone-RrAscii.txt.part", ENOSPC},
      {"3", "Zone-Ein.bim.part", EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " on " + c.threads + " threads");
    TempDir dir;
    PrepareZone(dir);
    const ChildRun r = SearchInChild(dir, c.threads, c.failing, c.error);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // One line under the program's name names the file and the reason.
    const std::size_t at = r.err.find(c.failing);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t start = r.err.rfind('\n', at);
    EXPECT_EQ(r.err.substr(start == std::string::npos ? 0 : start + 1, 7), "zq-rc: ") << r.err;
    EXPECT_NE(r.err.find(std::strerror(c.error), at), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Export Rr(1:Sfound8) & RrToDis completed."), std::string::npos);
    for (const char* name : kSetFiles) {
      EXPECT_FALSE(fs::exists(dir.file(name))) << name << " was put in place\n" << r.err;
      EXPECT_FALSE(fs::exists(dir.file(std::string(name) + ".part"))) << name << ".part was left\n" << r.err;
    }
  }
}

TEST(DiskFlushes, WithFlushesThatSucceedTheChildRunPutsEverySetFileInPlace) {
  // The same child run as above, so that its failures are the flushes' own.
  for (const char* threads : {"1", "3"}) {
    TempDir dir;
    PrepareZone(dir);
    const ChildRun r = SearchInChild(dir, threads, nullptr, 0);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Export Rr(1:Sfound8) & RrToDis completed."), std::string::npos) << threads;
    for (const char* name : kSetFiles) {
      EXPECT_TRUE(fs::exists(dir.file(name))) << name << " on " << threads << " threads\n" << r.err;
    }
  }
}

}  // namespace
