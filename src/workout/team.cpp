#include "workout/team.h"

#include <pthread.h>

#include <csignal>

namespace zq {

Team::Team(unsigned members)
    : members_(members < 1 ? 1 : members),
      start_(static_cast<std::ptrdiff_t>(members_) + 1),
      done_(static_cast<std::ptrdiff_t>(members_) + 1) {
  if (members_ == 1) return;  // one member: the calling thread itself
  threads_.reserve(members_);
  for (unsigned m = 0; m < members_; ++m) threads_.emplace_back([this, m] { Member(m); });
}

Team::~Team() {
  if (threads_.empty()) return;
  stop_ = true;  // seen by every member after the start barrier
  start_.arrive_and_wait();
  for (std::thread& t : threads_) t.join();
}

void KeepStopSignalsAway() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

void Team::Member(unsigned member) {
  KeepStopSignalsAway();
  for (;;) {
    start_.arrive_and_wait();
    if (stop_) return;
    (*job_)(member);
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
  if (alongside) alongside();
  done_.arrive_and_wait();
  job_ = nullptr;
}

}  // namespace zq
