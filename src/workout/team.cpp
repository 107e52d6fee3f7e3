#include "workout/team.h"


#include <atomic>
#include <string>
#include <exception>

#include "io/io.h"
#include "io/staging.h"

namespace zq {

namespace {

// Said once a run: a team that came up short says so where it was made.
std::atomic<bool> gShortSaid{false};

void SayShort(unsigned asked, unsigned started, const std::string& why) {
  if (gShortSaid.exchange(true)) return;
  io::ErrorLine("only " + std::to_string(started) + " of the " + std::to_string(asked) +
                " threads asked for could be started (" + why + "); the run goes on with " +
                std::to_string(started < 1 ? 1 : started));
}

}  // namespace

Team::Team(unsigned members)
    : members_(members < 1 ? 1 : members),
      start_(static_cast<std::ptrdiff_t>(members_) + 1),
      done_(static_cast<std::ptrdiff_t>(members_) + 1) {
  if (members_ == 1) return;  // one member: the calling thread itself
  threads_.reserve(members_);
  failed_.resize(members_);
  std::string why;
  // The members hold the stop signals off from their start: those are taken
  // by the thread that runs the program's own steps, since their routine
  // removes the unfinished result files that thread is naming and must not
  // run beside it.
  const io::StopSignalsHeld held;
  for (unsigned m = 0; m < members_; ++m) {
    try {
      threads_.emplace_back([this, m] { Member(m); });
    } catch (const std::exception& e) {  // a std::system_error, or no memory for the thread's state
      why = e.what();
      break;
    }
  }
  const auto started = static_cast<unsigned>(threads_.size());
  if (started == members_) return;
  SayShort(members_, started, why);
  // The members that did not start leave both barriers for good (each drop
  // also counts as their arrival at the phase at hand).
  for (unsigned m = started; m < members_; ++m) {
    start_.arrive_and_drop();
    done_.arrive_and_drop();
  }
  if (started == 0) {
    members_ = 1;
    return;
  }
  members_ = started;
}

Team::~Team() {
  if (threads_.empty()) return;
  stop_ = true;  // seen by every member after the start barrier
  start_.arrive_and_wait();
  for (std::thread& t : threads_) t.join();
}

void Team::Member(unsigned member) {
  for (;;) {
    start_.arrive_and_wait();
    if (stop_) return;
    try {
      (*job_)(member);
    } catch (...) {
      failed_[member] = std::current_exception();
    }
    done_.arrive_and_wait();
  }
}

void Team::Run(const std::function<void(unsigned)>& job, const std::function<void()>& alongside) {
  if (threads_.empty()) {
    if (alongside) alongside();
    job(0);
    return;
  }
  job_ = &job;
  start_.arrive_and_wait();
  std::exception_ptr mine;
  try {
    if (alongside) alongside();
  } catch (...) {
    mine = std::current_exception();
  }
  done_.arrive_and_wait();
  job_ = nullptr;
  for (std::exception_ptr& f : failed_) {
    if (f) {
      std::exception_ptr first = std::move(f);
      for (std::exception_ptr& g : failed_) g = nullptr;
      std::rethrow_exception(first);
    }
  }
  if (mine) std::rethrow_exception(mine);
}

}  // namespace zq
