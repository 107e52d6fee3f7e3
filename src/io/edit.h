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

// The decimal digits of a magnitude, written backwards from `end`, two at a
// time; returns the count.
inline int Digits(std::uint64_t mag, char* end) {
  char* q = end;
  while (mag >= 100) {
    const unsigned pair = static_cast<unsigned>(mag % 100) * 2;
    mag /= 100;
    *--q = kDigitPairs[pair + 1];
    *--q = kDigitPairs[pair];
  }
  if (mag >= 10) {
    const unsigned pair = static_cast<unsigned>(mag) * 2;
    *--q = kDigitPairs[pair + 1];
    *--q = kDigitPairs[pair];
  } else {
    *--q = static_cast<char>('0' + mag);
  }
  return static_cast<int>(end - q);
}

inline void EditInt(TextBuf& out, std::int64_t v, int w, int m, bool plus) {
  constexpr int kQuick = 32;
  if (w > kQuick || m > 20 || (v == 0 && m == 0)) {
    EditIntSlow(out, v, w, m, plus);
    return;
  }
  const std::uint64_t mag = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // Built right-aligned in a blank scratch, then moved with one fixed-size
  // copy; the scratch runs on past the field's end so the copy stays inside it.
  char buf[2 * kQuick];
  std::memset(buf, ' ', sizeof buf);
  char* end = buf + kQuick;
  char* q = end - Digits(mag, end);
  while (end - q < m) *--q = '0';
  if (v < 0) {
    *--q = '-';
  } else if (plus) {
    *--q = '+';
  }
  const int need = static_cast<int>(end - q);
  const int width = w == 0 ? need : w;
  if (need > width) {
    EditStars(out, width);
    return;
  }
  std::memcpy(out.Room(kQuick), end - width, kQuick);
  out.Commit(static_cast<std::size_t>(width));
}

}  // namespace zq::io
