// Edit routines: one value into one field, laid straight into a TextBuf.
//
// A value that does not fit its field is shown as w asterisks; formatted
// output never fails because of a value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/textbuf.h"

namespace zq::io {

// Iw.m: right-aligned in w columns (w == 0: as many as needed), at least m
// digits, a minus sign when negative and a plus sign when `plus` (SP) is on.
// Iw.0 of zero is a field of blanks.
void EditInt(TextBuf& out, std::int64_t v, int w, int m, bool plus);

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

}  // namespace zq::io
