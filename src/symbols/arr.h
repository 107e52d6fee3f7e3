// Fixed-size arrays with the index ranges the program's tables are written in
// (1..27, -1..26, -18..18, ...), so that the routines read like their tables.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace zq {

template <typename T, int Lo, int Hi>
struct Arr {
  static_assert(Hi >= Lo);
  static constexpr int lo = Lo;
  static constexpr int hi = Hi;
  static constexpr std::size_t size = static_cast<std::size_t>(Hi - Lo + 1);

  std::array<T, size> data{};

  constexpr T& operator[](int i) {
    assert(i >= Lo && i <= Hi);
    return data[static_cast<std::size_t>(i - Lo)];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= Lo && i <= Hi);
    return data[static_cast<std::size_t>(i - Lo)];
  }
  static constexpr bool in_range(long long i) { return i >= Lo && i <= Hi; }
  constexpr T* begin() { return data.data(); }
  constexpr T* end() { return data.data() + size; }
  constexpr const T* begin() const { return data.data(); }
  constexpr const T* end() const { return data.data() + size; }
  constexpr void fill(const T& v) { data.fill(v); }
  // Pointer to element i, for handing a run of elements to the text layer.
  constexpr T* at(int i) { return &(*this)[i]; }
  constexpr const T* at(int i) const { return &(*this)[i]; }
  friend constexpr bool operator==(const Arr&, const Arr&) = default;
};

}  // namespace zq

#include <string_view>

namespace zq {

// A fixed-length text field; position i (1..N) is character i.
template <int N>
using Text = Arr<char, 1, N>;

// The used part of a text field: up to its last character that is not a blank
// or a zero byte (a field that was never set holds no characters).
template <int N>
std::string_view Trim(const Text<N>& t) {
  int n = N;
  while (n > 0 && (t[n] == ' ' || t[n] == '\0')) --n;
  return std::string_view(t.begin(), static_cast<std::size_t>(n));
}

// Sets a text field: blank padded on the right, cut at its length.
template <int N>
void SetText(Text<N>& t, std::string_view s) {
  for (int i = 1; i <= N; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    t[i] = k < s.size() ? s[k] : ' ';
  }
}

template <int N>
std::string_view View(const Text<N>& t) {
  return std::string_view(t.begin(), static_cast<std::size_t>(N));
}

}  // namespace zq
