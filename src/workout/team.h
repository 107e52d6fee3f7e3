// The threads of a search: a fixed team that runs one job at a time on every
// member, while the calling thread does the file work of the job (reading the
// next parents, writing the last records) and then waits for the team.
// Built on std::thread and std::barrier; no queue, no stealing: every job
// splits its own work, by fixed chunks or by a shared counter.
#pragma once

#include <barrier>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace zq {

class Team {
 public:
  // `members` threads that wait for jobs until the team ends; a team of one
  // is the calling thread alone (no thread is started). When the system
  // gives fewer threads (their stacks are memory too), the team is those it
  // gave, said once a run on the error stream: every job splits its work by
  // size(), so the results are the same.
  explicit Team(unsigned members);
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  unsigned size() const { return members_; }

  // job(member) on every member 0..size()-1; `alongside()` on the calling
  // thread meanwhile. Returns when both are done. Everything written before
  // the call is seen by the job, and everything the job writes is seen after.
  // An exception of the job on any member (a std::bad_alloc), or of
  // `alongside`, comes out of Run on the calling thread once every member is
  // done: the first member's, else alongside's.
  void Run(const std::function<void(unsigned)>& job, const std::function<void()>& alongside = {});

 private:
  void Member(unsigned member);

  unsigned members_;
  std::barrier<> start_;
  std::barrier<> done_;
  const std::function<void(unsigned)>* job_ = nullptr;
  bool stop_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::exception_ptr> failed_;  // per member, of the job at hand
};

// The share [begin, end) of `count` items that member m of n takes: contiguous
// shares in member order, their sizes differing by at most one.
struct Share {
  std::size_t begin, end;
};
inline Share ShareOf(std::size_t count, unsigned m, unsigned n) {
  const std::size_t base = count / n, extra = count % n;
  const std::size_t begin = m * base + (m < extra ? m : extra);
  return {begin, begin + base + (m < extra ? 1 : 0)};
}

}  // namespace zq
