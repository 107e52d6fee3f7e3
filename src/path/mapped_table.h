// A zone's distance table, mapped from its file and, when it is large,
// copied onto large pages by a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zq::path {

// A distance table mapped read-only from its file. The search reads random
// entries, and on a table of many megabytes nearly every read of a 4 KB page
// also misses the processor's cache of page addresses; from 2 MB pages it
// reads about 1.2 times faster. So a large table is copied, on a thread of
// its own, into memory on 2 MB pages, once the search has run for a quarter
// of a second: a short search never pays for the copy. data() gives the
// mapping until the copy is done, then the copy (the same bytes).
class MappedTable {
 public:
  MappedTable() = default;
  MappedTable(const MappedTable&) = delete;
  MappedTable& operator=(const MappedTable&) = delete;
  ~MappedTable();
  // False, with the reason in `why`, when the file cannot be mapped. A
  // relative name is taken in io's file folder.
  bool Map(const std::string& name, std::string& why);
  // Starts the thread that makes the copy, for a table of at least
  // kCopiedBytes; without memory or a thread for it, the mapping stays.
  void StartCopy();
  const std::int8_t* data() const { return data_.load(std::memory_order_acquire); }
  std::int64_t size() const { return size_; }
  // Whether data() gives the copy.
  bool Copied() const { return data() != mapping_; }

  static constexpr std::int64_t kCopiedBytes = std::int64_t{32} << 20;
  static constexpr std::chrono::milliseconds kCopyAfter{250};

 private:
  void Copy(std::int8_t* to);

  std::atomic<const std::int8_t*> data_{nullptr};
  const std::int8_t* mapping_ = nullptr;
  std::int64_t size_ = 0;
  std::size_t mapped_ = 0;
  void* copy_ = nullptr;       // the anonymous memory of the copy
  std::size_t copied_ = 0;     // its length
  std::atomic<bool> cancel_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  std::thread copier_;
};

}  // namespace zq::path
