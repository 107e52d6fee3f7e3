// The character buffer that formatted output is laid into: a unit's pending
// output, or the scratch line of a write into a text variable.
//
// Growing is the only allocation; a unit's buffer keeps its capacity between
// writes, so after the first few lines a write allocates nothing. Callers ask
// for room first (Room) and then fill it, so the edit routines write straight
// into the buffer without a temporary.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zq::io {

class TextBuf {
 public:
  TextBuf() = default;
  explicit TextBuf(std::size_t capacity) { Reserve(capacity); }
  TextBuf(const TextBuf&) = delete;
  TextBuf& operator=(const TextBuf&) = delete;

  // Room for n more characters; the caller writes them and calls Commit(n).
  char* Room(std::size_t n) {
    if (n > cap_ - size_) Grow(n);
    return mem_.get() + size_;
  }
  void Commit(std::size_t n) { size_ += n; }

  void Put(char c) { *Room(1) = c; ++size_; }
  void Append(const char* s, std::size_t n) {
    if (n <= 1) {  // the a1 fields of a move list: no call for one character
      if (n == 1) Put(*s);
      return;
    }
    std::memcpy(Room(n), s, n);
    size_ += n;
  }
  void Append(std::string_view s) { Append(s.data(), s.size()); }
  void Fill(char c, std::size_t n) {
    if (n <= kSmall) {
      // A fixed-size fill compiles to one store; the room past n is free.
      std::memset(Room(kSmall), c, kSmall);
    } else {
      std::memset(Room(n), c, n);
    }
    size_ += n;
  }

  const char* data() const { return mem_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {mem_.get(), size_}; }
  void Clear() { size_ = 0; }
  // Drops the first n characters (what a partial operating-system write took).
  void Consume(std::size_t n) {
    if (n >= size_) { size_ = 0; return; }
    std::memmove(mem_.get(), mem_.get() + n, size_ - n);
    size_ -= n;
  }
  void Reserve(std::size_t capacity) {
    if (capacity > cap_) Grow(capacity - size_);
  }

  // For the output walk, which keeps its write position in a local pointer
  // (a store through a char* may alias any member, so the compiler would
  // otherwise reload size_ and cap_ after every character) and tells the
  // buffer where it stopped once, at the end.
  char* End() { return mem_.get() + size_; }
  char* Limit() { return mem_.get() + cap_; }
  void SetEnd(const char* p) { size_ = static_cast<std::size_t>(p - mem_.get()); }

 private:
  static constexpr std::size_t kSmall = 16;

  void Grow(std::size_t n) {
    std::size_t want = cap_ < 256 ? 256 : cap_ * 2;
    if (want - size_ < n) want = size_ + n;
    std::unique_ptr<char[]> mem(new char[want]);
    if (size_ > 0) std::memcpy(mem.get(), mem_.get(), size_);
    mem_ = std::move(mem);
    cap_ = want;
  }

  std::unique_ptr<char[]> mem_;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

}  // namespace zq::io
