// Namelist input: ReadNamelist.
//
//   text before the group ...          passed over, line by line
//   &NnNml                             '&' or '$' and the group name, any case
//     UtIn = 12,  Ein%V = 8*1          name = values, values as in list input
//     Ein%V(9:10) = 5 6  ! comment     one subscript: from there on; a range
//     Ein%cTitle = 'it''s'             texts in quotes, a doubled quote is one
//   /                                  or "&end" / "$end"
//
// Each value is stored as soon as it is read, so a fault leaves the
// assignments before it in place: the configuration reader reports the fault
// and goes on with what the file gave up to there.
#include <algorithm>
#include <cstring>
#include <string>

#include "io/io.h"
#include "io/tokenizer.h"

namespace zq::io {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

const NmlItem* FindItem(std::span<const NmlItem> items, std::string_view name) {
  for (const NmlItem& item : items) {
    if (SameName(item.name, name)) return &item;
  }
  return nullptr;
}

int ItemBytes(NmlItem::Kind kind) {
  switch (kind) {
    case NmlItem::Kind::Int8: return 1;
    case NmlItem::Kind::Int16: return 2;
    case NmlItem::Kind::Int32: return 4;
    default: return 8;
  }
}

// One reading of a group: the tokenizer plus what a message needs.
class GroupReader {
 public:
  GroupReader(LineSource& src, std::string_view group, std::span<const NmlItem> items, IoStatus& st)
      : tok_(src, Tokenizer::Mode::Namelist, line_, quoted_), group_(group), items_(items), st_(st) {}

  bool Read() {
    if (!FindGroupStart()) return false;
    for (;;) {
      if (!tok_.SkipToToken(true)) return EndOfInput();
      MarkCursor();
      const char c = tok_.Peek();
      if (c == '/') return Done();
      if (c == '&' || c == '$') {
        if (tok_.AtGroupEnd()) return Done();
        return Refuse(Shown() + " where a name is expected");
      }
      if (!Tokenizer::IsLetter(c)) return Refuse(Shown() + " where a name is expected");
      bool group_ended = false;
      if (!Assignment(group_ended)) return false;
      if (group_ended) return Done();
    }
  }

 private:
  // Lines that do not start with the group start are passed over.
  bool FindGroupStart() {
    for (;;) {
      if (!tok_.NextLine()) {
        st_ = tok_.status();
        if (st_.eof) st_.message = "no group &" + std::string(group_) + " before the end of the input";
        st_.reason = st_.message;
        return false;
      }
      tok_.SkipBlanksInLine();
      if (tok_.AtKeyword(group_)) {
        tok_.Advance(1 + group_.size());
        return true;
      }
    }
  }

  // name [subscript] = values; `group_ended` when the values end with the group.
  bool Assignment(bool& group_ended) {
    const std::string_view name = tok_.TakeName();
    const NmlItem* item = FindItem(items_, name);
    if (item == nullptr) return Refuse(ShowText(name) + " is not in the group");
    std::int64_t first = item->lo;
    std::int64_t last = item->hi;
    tok_.SkipBlanksInLine();
    MarkCursor();
    if (tok_.Peek() == '(') {
      if (item->scalar) return Refuse(std::string(item->name) + " takes no subscript");
      if (!Subscript(*item, first, last)) return false;
      tok_.SkipBlanksInLine();
      MarkCursor();
    } else if (item->scalar) {
      last = first;
    }
    if (tok_.Peek() != '=') return Refuse("'=' expected after " + std::string(item->name));
    tok_.Advance();
    return Values(*item, first, last, group_ended);
  }

  // "(i)": from element i to the end; "(i:j)": i to j; either bound of a range
  // may be left out and means the array's own.
  bool Subscript(const NmlItem& item, std::int64_t& first, std::int64_t& last) {
    tok_.Advance();  // '('
    std::int64_t a = item.lo;
    std::int64_t b = item.hi;
    bool has_a = false;
    bool has_b = false;  // a range's end left out means the array's end
    if (!Bound(a, has_a)) return false;
    const bool range = tok_.Peek() == ':';
    if (range) {
      tok_.Advance();
      if (!Bound(b, has_b)) return false;
    }
    if (tok_.Peek() != ')' || (!range && !has_a)) {
      return Refuse("malformed subscript of " + std::string(item.name));
    }
    tok_.Advance();
    const auto inside = [&](std::int64_t i) { return i >= item.lo && i <= item.hi; };
    if (!inside(a) || !inside(b)) {
      return Refuse("subscript of " + std::string(item.name) + " outside " + std::to_string(item.lo) +
                    ".." + std::to_string(item.hi));
    }
    if (range && b < a) return Refuse("empty range " + std::to_string(a) + ":" + std::to_string(b) +
                                      " of " + std::string(item.name));
    first = a;
    last = range ? b : item.hi;
    return true;
  }

  // An optional signed bound; a very long one saturates, so it is simply out of bounds.
  bool Bound(std::int64_t& v, bool& present) {
    tok_.SkipBlanksInLine();
    const bool signed_bound = tok_.Peek() == '+' || tok_.Peek() == '-';
    const bool negative = tok_.Peek() == '-';
    if (signed_bound) tok_.Advance();
    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    while (!tok_.AtLineEnd() && Tokenizer::IsDigit(tok_.Peek())) {
      if (magnitude < (std::int64_t{1} << 40)) magnitude = magnitude * 10 + (tok_.Peek() - '0');
      tok_.Advance();
      ++digits;
    }
    if (digits == 0 && signed_bound) return Refuse("a sign without digits in a subscript");
    if (digits == 0) {
      present = false;
      tok_.SkipBlanksInLine();
      return true;
    }
    present = true;
    v = negative ? -magnitude : magnitude;
    tok_.SkipBlanksInLine();
    return true;
  }

  // Values for elements first..last, each stored as it is read.
  bool Values(const NmlItem& item, std::int64_t first, std::int64_t last, bool& group_ended) {
    tok_.BeginValues();
    std::int64_t k = first;
    for (;;) {
      const Token v = tok_.NextValue();
      mark_line_ = tok_.token_line();
      mark_column_ = tok_.token_column();
      switch (v.step) {
        case Step::Name:
          return true;
        case Step::Slash:
        case Step::GroupEnd:
          group_ended = true;
          return true;
        case Step::End:
          return EndOfInput();
        case Step::Fault:
          return Refuse(tok_.status().message);
        case Step::Null:
          // Null values change nothing, so a few too many are harmless.
          k = v.repeat > last - k + 1 ? last + 1 : k + v.repeat;
          break;
        case Step::Value:
          // The loop ends at the last element whatever the repeat count says.
          for (std::int64_t r = 0; r < v.repeat; ++r, ++k) {
            if (k > last) return Refuse("more values than " + std::string(item.name) + " has elements");
            if (!Store(item, k, v)) return false;
          }
          break;
      }
    }
  }

  bool Store(const NmlItem& item, std::int64_t k, const Token& v) {
    const auto at = static_cast<std::size_t>(k - item.lo);
    const auto name = [&] { return ElementName(item, k); };  // for a message only
    if (item.kind == NmlItem::Kind::Text) {
      if (!v.quoted) return Refuse(name() + " takes a text in quotes, not " + ShowText(v.text));
      char* dst = static_cast<char*>(item.base) + at * item.text_len;
      const std::size_t n = std::min(item.text_len, v.text.size());
      if (n > 0) std::memcpy(dst, v.text.data(), n);
      if (item.text_len > n) std::memset(dst + n, ' ', item.text_len - n);
      return true;
    }
    if (v.quoted) return Refuse(name() + " takes an integer, not the text " + ShowText(v.text));
    const int bytes = ItemBytes(item.kind);
    std::int64_t i = 0;
    switch (ParseInteger(v.text, IntMin(bytes), IntMax(bytes), i)) {
      case NumberFit::Ok: break;
      case NumberFit::NotANumber: return Refuse(ShowText(v.text) + " is not an integer, for " + name());
      case NumberFit::OutOfRange:
        return Refuse(ShowText(v.text) + " does not fit " + name() + ", a " + std::to_string(bytes) +
                      "-byte integer");
    }
    switch (item.kind) {
      case NmlItem::Kind::Int8: static_cast<std::int8_t*>(item.base)[at] = static_cast<std::int8_t>(i); break;
      case NmlItem::Kind::Int16: static_cast<std::int16_t*>(item.base)[at] = static_cast<std::int16_t>(i); break;
      case NmlItem::Kind::Int32: static_cast<std::int32_t*>(item.base)[at] = static_cast<std::int32_t>(i); break;
      default: static_cast<std::int64_t*>(item.base)[at] = i; break;
    }
    return true;
  }

  static std::string ElementName(const NmlItem& item, std::int64_t k) {
    std::string name(item.name);
    if (!item.scalar) {
      name += '(';
      name += std::to_string(k);
      name += ')';
    }
    return name;
  }

  std::string Shown() const {
    std::string rest;
    for (std::size_t i = 0; i < 40 && tok_.PeekAt(i) != '\0'; ++i) rest += tok_.PeekAt(i);
    return ShowText(rest);
  }

  bool Done() {
    st_ = IoStatus{};
    return true;
  }

  bool EndOfInput() {
    st_ = tok_.status();
    if (st_.eof) {
      const std::string where = st_.message == "end of the input" ? "" : " (" + st_.message + ")";
      st_.message = "end of the input before the end of group &" + std::string(group_) + where;
      st_.line = tok_.line_number();  // the last line: the group is still open there
    }
    st_.reason = st_.message;
    return false;
  }

  // The place a fault is reported at: the entry (name, subscript or value)
  // the reader was taking.
  void MarkCursor() {
    mark_line_ = tok_.line_number();
    mark_column_ = tok_.column();
  }

  bool Refuse(std::string what) {
    st_.failed = true;
    st_.eof = false;
    st_.line = mark_line_ > 0 ? mark_line_ : tok_.line_number();
    st_.column = mark_line_ > 0 ? mark_column_ : 0;
    st_.message = "group &" + std::string(group_) + ", line " + std::to_string(st_.line) + ": " + what;
    st_.reason = std::move(what);
    return false;
  }

  std::string line_;
  std::string quoted_;
  std::int64_t mark_line_ = 0;
  std::int64_t mark_column_ = 0;
  Tokenizer tok_;
  std::string_view group_;
  std::span<const NmlItem> items_;
  IoStatus& st_;
};

}  // namespace

bool ReadNamelistFrom(LineSource& src, std::string_view group, std::span<const NmlItem> items,
                      IoStatus& st) {
  GroupReader reader(src, group, items, st);
  return reader.Read();
}

bool ReadNamelist(int unit, std::string_view group, std::span<const NmlItem> items, IoStatus* st) {
  IoStatus local;
  IoStatus& result = st != nullptr ? *st : local;
  UnitLines src(unit);
  if (ReadNamelistFrom(src, group, items, result)) return true;
  if (st == nullptr) Fail("namelist read", unit, result.message);
  return false;
}

}  // namespace zq::io
