// The notes of a smaller way taken, each said once a run.
#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "path/shortage.h"

namespace zq::path {

void Note(std::string_view kind, const std::string& text) {
  // Said once each: a shortage that lasts would say it at every iteration.
  static std::mutex lock;
  static std::set<std::string, std::less<>> said;
  std::lock_guard<std::mutex> hold(lock);
  if (said.count(kind) != 0) return;
  try {
    said.emplace(kind);
  } catch (const std::bad_alloc&) {
  }
  std::fprintf(stderr, "zq-path: %s\n", text.c_str());
}

}  // namespace zq::path
