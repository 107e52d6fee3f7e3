// Staged result files, the name-root lock and the stop signals.
//
// The table of staged files is read by a signal handler, so it is made of
// fixed character arrays, and each entry's state is published after its
// names are in place; the handler uses only system calls that are safe there
// (unlink, lstat, write, _exit).
#include "io/staging.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/background_sync.h"
#include "io/units.h"

namespace zq::io {

namespace {

constexpr std::size_t kMaxName = 1024;  // names are 60-character fields; room to spare
constexpr int kMaxFiles = 16;

enum FileState : int { kUnused = 0, kDeclared, kStaged, kCommitted };

struct StagedEntry {
  char final_name[kMaxName];
  char temp_name[kMaxName];
  volatile std::sig_atomic_t state;
};

struct Staging {
  StagedEntry files[kMaxFiles];
  volatile std::sig_atomic_t count;
  pid_t owner;                       // the process that staged them (a forked child leaves them)
  char lock_name[kMaxName];
  int lock_fd;
  pid_t lock_owner;
  bool at_exit_set;
};

Staging gStaging{{}, 0, 0, {}, -1, 0, false};

// Signals held off while the table or the disk is between two consistent states.
using HoldSignals = StopSignalsHeld;

// ---- pieces that are safe in a signal handler

// A message built in a fixed buffer and written with one system call.
struct SafeLine {
  char text[4096];
  std::size_t n = 0;
  void Add(const char* s) {
    while (*s != '\0' && n + 1 < sizeof text) text[n++] = *s++;
  }
  // A new diagnostic line: the program's name, then `s`.
  void Start(const char* s) {
    Add(DiagnosticPrefix());
    Add(s);
  }
  void Emit() {
    Add("\n");
    std::size_t done = 0;
    while (done < n) {
      const ssize_t k = ::write(2, text + done, n - done);
      if (k <= 0) {
        if (k < 0 && errno == EINTR) continue;
        break;
      }
      done += static_cast<std::size_t>(k);
    }
    n = 0;
  }
};

bool Mine(pid_t owner) { return owner != 0 && owner == ::getpid(); }

void DropLock() {
  if (gStaging.lock_fd >= 0 && Mine(gStaging.lock_owner)) {
    // Removed while still held: a run that opened it meanwhile finds it gone
    // and makes a new one (see LockNameRoot).
    ::unlink(gStaging.lock_name);
    ::close(gStaging.lock_fd);
  }
  gStaging.lock_fd = -1;
}

void Discard(bool interrupted) {
  SafeLine line;
  if (interrupted) {
    line.Start("interrupted");
    line.Emit();
  }
  if (!Mine(gStaging.owner)) return;
  const int count = gStaging.count;
  bool removed = false;
  for (int i = 0; i < count; ++i) {
    StagedEntry& e = gStaging.files[i];
    if (e.state != kStaged) continue;
    ::unlink(e.temp_name);
    e.state = kDeclared;
    if (removed) {
      line.Add(", ");
    } else {
      line.Start("removed the unfinished ");
    }
    line.Add(e.temp_name);
    removed = true;
  }
  if (!removed) return;
  line.Emit();
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const StagedEntry& e = gStaging.files[i];
    struct stat sb {};
    // A folder in a result's name is no file of an earlier run.
    if (e.state == kCommitted || ::lstat(e.final_name, &sb) != 0 || S_ISDIR(sb.st_mode)) continue;
    if (any) {
      line.Add(", ");
    } else {
      line.Start("left as an earlier run wrote them: ");
    }
    line.Add(e.final_name);
    any = true;
  }
  if (any) line.Emit();
  bool committed = false;
  for (int i = 0; i < count; ++i) {
    const StagedEntry& e = gStaging.files[i];
    if (e.state != kCommitted) continue;
    if (committed) {
      line.Add(", ");
    } else {
      line.Start("put in place by this run: ");
    }
    line.Add(e.final_name);
    committed = true;
  }
  if (committed) line.Emit();
  if (!any && !committed) {
    line.Start("no result file of this set is left");
    line.Emit();
  }
}

void OnStopSignal(int sig) {
  Discard(true);
  DropLock();
  ::_exit(128 + sig);
}

void AtExit() {
  Discard(false);
  DropLock();
}

void EnsureAtExit() {
  if (!gStaging.at_exit_set) {
    gStaging.at_exit_set = true;
    std::atexit(AtExit);
  }
}

// ---- the table

StagedEntry* Find(std::string_view final_name) {
  for (int i = 0; i < gStaging.count; ++i) {
    StagedEntry& e = gStaging.files[i];
    if (final_name == e.final_name) return &e;
  }
  return nullptr;
}

std::string_view NameOf(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  return name.substr(0, n);
}

StagedEntry& Declare(std::string_view final_name) {
  if (!Mine(gStaging.owner)) {
    // A forked child (or the first use): the table starts afresh for this process.
    gStaging.count = 0;
    gStaging.owner = ::getpid();
  }
  EnsureAtExit();
  if (StagedEntry* e = Find(final_name)) return *e;
  if (gStaging.count >= kMaxFiles) Fail("open", 0, "more than 16 result files staged at once");
  if (final_name.size() + kPartSuffix.size() >= kMaxName)
    FailLine(DiagnosticPrefix() + ("the result file name " + std::string(final_name.substr(0, 80)) + "... is too long"));
  StagedEntry& e = gStaging.files[gStaging.count];
  std::memcpy(e.final_name, final_name.data(), final_name.size());
  e.final_name[final_name.size()] = '\0';
  std::memcpy(e.temp_name, final_name.data(), final_name.size());
  std::memcpy(e.temp_name + final_name.size(), kPartSuffix.data(), kPartSuffix.size());
  e.temp_name[final_name.size() + kPartSuffix.size()] = '\0';
  e.state = kDeclared;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gStaging.count = gStaging.count + 1;
  return e;
}

bool SyncFile(const char* name, std::string& err) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = SystemError(errno);
    return false;
  }
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // a file system without fsync has nothing to flush
  if (!ok) err = SystemError(errno);
  ::close(fd);
  return ok;
}

std::string FolderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, static_cast<std::size_t>(slash - name));
}

void SyncFolder(const char* name) {
  // The renames reach the disk with the folder; a folder that cannot be
  // opened for that is left to the system's own write-back.
  const int fd = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Whether the staged file can take its final name: what rename would refuse
// (a folder, a mount point, a folder that takes no new names, a sticky
// folder's file of another user) is found before anything of the earlier set
// moves. False with the reason in `err`.
bool NameCanBeTaken(const StagedEntry& e, std::string& err) {
  struct stat temp {}, taken {}, folder {};
  if (::lstat(e.temp_name, &temp) != 0) {
    err = std::string("its new file ") + e.temp_name + " is not there: " + SystemError(errno);
    return false;
  }
  const bool exists = ::lstat(e.final_name, &taken) == 0;
  if (!exists && errno != ENOENT) {
    err = SystemError(errno);
    return false;
  }
  if (exists && S_ISDIR(taken.st_mode)) {
    err = "a folder has that name, which a result file cannot replace";
    return false;
  }
  if (exists && taken.st_dev != temp.st_dev) {
    err = "another file system is mounted on that name";
    return false;
  }
  const std::string where = FolderOf(e.final_name);
  if (::stat(where.c_str(), &folder) != 0 || ::access(where.c_str(), W_OK | X_OK) != 0) {
    err = "its folder " + where + " takes no new names: " + SystemError(errno);
    return false;
  }
  const uid_t me = ::geteuid();
  if (exists && (folder.st_mode & S_ISVTX) != 0 && me != 0 && taken.st_uid != me && folder.st_uid != me) {
    err = "the file of that name belongs to another user, in a folder where only its owner may replace it";
    return false;
  }
  return true;
}

bool CommitFailure(IoStatus* st, const char* file, const std::string& what, const std::string& err) {
  const std::string detail = what + " " + file + ": " + err;
  if (st != nullptr) {
    st->failed = true;
    st->eof = false;
    st->message = detail;
    return false;
  }
  FailLine(DiagnosticPrefix() + ("putting the result files in place failed: " + detail));
}

}  // namespace

StopSignalsHeld::StopSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}
StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

void DeclareResults(std::initializer_list<std::string_view> finals) {
  HoldSignals hold;
  for (std::string_view f : finals) {
    const std::string_view name = NameOf(f);
    if (!name.empty()) Declare(name);
  }
}

std::string StageFile(std::string_view final_in) {
  const std::string_view final_name = NameOf(final_in);
  if (final_name.empty()) return std::string();
  HoldSignals hold;
  StagedEntry& e = Declare(final_name);
  if (e.state != kStaged) {
    ::unlink(e.temp_name);  // what a killed run left under this name
    std::atomic_signal_fence(std::memory_order_seq_cst);
    e.state = kStaged;
  }
  return e.temp_name;
}

std::string StagedOrFinal(std::string_view final_in) {
  const std::string_view final_name = NameOf(final_in);
  if (Mine(gStaging.owner)) {
    if (const StagedEntry* e = Find(final_name); e != nullptr && e->state == kStaged) return e->temp_name;
  }
  return std::string(final_name);
}

bool CommitStaged(std::initializer_list<std::string_view> order, IoStatus* st) {
  if (!Mine(gStaging.owner)) return true;
  StagedEntry* list[kMaxFiles];
  int n = 0;
  for (std::string_view f : order) {
    StagedEntry* e = Find(NameOf(f));
    if (e != nullptr && e->state == kStaged && n < kMaxFiles) list[n++] = e;
  }
  if (n == 0) return true;
  // Everything written so far reaches the operating system first.
  FlushEverything(true);
  std::string err;
  // The flushes made while the run went on: one that failed may have lost
  // bytes that a second flush no longer reports, so the set stays staged.
  std::string failedFile;
  if (!WaitForBackgroundSyncs(failedFile, err)) return CommitFailure(st, failedFile.c_str(), "flushing", err);
  for (int i = 0; i < n; ++i) {
    if (!SyncFile(list[i]->temp_name, err)) return CommitFailure(st, list[i]->temp_name, "flushing", err);
  }
  // Nothing of the earlier set moves unless every file can be put in place.
  for (int i = 0; i < n; ++i) {
    if (!NameCanBeTaken(*list[i], err))
      return CommitFailure(st, list[i]->final_name, "checking", err + "; nothing of the earlier set was moved");
  }
  HoldSignals hold;
  // The last file describes the others: the earlier run's copy goes first,
  // so that no moment shows it beside this run's files.
  if (::unlink(list[n - 1]->final_name) != 0 && errno != ENOENT)
    return CommitFailure(st, list[n - 1]->final_name, "removing the earlier", SystemError(errno));
  for (int i = 0; i < n; ++i) {
    StagedEntry& e = *list[i];
    if (::rename(e.temp_name, e.final_name) != 0) return CommitFailure(st, e.temp_name, "renaming", SystemError(errno));
    e.state = kCommitted;
  }
  SyncFolder(list[n - 1]->final_name);
  return true;
}

void DiscardStaged() {
  HoldSignals hold;
  Discard(false);
}

void DiscardAndEndNow(int code) {
  HoldSignals hold;
  Discard(false);
  DropLock();
  ::_exit(code);
}

bool LockNameRoot(std::string_view root, std::string& why) {
  const std::string name = std::string(NameOf(root)) + ".lock";
  if (name.size() >= kMaxName) {
    why = "the name root is too long for a lock file";
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      const std::string err = SystemError(errno);
      ErrorLine("no lock on the name root (" + name + ": " + err + "); going on without one");
      return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EINTR) continue;
      if (e == EWOULDBLOCK) {
        why = "another run of the name root " + std::string(NameOf(root)) + " holds " + name +
              "; this run stops without touching its files";
        return false;
      }
      ErrorLine("no lock on the name root (" + name + ": " + SystemError(e) + "); going on without one");
      return true;
    }
    // The holder before us may have removed the file after we opened it:
    // then the lock is on a file nobody else will find, and we start again.
    struct stat held {}, now {};
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
        held.st_dev == now.st_dev) {
      HoldSignals hold;
      std::memcpy(gStaging.lock_name, name.c_str(), name.size() + 1);
      gStaging.lock_fd = fd;
      gStaging.lock_owner = ::getpid();
      EnsureAtExit();
      return true;
    }
    ::close(fd);
  }
  why = "the lock file " + name + " keeps changing";
  return false;
}

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

void ResetStaging() {
  HoldSignals hold;
  gStaging.count = 0;
  gStaging.owner = 0;
  if (gStaging.lock_fd >= 0 && Mine(gStaging.lock_owner)) ::close(gStaging.lock_fd);
  gStaging.lock_fd = -1;
  gStaging.lock_owner = 0;
}

}  // namespace zq::io
