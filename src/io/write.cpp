// Formatted output: the walk of a layout's steps against a list of items.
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

// Walks the items, expanding the sequence kinds one element at a time. It is
// kept on the next element at all times (empty sequences passed over), so
// that "values left" is one comparison.
class Cursor {
 public:
  explicit Cursor(std::span<const Item> items) : it_(items.data()), end_(items.data() + items.size()) { Settle(); }

  bool Left() const { return it_ != end_; }

  // The next value into one field; Left() has been checked. An item of the
  // wrong kind for its edit shows as asterisks: a text for I or F, a number
  // for A, a real for I (it is not cut to an integer unasked).
  void Int(TextBuf& out, const Step& s, bool plus) {
    const Item& it = *it_;
    switch (it.kind) {
      case Item::Kind::Int: EditInt(out, it.i, s.w, s.d, plus); return Next();
      case Item::Kind::Int32s: EditInt(out, static_cast<const std::int32_t*>(it.q)[sub_], s.w, s.d, plus); return NextInRun();
      case Item::Kind::Int8s: EditInt(out, static_cast<const std::int8_t*>(it.q)[sub_], s.w, s.d, plus); return NextInRun();
      default: EditStars(out, s.w); return Step();
    }
  }
  void Real(TextBuf& out, const Step& s, bool plus) {
    const Item& it = *it_;
    switch (it.kind) {
      case Item::Kind::Real: EditReal(out, it.d, s.w, s.d, plus); return Next();
      case Item::Kind::Int: EditReal(out, static_cast<double>(it.i), s.w, s.d, plus); return Next();
      case Item::Kind::Int32s: EditReal(out, static_cast<const std::int32_t*>(it.q)[sub_], s.w, s.d, plus); return NextInRun();
      case Item::Kind::Int8s: EditReal(out, static_cast<const std::int8_t*>(it.q)[sub_], s.w, s.d, plus); return NextInRun();
      default: EditStars(out, s.w); return Step();
    }
  }
  void Chars(TextBuf& out, const Step& s) {
    const Item& it = *it_;
    switch (it.kind) {
      case Item::Kind::Chars:
        if (s.w == 1) {
          out.Put(it.p[sub_]);
        } else {
          EditText(out, it.p + sub_, 1, s.w);
        }
        return NextInRun();
      case Item::Kind::Text: EditText(out, it.p, it.n, s.w); return Next();
      default: EditStars(out, s.w); return Step();
    }
  }

 private:
  static bool IsRun(Item::Kind k) {
    return k == Item::Kind::Chars || k == Item::Kind::Int32s || k == Item::Kind::Int8s;
  }
  void Settle() {
    while (it_ != end_ && IsRun(it_->kind) && sub_ >= it_->n) {
      ++it_;
      sub_ = 0;
    }
  }
  void Next() {
    ++it_;
    Settle();
  }
  void NextInRun() {
    if (++sub_ >= it_->n) {
      sub_ = 0;
      Next();
    }
  }
  void Step() {
    if (IsRun(it_->kind)) {
      NextInRun();
    } else {
      Next();
    }
  }

  const Item* it_;
  const Item* end_;
  std::size_t sub_ = 0;
};

// One write into `out`; true when it ended at a backslash (the line stays open).
bool Walk(const Layout& l, std::span<const Item> items, TextBuf& out) {
  struct Pass {
    int open;
    std::int32_t left;
  };
  Pass stack[kMaxDepth + 1];
  int depth = 0;
  bool plus = false;
  bool held = false;
  Cursor values(items);
  const Step* steps = l.steps.data();
  const int n = static_cast<int>(l.steps.size());
  int pc = 0;
  for (;;) {
    if (pc == n) {
      if (!l.revert_has_data || !values.Left()) break;
      out.Put('\n');
      held = false;
      pc = l.revert;
      continue;
    }
    const Step& s = steps[pc];
    switch (s.kind) {
      case StepKind::Int:
      case StepKind::Real:
      case StepKind::Chars: {
        // A prefix (the text or X before the item) is written before the item
        // looks for its value; with `each`, before every repetition.
        const char* pre = l.texts.data() + s.arg;
        const std::size_t pre_len = static_cast<std::size_t>(s.len);
        if (!s.each) out.Append(pre, pre_len);
        if (pre_len > 0) held = false;
        for (std::int32_t r = 0; r < s.repeat; ++r) {
          if (s.each) out.Append(pre, pre_len);
          if (!values.Left()) goto done;
          if (s.kind == StepKind::Int) {
            values.Int(out, s, plus);
          } else if (s.kind == StepKind::Chars) {
            values.Chars(out, s);
          } else {
            values.Real(out, s, plus);
          }
        }
        held = false;
        break;
      }
      case StepKind::Text:
        for (std::int32_t r = 0; r < s.repeat; ++r) out.Append(l.texts.data() + s.arg, static_cast<std::size_t>(s.len));
        held = false;
        break;
      case StepKind::Blanks:
        out.Fill(' ', static_cast<std::size_t>(s.w));
        held = false;
        break;
      case StepKind::NewLine:
        out.Fill('\n', static_cast<std::size_t>(s.repeat));
        held = false;
        break;
      case StepKind::Colon:
        if (!values.Left()) goto done;
        held = false;
        break;
      case StepKind::Hold: held = true; break;
      case StepKind::PlusOn: plus = true; break;
      case StepKind::PlusOff: plus = false; break;
      case StepKind::Open:
        stack[depth++] = {pc, s.repeat};
        break;
      case StepKind::Close:
        if (--stack[depth - 1].left > 0) {
          pc = stack[depth - 1].open;  // back to the first step of the group
        } else {
          --depth;
        }
        break;
    }
    ++pc;
  }
done:
  if (!held) out.Put('\n');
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
