// I, F and A editing.
#include "io/edit.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/layout.h"

namespace zq::io {

namespace {

void PutRight(TextBuf& out, int w, char sign, const char* body, std::size_t n) {
  const std::size_t need = n + (sign ? 1 : 0);
  const std::size_t width = w == 0 ? need : static_cast<std::size_t>(w);
  if (need > width) {
    EditStars(out, w);
    return;
  }
  char* p = out.Room(width);
  std::memset(p, ' ', width - need);
  p += width - need;
  if (sign) *p++ = sign;
  std::memcpy(p, body, n);
  out.Commit(width);
}

}  // namespace

void EditStars(TextBuf& out, int w) { out.Fill('*', w > 0 ? static_cast<std::size_t>(w) : 1); }

void EditIntSlow(TextBuf& out, std::int64_t v, int w, int m, bool plus) {
  if (v == 0 && m == 0) {
    out.Fill(' ', w > 0 ? static_cast<std::size_t>(w) : 1);
    return;
  }
  const std::uint64_t mag = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const char sign = v < 0 ? '-' : plus ? '+' : '\0';
  char buf[24];
  const int nd = Digits(mag, buf + sizeof buf);
  const int ndig = nd > m ? nd : m;
  const int need = ndig + (sign ? 1 : 0);
  const int width = w == 0 ? need : w;
  if (need > width) {
    EditStars(out, width);
    return;
  }
  char* p = out.Room(static_cast<std::size_t>(width));
  std::memset(p, ' ', static_cast<std::size_t>(width - need));
  p += width - need;
  if (sign) *p++ = sign;
  std::memset(p, '0', static_cast<std::size_t>(ndig - nd));
  p += ndig - nd;
  std::memcpy(p, buf + sizeof buf - nd, static_cast<std::size_t>(nd));
  out.Commit(static_cast<std::size_t>(width));
}

void EditReal(TextBuf& out, double v, int w, int d, bool plus) {
  if (std::isnan(v)) {
    PutRight(out, w, '\0', "NaN", 3);
    return;
  }
  const bool neg = std::signbit(v);
  const char sign = neg ? '-' : plus ? '+' : '\0';
  if (std::isinf(v)) {
    const int room = w - (sign ? 1 : 0);
    if (w == 0 || room >= 8) {
      PutRight(out, w, sign, "Infinity", 8);
    } else {
      PutRight(out, w, sign, "Inf", 3);
    }
    return;
  }
  // The largest double has 309 digits before the point; d is at most kMaxWidth.
  char buf[kMaxWidth + 320];
  int n = std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
  if (n < 0 || n >= static_cast<int>(sizeof buf) - 1) {
    EditStars(out, w);
    return;
  }
  if (d == 0) buf[n++] = '.';  // Fw.0 still shows its point: "3."
  const char* body = buf;
  // Drop the zero before the point when that is what makes the value fit.
  if (w > 0 && d > 0 && n + (sign ? 1 : 0) > w && buf[0] == '0') {
    ++body;
    --n;
  }
  PutRight(out, w, sign, body, static_cast<std::size_t>(n));
}

void EditText(TextBuf& out, const char* p, std::size_t n, int w) {
  if (w == 0) {
    out.Append(p, n);
    return;
  }
  const std::size_t width = static_cast<std::size_t>(w);
  if (n < width) {
    out.Fill(' ', width - n);
    out.Append(p, n);
  } else {
    out.Append(p, width);
  }
}

void PutPlainInt(TextBuf& out, std::int64_t v) {
  char buf[24];
  const std::uint64_t mag = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const int nd = Digits(mag, buf + sizeof buf);
  if (v < 0) out.Put('-');
  out.Append(buf + sizeof buf - nd, static_cast<std::size_t>(nd));
}

void PutPlainReal(TextBuf& out, double v) {
  // The shortest form that reads back as the same double.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.Append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace zq::io
