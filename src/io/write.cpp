// Formatted output: the walk of a layout's ops (layout.h) against a list of items.
//
// The walk follows the rules of layout strings: text, X and '/' are written
// as they are met; I, F and A take the next value; when the values run out the
// write ends at the next item that needs one or at a colon; at the closing
// parenthesis, with values left, the line ends and the walk resumes at the
// reversion point. A layout whose reversion part holds no data item is walked
// once, so values it cannot take are dropped rather than looped over forever.
#include <fcntl.h>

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

// The next value, handed to the edit the op asks for (edit.h); values are
// left. Pen and values go in and come back by value, so that the walk's own
// copies stay in registers.
struct Edited {
  Pen pen;
  Values vals;
};

[[gnu::noinline]] Edited EditNext(TextBuf& buf, Pen pen, const Op& o, Values vals, bool plus) {
  const Item& item = *vals.it;
  Value v;
  switch (item.kind) {
    case Item::Kind::Int: v.i = item.i; break;
    case Item::Kind::Int32s: v.i = static_cast<const std::int32_t*>(item.q)[vals.sub]; break;
    case Item::Kind::Int8s: v.i = static_cast<const std::int8_t*>(item.q)[vals.sub]; break;
    case Item::Kind::Real:
      v.kind = Value::Kind::Real;
      v.d = item.d;
      break;
    case Item::Kind::Text:
      v.kind = Value::Kind::Text;
      v.p = item.p;
      v.n = item.n;
      break;
    case Item::Kind::Chars:
      v.kind = Value::Kind::Text;
      v.p = item.p + vals.sub;
      v.n = 1;
      break;
  }
  vals.Next(item.kind, item.n);
  buf.SetEnd(pen.p);
  EditValue(buf, o, v, plus);
  return {{buf.End(), buf.Limit()}, vals};
}

// The state of one write, and one routine per op. A routine for an op that
// may end the write returns false when it does (the values have run out).
// Every routine is inlined into the loop of Walk, where the walker is a local
// whose members stay in registers.
struct Walker {
  [[gnu::always_inline]] Walker(TextBuf& out, const char* layout_texts, std::span<const Item> items)
      : buf(out), texts(layout_texts), pen{out.End(), out.Limit()}, vals{items.data(), items.data() + items.size(), 0} {
    vals.Settle();
  }

  TextBuf& buf;
  const char* texts;
  Pen pen;
  Values vals;
  bool plus = false;  // SP is on
  bool held = false;  // the last op was '\': the line stays open

  [[gnu::always_inline]] void Need(std::size_t n) {
    if (static_cast<std::size_t>(pen.lim - pen.p) < n + kSlack) pen = GrowPen(buf, pen.p, n);
  }
  [[gnu::always_inline]] void Literal(const Op& o, std::size_t n) { pen.p = PutLiteral(pen.p, texts + o.arg, n); }
  [[gnu::always_inline]] void EditNextValue(const Op& o) {
    const Edited e = EditNext(buf, pen, o, vals, plus);
    pen = e.pen;
    vals = e.vals;
  }

  // A data op taking one value: its prefix, written before it looks for the
  // value, and room for its field.
  [[gnu::always_inline]] bool PrefixOfOne(const Op& o) {
    Need(o.room);
    Literal(o, o.len);
    if (vals.Left()) return true;
    if (o.len > 0) held = false;
    return false;
  }

  // A repeated data op's prefix when it comes once; returns the length of the
  // part written before each value (none unless `each`).
  [[gnu::always_inline]] std::size_t PrefixOfRun(const Op& o) {
    if (o.len > 0) held = false;
    if (o.each) return o.len;
    Need(o.len);
    Literal(o, o.len);
    return 0;
  }

  [[gnu::always_inline]] bool QuickInt(const Op& o) {
    if (!PrefixOfOne(o)) return false;
    if (vals.it->kind == Item::Kind::Int) {
      pen.p = EditQuickInt(pen.p, o, vals.it->i, plus);
      vals.NextItem();
    } else {
      EditNextValue(o);
    }
    held = false;
    return true;
  }

  [[gnu::always_inline]] bool OneChars(const Op& o) {
    if (!PrefixOfOne(o)) return false;
    if (vals.it->kind == Item::Kind::Text && o.w > 0 && vals.it->n >= static_cast<std::size_t>(o.w)) {
      pen.p = EditQuickChars(pen.p, o, vals.it->p);
      vals.NextItem();
    } else {
      EditNextValue(o);
    }
    held = false;
    return true;
  }

  [[gnu::always_inline]] bool CharsRun(const Op& o) {
    const std::size_t each = PrefixOfRun(o);
    const char* pre = texts + o.arg;
    std::int32_t r = o.repeat;
    do {
      Need(each + 1);
      pen.p = PutLiteral(pen.p, pre, each);
      if (!vals.Left()) return false;
      if (vals.it->kind == Item::Kind::Chars) {
        // As many characters of the sequence as the repeat count takes, in
        // one loop; a batch at a time keeps the room asked for small.
        constexpr std::size_t kBatch = 256;
        const char* c = vals.it->p + vals.sub;
        std::size_t k = vals.it->n - vals.sub;
        if (k > static_cast<std::size_t>(r)) k = static_cast<std::size_t>(r);
        if (k > kBatch) k = kBatch;
        Need(k * (each + 1));
        char* p = pen.p;
        *p++ = c[0];
        for (std::size_t j = 1; j < k; ++j) {
          p = PutLiteral(p, pre, each);
          *p++ = c[j];
        }
        pen.p = p;
        r -= static_cast<std::int32_t>(k - 1);
        vals.sub += k;
        if (vals.sub >= vals.it->n) vals.NextItem();
      } else {
        EditNextValue(o);
      }
    } while (--r > 0);
    held = false;
    return true;
  }

  [[gnu::always_inline]] bool Data(const Op& o) {
    const std::size_t each = PrefixOfRun(o);
    std::int32_t r = o.repeat;
    do {
      Need(each);
      Literal(o, each);
      if (!vals.Left()) return false;
      EditNextValue(o);
    } while (--r > 0);
    held = false;
    return true;
  }

  [[gnu::always_inline]] void Text(const Op& o) {
    for (std::int32_t r = 0; r < o.repeat; ++r) {
      Need(o.len);
      Literal(o, o.len);
    }
    held = false;
  }

  [[gnu::always_inline]] void Fill(char c, std::size_t n) {
    Need(n);
    std::memset(pen.p, c, n);
    pen.p += n;
    held = false;
  }

  [[gnu::always_inline]] bool Colon(const Op& o) {
    Need(o.len);
    Literal(o, o.len);
    if (o.each) held = false;  // a text came first
    if (!vals.Left()) return false;
    held = false;
    return true;
  }

  [[gnu::always_inline]] void LineEnd() {
    Need(1);
    *pen.p++ = '\n';
    held = false;
  }

  // The end of the write; true when the line stays open.
  [[gnu::always_inline]] bool Finish() {
    if (!held) LineEnd();
    buf.SetEnd(pen.p);
    return held;
  }
};

// One write into `buf`; true when it ended at a backslash (the line stays open).
bool Walk(const Layout& l, std::span<const Item> items, TextBuf& buf) {
  Walker w(buf, l.texts.data(), items);
  // A layout that ParseLayout did not finish has no ops: it writes only the line end.
  if (l.ops.empty()) return w.Finish();
  // The groups being walked: the Open op of each, and its passes left.
  struct Pass {
    const Op* open;
    std::int32_t left;
  };
  Pass groups[kMaxDepth + 1];
  int depth = 0;
  const Op* const ops = l.ops.data();
  const Op* op = ops;
  for (;;) {
    const Op& o = *op;
    switch (o.code) {
      case OpCode::QuickInt:
        if (!w.QuickInt(o)) return w.Finish();
        break;
      case OpCode::OneChars:
        if (!w.OneChars(o)) return w.Finish();
        break;
      case OpCode::CharsRun:
        if (!w.CharsRun(o)) return w.Finish();
        break;
      case OpCode::Data:
        if (!w.Data(o)) return w.Finish();
        break;
      case OpCode::Text: w.Text(o); break;
      case OpCode::Blanks: w.Fill(' ', static_cast<std::size_t>(o.w)); break;
      case OpCode::NewLine: w.Fill('\n', static_cast<std::size_t>(o.repeat)); break;
      case OpCode::Colon:
        if (!w.Colon(o)) return w.Finish();
        break;
      case OpCode::Hold: w.held = true; break;
      case OpCode::PlusOn: w.plus = true; break;
      case OpCode::PlusOff: w.plus = false; break;
      case OpCode::Open: groups[depth++] = {op, o.repeat}; break;
      case OpCode::Close:
        if (--groups[depth - 1].left > 0) {
          op = groups[depth - 1].open;  // on to the first op of the group
        } else {
          --depth;
        }
        break;
      case OpCode::End:
        // With values left, the line ends and the walk resumes at the
        // reversion point, unless nothing from there on would take them.
        if (!l.revert_has_data || !w.vals.Left()) return w.Finish();
        w.LineEnd();
        op = ops + l.revert;
        continue;
      default:
        __builtin_unreachable();  // the parser gives every op one of the codes above
    }
    ++op;
  }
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
  u->open_line = false;
  if (!u->console && lines.size() >= kTextBuffer) {
    // Large pieces go to the file as they are, after what the unit holds.
    FlushText(*u, nullptr);
    std::string err;
    if (!WriteAllAt(u->fd, lines.data(), lines.size(), -1, err)) FailLine(FailureLine("write", unit, u->name, err));
    return;
  }
  u->out.Append(lines);
  AfterWrite(*u);
}

void StartWriteBack(int unit) {
  Unit* u = FindUnit(unit);
  if (u == nullptr || u->console || u->access == Access::Direct || !u->CanWrite()) return;
  FlushText(*u, nullptr);
  // Only a request: a system that does not take it writes the file back later.
  sync_file_range(u->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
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
