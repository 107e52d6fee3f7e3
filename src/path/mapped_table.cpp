// The mapping of a distance table and its copy onto 2 MB pages.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "io/io.h"
#include "path/mapped_table.h"
#include "path/shortage.h"

namespace zq::path {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

MappedTable::~MappedTable() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    cancel_.store(true);
  }
  wake_.notify_all();
  if (copier_.joinable()) copier_.join();
  if (copy_ != nullptr) ::munmap(copy_, copied_);
  if (mapping_ != nullptr) ::munmap(const_cast<std::int8_t*>(mapping_), mapped_);
}

void MappedTable::StartCopy() {
  if (size_ < kCopiedBytes || copy_ != nullptr) return;
  constexpr std::size_t kPage = std::size_t{2} << 20;
  const std::size_t size = static_cast<std::size_t>(size_);
  copied_ = (size + kPage - 1) / kPage * kPage + kPage;  // room to start on a page boundary
  copy_ = ::mmap(nullptr, copied_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (copy_ == MAP_FAILED) {  // the search reads the mapping
    const int err = errno;
    Note("copy " + std::to_string(size_), io::MemoryLine("the path finder", copied_,
                                                         "for a copy of a distance table on large pages", err) +
         "; it reads the table where it is mapped");
    copy_ = nullptr;
    return;
  }
  auto* to = reinterpret_cast<std::int8_t*>((reinterpret_cast<std::uintptr_t>(copy_) + kPage - 1) / kPage * kPage);
  ::madvise(to, size, MADV_HUGEPAGE);
  try {
    copier_ = std::thread([this, to] { Copy(to); });
  } catch (const std::system_error&) {
    ::munmap(copy_, copied_);
    copy_ = nullptr;
  }
}

// Copies the mapping 2 MB at a time (the exit may cancel it between two) and
// then lets the searches read the copy.
void MappedTable::Copy(std::int8_t* to) {
  constexpr std::int64_t kStep = std::int64_t{2} << 20;
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (wake_.wait_for(hold, kCopyAfter, [this] { return cancel_.load(); })) return;
  }
  for (std::int64_t at = 0; at < size_; at += kStep) {
    if (cancel_.load(std::memory_order_relaxed)) return;
    std::memcpy(to + at, mapping_ + at, static_cast<std::size_t>(std::min(kStep, size_ - at)));
  }
  ::mprotect(to, static_cast<std::size_t>(size_), PROT_READ);
  data_.store(to, std::memory_order_release);
}

bool MappedTable::Map(const std::string& name, std::string& why) {
  // Not waiting at the open: a FIFO opened for reading waits for a writer.
  const int fd = ::open(io::InFileFolder(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot be opened: " + std::string(std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1) {
    ::close(fd);
    why = S_ISREG(info.st_mode) || info.st_mode == 0 ? "is not a file of distances" : "is not a regular file";
    return false;
  }
  void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (at == MAP_FAILED) {
    // Room that cannot be had is not a fault of the file: it ends the run as
    // memory does.
    if (errno == ENOMEM) {
      throw ShortOfMemory(io::MemoryLine("the path finder", static_cast<std::uint64_t>(info.st_size),
                                         "for the distance table " + Quoted(name)));
    }
    why = "cannot be mapped: " + std::string(std::strerror(errno));
    return false;
  }
  mapping_ = static_cast<const std::int8_t*>(at);
  data_.store(mapping_);
  size_ = static_cast<std::int64_t>(info.st_size);
  mapped_ = static_cast<std::size_t>(info.st_size);
  return true;
}

}  // namespace zq::path
