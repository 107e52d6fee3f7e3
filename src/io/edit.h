// Edit routines: one value into one field, by a data op of a parsed layout
// (layout.h), laid straight into a TextBuf. The walk hands each routine the
// op as const, so one op repeated over many values serves them all.
//
// A value that does not fit its field is shown as w asterisks; formatted
// output never fails because of a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/layout.h"
#include "io/textbuf.h"

namespace zq::io {

// One value as the walk hands it on: an integer, a real or a text (an element
// of a character sequence is a text of one character).
struct Value {
  enum class Kind : std::uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  std::int64_t i = 0;
  double d = 0.0;
  const char* p = nullptr;  // Text: the characters (none needed when n is 0)
  std::size_t n = 0;
};

// The edit the op asks for, of a value of any kind. A value whose kind does
// not suit the edit shows as asterisks: a text for I or F, a number for A, a
// real for I (it is not cut to an integer unasked); an integer for F is shown
// as the real it stands for.
void EditValue(TextBuf& out, const Op& o, const Value& v, bool plus);

// Iw.m: right-aligned in w columns (w == 0: as many as needed), at least m
// digits, a minus sign when negative and a plus sign when `plus` (SP) is on.
// Iw.0 of zero is a field of blanks.
void EditInt(TextBuf& out, const Op& o, std::int64_t v, bool plus);

// Fw.d: rounded to nearest on the exact binary value (ties to even), d digits
// after the point, a zero before the point when the field has room for it.
// A negative value keeps its sign even when it rounds to zero ("-0.000").
// Infinities show as "Infinity" or "Inf", a NaN as "NaN", when they fit.
void EditReal(TextBuf& out, const Op& o, double v, bool plus);

// Aw: a shorter text right-aligned after blanks, a longer one cut to its first
// w characters; w == 0 writes the text as it is.
void EditChars(TextBuf& out, const Op& o, const char* p, std::size_t n);

// A field of w asterisks (at least one): the overflow mark, and the mark of a
// value whose kind does not suit its edit.
void EditStars(TextBuf& out, const Op& o);

// The plain forms of list-directed output.
void PutPlainInt(TextBuf& out, std::int64_t v);
void PutPlainReal(TextBuf& out, double v);

// ---------------------------------------------------------------- fields built in place
// The record lines of a search format millions of narrow integers and short
// texts: these fields are laid at a write position the caller has made room
// at, with fixed-size stores and no call.

// The widest Iw.m field built in place, and its largest m.
inline constexpr int kQuickIntWidth = 32;
inline constexpr int kQuickIntDigits = 20;

// Whether EditQuickInt lays Iw.m fields of this shape: every value but zero
// under Iw.0 (a field of blanks, which EditInt writes).
constexpr bool QuickIntFits(int w, int m) { return w >= 1 && w <= kQuickIntWidth && m <= kQuickIntDigits; }
// Whether it lays every value of the op's field.
constexpr bool AlwaysQuickInt(const Op& o) { return QuickIntFits(o.w, o.d) && o.d >= 1; }

// Iw.m of v by an op that QuickIntFits, v not zero when m is: laid at p, which
// has room for kQuickIntWidth characters; returns the end of the field.
inline char* EditQuickInt(char* p, const Op& o, std::int64_t v, bool plus);

// A few characters moved without a call: overlapping fixed-size moves.
inline void CopyShort(char* d, const char* s, std::size_t n);

// Aw (w >= 1) of a text of at least w characters: its first w, laid at p.
inline char* EditQuickChars(char* p, const Op& o, const char* s) {
  CopyShort(p, s, static_cast<std::size_t>(o.w));
  return p + o.w;
}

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

// The field is first blanked with a fixed-size store, then the digits go in
// from its right end.
inline char* EditQuickInt(char* p, const Op& o, std::int64_t v, bool plus) {
  const int w = o.w;
  const int m = o.d;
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

inline void CopyShort(char* d, const char* s, std::size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(d, s, n);
      return;
    }
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

}  // namespace zq::io
