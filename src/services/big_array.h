// A large table of its own pages: zero until written, on huge pages where the
// system offers them (the search and the export touch their tables at random,
// and a 4 KiB page per touch would make every access a TLB miss), and
// returned whole.
#pragma once

#include <sys/mman.h>

#include <cstddef>

namespace zq {

template <typename T>
class BigArray {
 public:
  BigArray() = default;
  BigArray(const BigArray&) = delete;
  BigArray& operator=(const BigArray&) = delete;
  ~BigArray() { Release(); }

  // False when the memory cannot be had. `hugePages` false for a table read
  // and written in order, where a 4 KiB page is enough and cheaper to clear.
  bool Allocate(std::size_t count, bool hugePages = true) {
    Release();
    if (count == 0) return true;
    const std::size_t bytes = count * sizeof(T);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (hugePages) madvise(p, bytes, MADV_HUGEPAGE);  // a hint; without it the table still works
    data_ = static_cast<T*>(p);
    size_ = count;
    return true;
  }
  void Release() {
    if (data_ != nullptr) munmap(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zq
