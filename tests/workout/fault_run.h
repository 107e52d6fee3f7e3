// Running the built program while something goes wrong for real: a signal at
// a chosen moment, a limit on the size of the files it writes, a second run
// in the same folder. Both output streams are kept, and no wait is endless.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>

#include "testutil.h"

namespace zqtest {

struct Finished {
  int exit_code = -1;  // the exit status, -1 when a signal ended it
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string out;     // standard output
  std::string err;     // standard error
};

// One run of the program in its folder, started and left to go on. Its
// output streams are pipes drained by threads of the test, so that a size
// limit on the run's files never cuts what it says.
class Started {
 public:
  // A file_limit above 0 caps the size of any file the run writes; unlike
  // RunProgram, SIGXFSZ keeps its default here: the program must set it aside.
  // An address_limit above 0 caps its address space (RLIMIT_AS, in bytes):
  // memory the program asks for beyond it cannot be had. `program` is the
  // program to run (zq-rc unless given).
  Started(const std::filesystem::path& dir, const std::string& input, rlim_t file_limit = 0,
          const std::string& tag = "", rlim_t address_limit = 0, const std::string& program = ProgramPath())
      : in_(dir / (".stdin" + tag + ".txt")) {
    WriteFile(in_.string(), input);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      const int in = open(in_.c_str(), O_RDONLY);
      if (in < 0) _exit(127);
      dup2(in, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      signal(SIGXFSZ, SIG_DFL);
      if (file_limit > 0) {
        const rlimit limit{file_limit, file_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (address_limit > 0) {
        const rlimit limit{address_limit, address_limit};
        setrlimit(RLIMIT_AS, &limit);
      }
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outReader_ = std::thread(Drain, out[0], &out_, &mutex_);
    errReader_ = std::thread(Drain, err[0], &err_, &mutex_);
  }
  ~Started() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      done_ = true;
    }
    Join();
    std::error_code ec;
    std::filesystem::remove(in_, ec);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // Waits until the run's standard output holds `text`; false when the run
  // ended first or the time ran out. The time is only a guard against a run
  // that hangs: under ThreadSanitizer on a busy machine the whole 2x2x2's
  // level loop alone takes more than a minute.
  bool WaitFor(const std::string& text, int timeout_ms = 600000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
      if (OutHas(text)) return true;
      if (Ended()) return OutHas(text);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  }

  void Signal(int sig) {
    if (pid_ > 0 && !done_) kill(pid_, sig);
  }

  // Waits for the end of the run (killing it after timeout_ms).
  Finished Wait(int timeout_ms = 120000) {
    Finished f;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > until) {
        f.timed_out = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        done_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Join();
    if (WIFEXITED(status_)) f.exit_code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) f.signal = WTERMSIG(status_);
    std::lock_guard<std::mutex> hold(mutex_);
    f.out = out_;
    f.err = err_;
    return f;
  }

 private:
  static void Drain(int fd, std::string* to, std::mutex* mutex) {
    char buf[65536];
    for (;;) {
      const ssize_t k = read(fd, buf, sizeof buf);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      std::lock_guard<std::mutex> hold(*mutex);
      to->append(buf, static_cast<std::size_t>(k));
    }
    close(fd);
  }
  bool OutHas(const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    return out_.find(text) != std::string::npos;
  }
  bool Ended() {
    if (done_ || pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return done_;
  }
  void Join() {
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
  }

  std::filesystem::path in_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
  std::mutex mutex_;
  std::string out_, err_;
  std::thread outReader_, errReader_;
};

// Runs to the end: RunProgram with both streams, a size limit and a time limit.
inline Finished RunToEnd(const std::filesystem::path& dir, const std::string& input, rlim_t file_limit = 0,
                         int timeout_ms = 120000) {
  Started run(dir, input, file_limit);
  return run.Wait(timeout_ms);
}

// Runs to the end with its address space capped at `bytes` (RLIMIT_AS).
inline Finished RunWithAddressLimit(const std::filesystem::path& dir, const std::string& input, rlim_t bytes,
                                    const std::string& program = ProgramPath()) {
  Started run(dir, input, 0, "", bytes, program);
  return run.Wait(300000);
}

}  // namespace zqtest
