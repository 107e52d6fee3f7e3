// Small helpers shared by the test programs: fresh working folders, the data
// files, running the built program as a user would and the thread count
// (ZQ_THREADS) it runs with.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "symbols/moves.h"

namespace zqtest {

namespace fs = std::filesystem;

// The move lists the tests search with: all 18 moves, and the 2x2x2's nine.
inline std::vector<int> AllMoves() {
  std::vector<int> m;
  for (int c = 1; c <= 18; ++c) m.push_back(c);
  return m;
}
inline std::vector<int> PocketMoves() { return {std::begin(zq::kPocketMoves), std::end(zq::kPocketMoves)}; }

// A limit on the address space (RLIMIT_AS) starves the program of memory for
// real; under AddressSanitizer or ThreadSanitizer the program's shadow
// memory alone needs more address space than any such limit leaves, so the
// tests that set one are skipped there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAddressLimitsWork = false;
#else
inline constexpr bool kAddressLimitsWork = true;
#endif
#else
inline constexpr bool kAddressLimitsWork = true;
#endif
inline constexpr const char* kNoAddressLimits =
    "the sanitizer's shadow memory needs more address space than the limit leaves";

inline std::string SourceDir() { return ZQ_SOURCE_DIR; }
inline std::string ProgramPath() { return ZQ_BINARY; }
inline std::string GendataPath() { return ZQ_GENDATA; }

// A fresh, empty folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zqtest-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Copies the four geometry data files from data/ into dir.
inline void CopyDataFiles(const fs::path& dir) {
  for (const char* name : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"}) {
    fs::copy_file(fs::path(SourceDir()) / "data" / name, dir / name, fs::copy_options::overwrite_existing);
  }
}

struct RunResult {
  int exit_code = -1;   // the program's exit status (-1: it did not exit normally)
  std::string out;      // everything it wrote on standard output
  std::string err;      // everything it wrote on standard error
};

// Runs the program in `dir` with `input` on its standard input (closed after it).
// A file_limit above 0 caps the size of any file it writes (a full disk as the
// program sees it: writes beyond the limit fail). `args` are its command-line
// arguments. A timeout above 0 ends a run that takes longer than that many
// seconds (SIGALRM: exit_code -1), so that a run that waits for ever cannot
// hang the test.
inline RunResult RunProgram(const fs::path& dir, const std::string& input = "",
                            const std::string& program = ProgramPath(), rlim_t file_limit = 0,
                            const std::vector<std::string>& args = {}, unsigned timeout = 0) {
  RunResult r;
  fs::path in_file = dir / ".stdin.txt";
  fs::path out_file = dir / ".stdout.txt";
  fs::path err_file = dir / ".stderr.txt";
  WriteFile(in_file.string(), input);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    FILE* in = std::freopen(in_file.c_str(), "rb", stdin);
    FILE* out = std::freopen(out_file.c_str(), "wb", stdout);
    FILE* err = std::freopen(err_file.c_str(), "wb", stderr);
    if (!in || !out || !err) _exit(127);
    if (file_limit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of killing
      const rlimit limit{file_limit, file_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (timeout > 0) alarm(timeout);  // kept across exec
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = ReadFile(out_file.string());
  r.err = ReadFile(err_file.string());
  std::error_code ec;
  fs::remove(in_file, ec);
  fs::remove(out_file, ec);
  fs::remove(err_file, ec);
  return r;
}

// ZQ_THREADS as given for the runs started while it lives, then as it was.
// A text sets it, "" unsets it; where an empty value must be told from none,
// an optional text: no value unsets it, any text (even "") is set.
class ThreadSetting {
 public:
  explicit ThreadSetting(const std::optional<std::string>& threads) {
    if (const char* old = std::getenv("ZQ_THREADS")) old_ = old;
    if (threads)
      setenv("ZQ_THREADS", threads->c_str(), 1);
    else
      unsetenv("ZQ_THREADS");
  }
  explicit ThreadSetting(const std::string& threads)
      : ThreadSetting(threads.empty() ? std::nullopt : std::optional<std::string>(threads)) {}
  explicit ThreadSetting(const char* threads) : ThreadSetting(std::string(threads)) {}
  ~ThreadSetting() {
    if (old_)
      setenv("ZQ_THREADS", old_->c_str(), 1);
    else
      unsetenv("ZQ_THREADS");
  }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Splits text into lines (without their line ends).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace zqtest
