// I, F and A editing, and the plain forms of list-directed output.
#include "io/edit.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zq::io {

namespace {

// A w of 0 names no width to fill, so the mark is then a single asterisk.
void Stars(TextBuf& out, int w) { out.Fill('*', w > 0 ? static_cast<std::size_t>(w) : 1); }

// Lays sign and body against the right edge of the field. A '\0' sign takes no column, and w == 0
// makes the field exactly as wide as its content. With w 6, '-' and "2.50", need is 5, so one
// blank goes first.
void PutRight(TextBuf& out, int w, char sign, const char* body, std::size_t n) {
  const std::size_t need = n + (sign ? 1 : 0);
  const std::size_t width = w == 0 ? need : static_cast<std::size_t>(w);
  if (need > width) {
    Stars(out, w);
    return;
  }
  char* p = out.Room(width);
  std::memset(p, ' ', width - need);
  p += width - need;
  if (sign) *p++ = sign;
  std::memcpy(p, body, n);
  out.Commit(width);
}

// Iw.m of every shape.
void EditWideInt(TextBuf& out, std::int64_t v, int w, int m, bool plus) {
  // Taken before Digits, which gives one digit even for zero.
  if (v == 0 && m == 0) {
    out.Fill(' ', w > 0 ? static_cast<std::size_t>(w) : 1);
    return;
  }
  // Negated as unsigned, since the most negative value has no positive counterpart in int64_t.
  const std::uint64_t mag = v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const char sign = v < 0 ? '-' : plus ? '+' : '\0';
  char buf[24];
  const int nd = Digits(mag, buf + sizeof buf);
  // I6.4 of -42: nd is 2, ndig 4 and need 5, which gives one blank, '-', "00" and "42".
  const int ndig = nd > m ? nd : m;
  const int need = ndig + (sign ? 1 : 0);
  const int width = w == 0 ? need : w;
  if (need > width) {
    Stars(out, width);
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

}  // namespace

void EditInt(TextBuf& out, const Op& o, std::int64_t v, bool plus) {
  if (QuickIntFits(o.w, o.d) && (v != 0 || o.d != 0)) {
    // Room is asked for the full kQuickIntWidth because EditQuickInt blanks or stars that many
    // characters whatever w is; only the w of the field are committed.
    char* p = out.Room(kQuickIntWidth);
    out.Commit(static_cast<std::size_t>(EditQuickInt(p, o, v, plus) - p));
    return;
  }
  EditWideInt(out, v, o.w, o.d, plus);
}

void EditReal(TextBuf& out, const Op& o, double v, bool plus) {
  const int w = o.w;
  const int d = o.d;
  // Tested before the sign is worked out, so a NaN shows none, even under plus.
  if (std::isnan(v)) {
    PutRight(out, w, '\0', "NaN", 3);
    return;
  }
  const bool neg = std::signbit(v);
  const char sign = neg ? '-' : plus ? '+' : '\0';
  if (std::isinf(v)) {
    const int room = w - (sign ? 1 : 0);
    // Eight is the length of "Infinity": a negative one in 8 columns has 7 left and shows as
    // "-Inf".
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
  // Keeps one character spare, so that the point added below for d == 0 stays inside buf.
  if (n < 0 || n >= static_cast<int>(sizeof buf) - 1) {
    Stars(out, w);
    return;
  }
  if (d == 0) buf[n++] = '.';  // Fw.0 still shows its point: "3."
  const char* body = buf;
  // Drop the zero before the point when that is what makes the value fit.
  if (w > 0 && d > 0 && n + (sign ? 1 : 0) > w && buf[0] == '0') {
    // F4.3 of 0.5: "0.500" needs 5 columns, ".500" fits in 4. The d > 0 test keeps "0." from
    // shrinking to a bare point.
    ++body;
    --n;
  }
  PutRight(out, w, sign, body, static_cast<std::size_t>(n));
}

void EditChars(TextBuf& out, const Op& o, const char* p, std::size_t n) {
  if (o.w == 0) {
    if (n > 0) out.Append(p, n);  // an empty text may have no characters at all
    return;
  }
  const auto w = static_cast<std::size_t>(o.w);
  char* q = out.Room(w);
  if (n < w) {
    std::memset(q, ' ', w - n);
    CopyShort(q + (w - n), p, n);
  } else {
    CopyShort(q, p, w);
  }
  out.Commit(w);
}

void EditStars(TextBuf& out, const Op& o) { Stars(out, o.w); }

void EditValue(TextBuf& out, const Op& o, const Value& v, bool plus) {
  switch (o.edit) {
    case EditKind::Int:
      if (v.kind == Value::Kind::Int) return EditInt(out, o, v.i, plus);
      break;
    case EditKind::Real:
      if (v.kind == Value::Kind::Real) return EditReal(out, o, v.d, plus);
      // Integers beyond 2^53 in magnitude may be rounded here.
      if (v.kind == Value::Kind::Int) return EditReal(out, o, static_cast<double>(v.i), plus);
      break;
    case EditKind::Chars:
      if (v.kind == Value::Kind::Text) return EditChars(out, o, v.p, v.n);
      break;
    case EditKind::None: break;
  }
  // Reached by each break above, when kind and edit do not match.
  EditStars(out, o);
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
  // to_chars writes no terminating zero, so r.ptr alone marks the end; 64 characters hold the
  // shortest form of any double.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.Append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace zq::io
