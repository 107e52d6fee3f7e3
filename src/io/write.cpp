// Formatted output: the walk of a layout's ops (layout.h) against a list of items.
//
// The walk follows the rules of layout strings: text, X and '/' are written
// as they are met; I, F and A take the next value; when the values run out the
// write ends at the next item that needs one or at a colon; at the closing
// parenthesis, with values left, the line ends and the walk resumes at the
// reversion point. A layout whose reversion part holds no data item is walked
// once, so values it cannot take are dropped rather than looped over forever.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

#include "io/edit.h"
#include "io/io.h"
#include "io/layout.h"
#include "io/textbuf.h"
#include "io/units.h"

namespace zq::io {

namespace {

// Every room check asks for this much beyond what it names, so that the
// fixed-size stores of short fields (a blanked integer field, a short prefix)
// may run past their end without a check of their own.
constexpr std::size_t kSlack = 64;
static_assert(kSlack >= static_cast<std::size_t>(kQuickIntWidth) && kSlack >= kTextPad);

// The walk's write position: a local pointer into the buffer and the end of
// the buffer's capacity. The buffer learns its new size when the walk ends
// or calls a routine that writes through the buffer itself.
struct Pen {
  char* p;
  char* lim;
};

// The pen goes by value: were its address handed to a call, every store into
// the line could change it as far as the compiler knows.
[[gnu::noinline]] Pen GrowPen(TextBuf& buf, char* p, std::size_t n) {
  buf.SetEnd(p);
  buf.Room(n + kSlack);
  return {buf.End(), buf.Limit()};
}

inline void Need(TextBuf& buf, Pen& pen, std::size_t n) {
  if (static_cast<std::size_t>(pen.lim - pen.p) < n + kSlack) pen = GrowPen(buf, pen.p, n);
}

// A copy of a few characters without a call: overlapping fixed-size moves.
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

// A layout's own text (a prefix): the layout's texts run on for kTextPad
// characters, so a short one moves with one fixed-size copy.
inline char* PutLiteral(char* p, const char* s, std::size_t n) {
  if (n <= kTextPad) {
    std::memcpy(p, s, kTextPad);
  } else {
    std::memcpy(p, s, n);
  }
  return p + n;
}

// Runs one edit routine that writes through the buffer itself.
template <class Edit>
inline void ThroughBuffer(TextBuf& buf, Pen& pen, Edit edit) {
  buf.SetEnd(pen.p);
  edit(buf);
  pen.p = buf.End();
  pen.lim = buf.Limit();
}

bool IsRun(Item::Kind k) { return k == Item::Kind::Chars || k == Item::Kind::Int32s || k == Item::Kind::Int8s; }

// The items, one element at a time (a sequence kind gives one value per
// element). It is kept on the next element at all times, empty sequences
// passed over, so that "values left" is one comparison.
struct Values {
  const Item* it;
  const Item* last;
  std::size_t sub;

  bool Left() const { return it != last; }
  // Past the item's end to the next one that holds a value; sub is 0.
  [[gnu::always_inline]] void Settle() {
    while (it != last && IsRun(it->kind) && it->n == 0) ++it;
  }
  [[gnu::always_inline]] void NextItem() {
    ++it;
    sub = 0;
    Settle();
  }
  // Past one element: the next element of a sequence, or the next item.
  [[gnu::always_inline]] void Next(Item::Kind k, std::size_t n) {
    if (IsRun(k) && ++sub < n) return;
    NextItem();
  }
};

// One value into one field of the data step `o`; values are left. An item of
// the wrong kind for its edit shows as asterisks: a text for I or F, a number
// for A, a real for I (it is not cut to an integer unasked). The pen has room
// for the field when its width is fixed. Pen and values go in and come back
// by value, so that the walk's own copies stay in registers.
struct Edited {
  Pen pen;
  Values vals;
};

[[gnu::noinline]] Edited EditValue(TextBuf& buf, Pen pen, const Op& o, Values vals, bool plus) {
  const Item& item = *vals.it;
  const Item::Kind k = item.kind;
  const std::size_t sub = vals.sub;
  const auto w = static_cast<std::size_t>(o.w);
  std::int64_t iv = 0;
  const bool is_int = k == Item::Kind::Int || k == Item::Kind::Int32s || k == Item::Kind::Int8s;
  if (k == Item::Kind::Int) {
    iv = item.i;
  } else if (k == Item::Kind::Int32s) {
    iv = static_cast<const std::int32_t*>(item.q)[sub];
  } else if (k == Item::Kind::Int8s) {
    iv = static_cast<const std::int8_t*>(item.q)[sub];
  }
  vals.Next(k, item.n);
  if (o.kind == StepKind::Int) {
    if (!is_int) {
      ThroughBuffer(buf, pen, [&](TextBuf& b) { EditStars(b, o.w); });
    } else if (o.w >= 1 && o.w <= kQuickIntWidth && o.d <= kQuickIntDigits && (iv != 0 || o.d != 0)) {
      pen.p = PutQuickInt(pen.p, iv, o.w, o.d, plus);
    } else {
      ThroughBuffer(buf, pen, [&](TextBuf& b) { EditIntSlow(b, iv, o.w, o.d, plus); });
    }
  } else if (o.kind == StepKind::Real) {
    if (k == Item::Kind::Real || is_int) {
      const double v = k == Item::Kind::Real ? item.d : static_cast<double>(iv);
      ThroughBuffer(buf, pen, [&](TextBuf& b) { EditReal(b, v, o.w, o.d, plus); });
    } else {
      ThroughBuffer(buf, pen, [&](TextBuf& b) { EditStars(b, o.w); });
    }
  } else if (k == Item::Kind::Chars) {
    if (w > 1) {
      std::memset(pen.p, ' ', w - 1);
      pen.p += w - 1;
    }
    *pen.p++ = item.p[sub];
  } else if (k == Item::Kind::Text) {
    const std::size_t len = item.n;
    if (w == 0) {
      if (static_cast<std::size_t>(pen.lim - pen.p) < len + kSlack) pen = GrowPen(buf, pen.p, len);
      if (len > 0) std::memcpy(pen.p, item.p, len);  // an empty text may have no characters at all
      pen.p += len;
    } else if (len < w) {
      std::memset(pen.p, ' ', w - len);
      CopyShort(pen.p + (w - len), item.p, len);
      pen.p += w;
    } else {
      CopyShort(pen.p, item.p, w);
      pen.p += w;
    }
  } else {
    const std::size_t stars = w > 0 ? w : 1;
    std::memset(pen.p, '*', stars);
    pen.p += stars;
  }
  return {pen, vals};
}

[[gnu::always_inline]] inline void Edit(TextBuf& buf, Pen& pen, const Op& o, Values& vals, bool plus) {
  const Edited e = EditValue(buf, pen, o, vals, plus);
  pen = e.pen;
  vals = e.vals;
}

// One write into `buf`; true when it ended at a backslash (the line stays open).
bool Walk(const Layout& l, std::span<const Item> items, TextBuf& buf) {
  struct Pass {
    const Op* open;
    std::int32_t left;
  };
  Pass stack[kMaxDepth + 1];
  int depth = 0;
  bool plus = false;
  bool held = false;
  Values vals{items.data(), items.data() + items.size(), 0};
  vals.Settle();
  Pen pen{buf.End(), buf.Limit()};
  const Op* const ops = l.ops.data();
  const char* const texts = l.texts.data();
  const Op* op = ops;
  // A layout that ParseLayout did not finish has no ops: it writes only the line end.
  if (l.ops.empty()) goto done;
  for (;;) {
    const Op& o = *op;
    switch (o.code) {
      case OpCode::QuickInt:
        // The prefix (the text or X before the item) is written before the
        // item looks for its value.
        Need(buf, pen, o.room);
        pen.p = PutLiteral(pen.p, texts + o.arg, o.len);
        if (!vals.Left()) {
          if (o.len > 0) held = false;
          goto done;
        }
        if (vals.it->kind == Item::Kind::Int) {
          pen.p = PutQuickInt(pen.p, vals.it->i, o.w, o.d, plus);
          vals.NextItem();
        } else {
          Edit(buf, pen, o, vals, plus);
        }
        held = false;
        break;
      case OpCode::OneChars:
        Need(buf, pen, o.room);
        pen.p = PutLiteral(pen.p, texts + o.arg, o.len);
        if (!vals.Left()) {
          if (o.len > 0) held = false;
          goto done;
        }
        if (vals.it->kind == Item::Kind::Text && o.w > 0 && vals.it->n >= static_cast<std::size_t>(o.w)) {
          CopyShort(pen.p, vals.it->p, static_cast<std::size_t>(o.w));
          pen.p += o.w;
          vals.NextItem();
        } else {
          Edit(buf, pen, o, vals, plus);
        }
        held = false;
        break;
      case OpCode::CharsRun: {
        const char* pre = texts + o.arg;
        const std::size_t pre_len = o.len;
        if (pre_len > 0) held = false;
        if (!o.each) {
          Need(buf, pen, pre_len);
          pen.p = PutLiteral(pen.p, pre, pre_len);
        }
        const std::size_t step_len = o.each ? pre_len : 0;
        std::int32_t r = o.repeat;
        do {
          Need(buf, pen, step_len + 1);
          pen.p = PutLiteral(pen.p, pre, step_len);
          if (!vals.Left()) goto done;
          if (vals.it->kind == Item::Kind::Chars) {
            // As many characters of the sequence as the repeat count takes,
            // in one loop; a batch at a time keeps the room asked for small.
            constexpr std::size_t kBatch = 256;
            const char* c = vals.it->p + vals.sub;
            std::size_t k = vals.it->n - vals.sub;
            if (k > static_cast<std::size_t>(r)) k = static_cast<std::size_t>(r);
            if (k > kBatch) k = kBatch;
            Need(buf, pen, k * (step_len + 1));
            char* p = pen.p;
            *p++ = c[0];
            for (std::size_t j = 1; j < k; ++j) {
              p = PutLiteral(p, pre, step_len);
              *p++ = c[j];
            }
            pen.p = p;
            r -= static_cast<std::int32_t>(k - 1);
            vals.sub += k;
            if (vals.sub >= vals.it->n) vals.NextItem();
          } else {
            Edit(buf, pen, o, vals, plus);
          }
        } while (--r > 0);
        held = false;
        break;
      }
      case OpCode::Data: {
        const char* pre = texts + o.arg;
        const std::size_t pre_len = o.len;
        if (pre_len > 0) held = false;
        if (!o.each) {
          Need(buf, pen, pre_len);
          pen.p = PutLiteral(pen.p, pre, pre_len);
        }
        const std::size_t step_len = o.each ? pre_len : 0;
        std::int32_t r = o.repeat;
        do {
          Need(buf, pen, step_len + static_cast<std::size_t>(o.w));
          pen.p = PutLiteral(pen.p, pre, step_len);
          if (!vals.Left()) goto done;
          Edit(buf, pen, o, vals, plus);
        } while (--r > 0);
        held = false;
        break;
      }
      case OpCode::Text:
        for (std::int32_t r = 0; r < o.repeat; ++r) {
          Need(buf, pen, o.len);
          pen.p = PutLiteral(pen.p, texts + o.arg, o.len);
        }
        held = false;
        break;
      case OpCode::Blanks:
        Need(buf, pen, static_cast<std::size_t>(o.w));
        std::memset(pen.p, ' ', static_cast<std::size_t>(o.w));
        pen.p += o.w;
        held = false;
        break;
      case OpCode::NewLine:
        Need(buf, pen, static_cast<std::size_t>(o.repeat));
        std::memset(pen.p, '\n', static_cast<std::size_t>(o.repeat));
        pen.p += o.repeat;
        held = false;
        break;
      case OpCode::Colon:
        Need(buf, pen, o.len);
        pen.p = PutLiteral(pen.p, texts + o.arg, o.len);
        if (o.each) held = false;  // a text came first
        if (!vals.Left()) goto done;
        held = false;
        break;
      case OpCode::Hold: held = true; break;
      case OpCode::PlusOn: plus = true; break;
      case OpCode::PlusOff: plus = false; break;
      case OpCode::Open:
        stack[depth++] = {op, o.repeat};
        break;
      case OpCode::Close:
        if (--stack[depth - 1].left > 0) {
          op = stack[depth - 1].open;  // back to the first op of the group
        } else {
          --depth;
        }
        break;
      case OpCode::End:
        if (!l.revert_has_data || !vals.Left()) goto done;
        Need(buf, pen, 1);
        *pen.p++ = '\n';
        held = false;
        op = ops + l.op_revert;
        continue;
      default:
        __builtin_unreachable();  // CompileOps gives every op one of the codes above
    }
    ++op;
  }
done:
  if (!held) {
    Need(buf, pen, 1);
    *pen.p++ = '\n';
  }
  buf.SetEnd(pen.p);
  return held;
}

// Scratch line for writes that do not go to a unit.
TextBuf& Scratch() {
  static TextBuf* buf = new TextBuf(4096);
  return *buf;
}

}  // namespace

void Write(int unit, const Layout& layout, std::span<const Item> items) {
  Unit* u = TextOutUnit(unit);
  if (u == nullptr) return;
  u->open_line = Walk(layout, items, u->out);
  AfterWrite(*u);
}

void Write(int unit, const Layout& layout, std::initializer_list<Item> items) {
  Write(unit, layout, std::span<const Item>(items.begin(), items.size()));
}

void Write(int unit, std::string_view layout, std::span<const Item> items) {
  Unit* u = TextOutUnit(unit);
  if (u == nullptr) return;  // a silent unit does not even need the layout
  u->open_line = Walk(GetLayout(layout), items, u->out);
  AfterWrite(*u);
}

void WriteLines(int unit, std::string_view lines) {
  Unit* u = TextOutUnit(unit);
  if (u == nullptr || lines.empty()) return;
  u->out.Append(lines);
  u->open_line = false;
  AfterWrite(*u);
}

void Write(int unit, std::string_view layout, std::initializer_list<Item> items) {
  Write(unit, layout, std::span<const Item>(items.begin(), items.size()));
}

std::string Format(std::string_view layout, std::span<const Item> items) {
  TextBuf& buf = Scratch();
  buf.Clear();
  const bool held = Walk(GetLayout(layout), items, buf);
  std::size_t n = buf.size();
  if (!held && n > 0) --n;  // the final line end is not part of the result
  return std::string(buf.data(), n);
}

std::string Format(std::string_view layout, std::initializer_list<Item> items) {
  return Format(layout, std::span<const Item>(items.begin(), items.size()));
}

void WriteText(char* dest, std::size_t len, std::string_view layout, std::initializer_list<Item> items) {
  TextBuf& buf = Scratch();
  buf.Clear();
  Walk(GetLayout(layout), std::span<const Item>(items.begin(), items.size()), buf);
  const char* p = buf.data();
  const void* nl = std::memchr(p, '\n', buf.size());
  const std::size_t line = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : buf.size();
  const std::size_t n = line < len ? line : len;
  if (n > 0) std::memcpy(dest, p, n);
  if (len > n) std::memset(dest + n, ' ', len - n);
}

}  // namespace zq::io
