/*
 * Positioned reads and writes that carry their own offset, so threads can share one descriptor.
 * The writers answer false instead of reporting an error, possibly after part of the range is
 * written, which leaves the caller to write the whole range again.
 */
#include "workout/direct_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

#include "workout/team.h"

namespace zq {

// Memory from the aligned new[] must go back through the delete[] of the same alignment.
void AlignedBytes::Free::operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{kDirectBlock}); }

void AlignedBytes::Reserve(std::size_t n) {
  if (n <= capacity_) return;
  // Grows by at least half: capacity 8192 asked for 9000 becomes 12288. Old content is not carried
  // over.
  const auto capacity = static_cast<std::size_t>(BlockUp(static_cast<std::int64_t>(std::max(n, capacity_ + capacity_ / 2))));
  // A std::bad_alloc leaves the buffer as it was.
  p_.reset(static_cast<std::uint8_t*>(::operator new[](capacity, std::align_val_t{kDirectBlock})));
  capacity_ = capacity;
}

int OpenPastCache(const std::string& name, int flags) { return open(name.c_str(), flags | O_CLOEXEC | O_DIRECT); }

bool WritePastCache(int fd, const std::uint8_t* src, std::size_t n, std::int64_t off) {
  if (fd < 0 || !Aligned(off) || !Aligned(static_cast<std::int64_t>(n)) ||
      reinterpret_cast<std::uintptr_t>(src) % kDirectBlock != 0) {
    return false;
  }
  while (n > 0) {
    const ssize_t r = pwrite(fd, src, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    // A count off the block boundary would leave the next offset and address unaligned.
    if (r <= 0 || !Aligned(r)) return false;  // the ordinary way writes it again, whole
    src += r;
    n -= static_cast<std::size_t>(r);
    off += r;
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* dst, std::size_t n, std::int64_t off) {
  while (n > 0) {
    const ssize_t r = pread(fd, dst, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file ended before n bytes.
    if (r <= 0) return false;
    dst += r;
    n -= static_cast<std::size_t>(r);
    off += r;
  }
  return true;
}

bool WritePastCacheInParts(Team& writers, int fd, const std::uint8_t* src, std::size_t n, std::int64_t off) {
  if (fd < 0 || !Aligned(off) || !Aligned(static_cast<std::int64_t>(n)) ||
      reinterpret_cast<std::uintptr_t>(src) % kDirectBlock != 0) {
    return false;
  }
  // Rounded up so that the parts cover n: 40960 bytes for 4 writers give 12288, 12288, 12288 and
  // 4096.
  const auto part = static_cast<std::size_t>(BlockUp(static_cast<std::int64_t>(n / writers.size() + 1)));
  std::atomic<bool> done{true};
  writers.Run([&](unsigned m) {
    const std::size_t a = std::min(n, m * part), b = std::min(n, a + part);
    if (b > a && !WritePastCache(fd, src + a, b - a, off + static_cast<std::int64_t>(a))) done = false;
  });
  return done;
}

void Preallocate(int fd, std::int64_t size) {
  if (fd >= 0 && size > 0) (void)fallocate(fd, 0, 0, static_cast<off_t>(size));
}

}  // namespace zq
