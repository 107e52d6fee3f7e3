// The flushing thread: one per process, started by the first request, and
// never stopped (a flush still under way when the process ends is simply
// dropped; the commit has waited for every one that matters).
#include "io/background_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "io/staging.h"
#include "io/units.h"

namespace zq::io {

namespace {

struct Request {
  std::string name;
  int fd = -1;  // a descriptor of this table's own, or -1: open by name
};

struct Flusher {
  pid_t owner = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Request> waiting;
  bool running = false;  // the thread is started
  bool busy = false;     // a flush is under way
  std::atomic<bool> failed{false};
  std::string failedFile, failedWhy;  // under the mutex, set once
};

// Made afresh in a forked child (the thread stays with its parent) and never
// destroyed, so that the thread may outlive the exit routines.
Flusher* gFlusher = nullptr;
std::mutex gMaking;
std::atomic<SyncCall> gCall{nullptr};

Flusher& Current() {
  std::lock_guard<std::mutex> hold(gMaking);
  if (gFlusher == nullptr || gFlusher->owner != ::getpid()) {
    gFlusher = new Flusher;
    gFlusher->owner = ::getpid();
  }
  return *gFlusher;
}

void Work(Flusher* f) {
  std::unique_lock<std::mutex> lock(f->mutex);
  for (;;) {
    f->changed.wait(lock, [&] { return !f->waiting.empty(); });
    Request r = std::move(f->waiting.front());
    f->waiting.pop_front();
    f->busy = true;
    lock.unlock();
    int fd = r.fd;
    if (fd < 0) {
      do {
        fd = ::open(r.name.c_str(), O_RDONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
    }
    // A file gone before its turn has nothing left to flush; the commit
    // finds it missing.
    int err = fd < 0 && errno != ENOENT ? errno : 0;
    if (fd >= 0) {
      const SyncCall call = gCall.load();
      // A file system without the call has nothing to flush.
      if ((call != nullptr ? call(fd) : ::fdatasync(fd)) != 0 && errno != EINVAL) err = errno;
      ::close(fd);
    }
    lock.lock();
    f->busy = false;
    if (err != 0 && !f->failed.load()) {
      f->failedFile = r.name;
      f->failedWhy = SystemError(err);
      f->failed.store(true);
    }
    f->changed.notify_all();
  }
}

}  // namespace

void SyncInBackground(std::string_view name, int fd) {
  Flusher& f = Current();
  std::lock_guard<std::mutex> hold(f.mutex);
  for (const Request& r : f.waiting)
    if (r.name == name) return;  // that flush has not begun: it takes these bytes too
  Request r{std::string(name), fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1};
  if (!f.running) {
    try {
      const StopSignalsHeld held;  // the thread holds them off from its start
      std::thread(Work, &f).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the commit's own flush does the work.
      if (r.fd >= 0) ::close(r.fd);
      return;
    }
    f.running = true;
  }
  f.waiting.push_back(std::move(r));
  f.changed.notify_all();
}

bool WaitForBackgroundSyncs(std::string& file, std::string& err) {
  Flusher& f = Current();
  std::unique_lock<std::mutex> lock(f.mutex);
  f.changed.wait(lock, [&] { return f.waiting.empty() && !f.busy; });
  if (!f.failed.load()) return true;
  file = f.failedFile;
  err = f.failedWhy;
  return false;
}

bool FirstSyncFailure(std::string& file, std::string& err) {
  Flusher& f = Current();
  if (!f.failed.load()) return true;
  std::lock_guard<std::mutex> hold(f.mutex);
  file = f.failedFile;
  err = f.failedWhy;
  return false;
}

void SetSyncCallForTests(SyncCall call) { gCall.store(call); }

}  // namespace zq::io
