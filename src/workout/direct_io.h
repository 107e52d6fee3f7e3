// Large files written past the system's page cache, in whole blocks. On the
// machines this program is measured on, filling the cache costs the kernel
// more than the disk costs, and the writes to one file that fill it are taken
// in turn however many threads make them; the result files are written once,
// and what is read back is read through the cache by many threads at once.
//
// A write past the cache needs its file offset, its length and its memory
// aligned to the block. Where the file system refuses (or a size limit cuts
// a block), the ordinary way is taken instead, and it is the ordinary way
// that reports a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zq {

inline constexpr std::size_t kDirectBlock = 4096;  // a multiple of any disk's logical block and of the page

constexpr std::int64_t BlockDown(std::int64_t b) {
  return b / static_cast<std::int64_t>(kDirectBlock) * static_cast<std::int64_t>(kDirectBlock);
}
constexpr std::int64_t BlockUp(std::int64_t b) { return BlockDown(b + static_cast<std::int64_t>(kDirectBlock) - 1); }
constexpr bool Aligned(std::int64_t b) { return b % static_cast<std::int64_t>(kDirectBlock) == 0; }

// A buffer whose start is aligned to a block; its content is undefined
// until written. Reserve throws std::bad_alloc when the memory cannot be had.
class AlignedBytes {
 public:
  void Reserve(std::size_t n);
  std::uint8_t* data() { return p_.get(); }
  const std::uint8_t* data() const { return p_.get(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], Free> p_;
  std::size_t capacity_ = 0;
};

// `name` opened with `flags` past the cache; -1 where the file system does
// not allow it (or the file cannot be opened: the ordinary way says why).
int OpenPastCache(const std::string& name, int flags);

// Writes [src, src + n) at `off` through `fd` (open past the cache) when
// all three are aligned; true when it was done that way.
bool WritePastCache(int fd, const std::uint8_t* src, std::size_t n, std::int64_t off);

class Team;
// The same in aligned parts, one per member of `writers` at once, so that
// the disk has several writes in flight.
bool WritePastCacheInParts(Team& writers, int fd, const std::uint8_t* src, std::size_t n, std::int64_t off);

// All of [dst, dst + n) read from the file at `off`, again after an
// interruption and after a short read; false on a failure or when the file
// ends first. For reads through the cache as well as past it.
bool ReadAll(int fd, std::uint8_t* dst, std::size_t n, std::int64_t off);

// Gives a file of known size its blocks at once (the file is then `size`
// long), so that the writes that follow find them allocated. A hint: where
// the system refuses, the writes allocate them as they go.
void Preallocate(int fd, std::int64_t size);

}  // namespace zq
