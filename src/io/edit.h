// Edit routines: one value into one field, laid straight into a TextBuf.
//
// A value that does not fit its field is shown as w asterisks; formatted
// output never fails because of a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/textbuf.h"

namespace zq::io {

// Iw.m: right-aligned in w columns (w == 0: as many as needed), at least m
// digits, a minus sign when negative and a plus sign when `plus` (SP) is on.
// Iw.0 of zero is a field of blanks. The usual field (w <= 32, m <= 20) is
// built inline: the record lines of a search format millions of integers.
inline void EditInt(TextBuf& out, std::int64_t v, int w, int m, bool plus);
// Every other field.
void EditIntSlow(TextBuf& out, std::int64_t v, int w, int m, bool plus);

// Fw.d: rounded to nearest on the exact binary value (ties to even), d digits
// after the point, a zero before the point when the field has room for it.
// A negative value keeps its sign even when it rounds to zero ("-0.000").
// Infinities show as "Infinity" or "Inf", a NaN as "NaN", when they fit.
void EditReal(TextBuf& out, double v, int w, int d, bool plus);

// Aw: a shorter text right-aligned after blanks, a longer one cut to its first
// w characters; w == 0 writes the text as it is.
void EditText(TextBuf& out, const char* p, std::size_t n, int w);

// A field of w asterisks (at least one): the overflow mark, and the mark of an
// item whose kind does not suit its edit (a text for I, a number for A).
void EditStars(TextBuf& out, int w);

// The plain forms of list-directed output.
void PutPlainInt(TextBuf& out, std::int64_t v);
void PutPlainReal(TextBuf& out, double v);

// ---------------------------------------------------------------- inline parts

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowersOf10[20] = {
    1ull,         10ull,         100ull,         1000ull,         10000ull,
    100000ull,    1000000ull,    10000000ull,    100000000ull,    1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};

// The decimal digits of a magnitude, written backwards from `end`, two at a
// time; returns the count. Most magnitudes fit 32 bits, where a division by
// 100 is one multiplication.
inline int Digits(std::uint64_t mag, char* end) {
  char* q = end;
  while (mag > 0xFFFFFFFFu) {
    const unsigned pair = static_cast<unsigned>(mag % 100) * 2;
    mag /= 100;
    q -= 2;
    std::memcpy(q, kDigitPairs + pair, 2);
  }
  auto v = static_cast<std::uint32_t>(mag);
  // Four digits a step: the split of the four into two pairs needs no
  // division ((x * 5243) >> 19 is x / 100 for x < 10000).
  while (v >= 10000) {
    const std::uint32_t rest = v / 10000;
    const std::uint32_t four = v - rest * 10000;
    const std::uint32_t hi = (four * 5243) >> 19;
    const std::uint32_t lo = four - hi * 100;
    v = rest;
    q -= 4;
    std::memcpy(q, kDigitPairs + hi * 2, 2);
    std::memcpy(q + 2, kDigitPairs + lo * 2, 2);
  }
  if (v >= 100) {
    const std::uint32_t hi = (v * 5243) >> 19;
    const std::uint32_t lo = v - hi * 100;
    v = hi;
    q -= 2;
    std::memcpy(q, kDigitPairs + lo * 2, 2);
  }
  if (v >= 10) {
    q -= 2;
    std::memcpy(q, kDigitPairs + v * 2, 2);
  } else {
    *--q = static_cast<char>('0' + v);
  }
  return static_cast<int>(end - q);
}

// The widest Iw.m field built in place, and its largest m.
inline constexpr int kQuickIntWidth = 32;
inline constexpr int kQuickIntDigits = 20;

// Iw.m for 1 <= w <= kQuickIntWidth, m <= kQuickIntDigits, not the blank
// field of Iw.0 with zero: laid at p, which has room for kQuickIntWidth
// characters; returns the end of the field. The field is first blanked with a
// fixed-size store, then the digits go in from its right end.
inline char* PutQuickInt(char* p, std::int64_t v, int w, int m, bool plus) {
  const std::uint64_t mag = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const bool sign = v < 0 || plus;
  // The columns left for digits; the field overflows when fewer than m, or
  // when the magnitude has more digits than that (never past 19 columns).
  const int room = w - (sign ? 1 : 0);
  if (room < m || (room < 20 && mag >= kPowersOf10[room])) {
    std::memset(p, '*', kQuickIntWidth);
    return p + w;
  }
  std::memset(p, ' ', kQuickIntWidth);
  char* end = p + w;
  int ndig = Digits(mag, end);
  if (ndig < m) {
    std::memset(end - m, '0', static_cast<std::size_t>(m - ndig));
    ndig = m;
  }
  if (v < 0) {
    end[-ndig - 1] = '-';
  } else if (plus) {
    end[-ndig - 1] = '+';
  }
  return end;
}

inline void EditInt(TextBuf& out, std::int64_t v, int w, int m, bool plus) {
  if (w < 1 || w > kQuickIntWidth || m > kQuickIntDigits || (v == 0 && m == 0)) {
    EditIntSlow(out, v, w, m, plus);
    return;
  }
  char* p = out.Room(kQuickIntWidth);
  out.Commit(static_cast<std::size_t>(PutQuickInt(p, v, w, m, plus) - p));
}

}  // namespace zq::io
