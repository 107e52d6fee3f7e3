// Parsing layout strings into op programs, and the cache that parses each
// layout text once per run.
#include "io/layout.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "io/edit.h"
#include "io/io.h"
#include "io/units.h"

namespace zq::io {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

Op Make(OpCode code, std::int32_t repeat = 1) {
  Op o;
  o.code = code;
  o.repeat = repeat;
  return o;
}

// The most characters of texts and X items gathered into one prefix or text;
// a longer run is written as it stands, so that a prefix stays short.
constexpr std::size_t kMaxGathered = 256;

class Parser {
 public:
  Parser(std::string_view text, Layout& out, std::string& error) : s_(text), out_(out), error_(error) {}

  bool Run() {
    if (!SkipBlanks() || s_[pos_] != '(') return Fault("a layout starts with '('");
    ++pos_;
    if (!List(0)) return false;
    // Anything after the parenthesis that closes the opening one is ignored.
    Flush();
    out_.ops.push_back(Make(OpCode::End));
    for (std::size_t k = static_cast<std::size_t>(out_.revert); k < out_.ops.size(); ++k) {
      if (IsData(out_.ops[k])) out_.revert_has_data = true;
    }
    return true;
  }

 private:
  // Moves past blanks; false at the end of the text.
  bool SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    return pos_ < s_.size();
  }
  char Peek() { return SkipBlanks() ? s_[pos_] : '\0'; }
  bool AtEnd() { return !SkipBlanks(); }

  bool Fault(std::string_view what) {
    error_.assign(what);
    error_ += " at column ";
    error_ += std::to_string(pos_ + 1);
    return false;
  }

  // A run of digits (blanks between them are ignored, as everywhere outside
  // quotes); -1 when there is none, kTooBig past any limit.
  static constexpr std::int64_t kTooBig = std::int64_t{1} << 40;
  std::int64_t Number() {
    if (!IsDigit(Peek())) return -1;
    std::int64_t v = 0;
    while (IsDigit(Peek())) {
      if (v < kTooBig) v = v * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    return v < kTooBig ? v : kTooBig;
  }

  // ---- the ops, as the items are read

  // A text (`rep` times) or `blanks` blanks: gathered while the run stays short.
  void Literal(std::string_view text, std::int32_t rep, std::int32_t blanks) {
    const std::size_t piece = blanks > 0 ? static_cast<std::size_t>(blanks) : text.size() * static_cast<std::size_t>(rep);
    if (gathered_.size() + piece <= kMaxGathered) {
      if (blanks > 0) {
        gathered_.append(piece, ' ');
      } else {
        for (std::int32_t r = 0; r < rep; ++r) gathered_ += text;
      }
      have_gathered_ = true;
      return;
    }
    Flush();
    Op o = Make(blanks > 0 ? OpCode::Blanks : OpCode::Text, blanks > 0 ? 1 : rep);
    o.w = blanks;
    PlaceText(o, text);
    Add(o);
  }

  // The gathered characters (even none, as an empty text leaves) become a Text op.
  void Flush() {
    if (!have_gathered_) return;
    Op o = Make(OpCode::Text);
    TakeGathered(o);
    Add(o);
  }

  void PlaceText(Op& o, std::string_view text) {
    o.arg = static_cast<std::uint32_t>(out_.texts.size());
    o.len = static_cast<std::uint32_t>(text.size());
    out_.texts += text;
  }
  void TakeGathered(Op& o) {
    PlaceText(o, gathered_);
    gathered_.clear();
    have_gathered_ = false;
  }

  // A data op takes the gathered characters as its prefix.
  void AddData(Op o) {
    TakeGathered(o);
    Choose(o);
    Add(o);
  }

  // The walk's form of a data op (layout.h).
  static void Choose(Op& o) {
    o.each = o.each && o.repeat > 1;
    o.code = OpCode::Data;
    if (o.edit == EditKind::Int && o.repeat == 1 && AlwaysQuickInt(o)) {
      o.code = OpCode::QuickInt;
    } else if (o.edit == EditKind::Chars && o.repeat == 1) {
      o.code = OpCode::OneChars;
    } else if (o.edit == EditKind::Chars && o.w == 1) {
      o.code = OpCode::CharsRun;
    }
    const std::uint32_t field = o.code == OpCode::QuickInt ? static_cast<std::uint32_t>(kQuickIntWidth) : static_cast<std::uint32_t>(o.w);
    o.room = o.len + field;
  }

  // Any other op: the gathered characters come first, as a text of their own,
  // or as the text a colon writes before it looks for a value.
  int AddOther(Op o) {
    if (o.code == OpCode::Colon && have_gathered_) {
      TakeGathered(o);
      o.each = true;
    } else {
      Flush();
    }
    return Add(o);
  }

  int Add(const Op& o) {
    out_.ops.push_back(o);
    if (IsData(o)) out_.has_data = true;
    return static_cast<int>(out_.ops.size()) - 1;
  }

  // The ')' of the group that opened at op `open`. A group that holds one data
  // op, and no text after it, is that op repeated: its prefix before every
  // repetition when it has one (and is not repeated itself).
  void CloseGroup(int open) {
    Flush();
    auto& ops = out_.ops;
    const auto at = static_cast<std::size_t>(open);
    if (ops.size() == at + 2 && IsData(ops[at + 1]) && (ops[at + 1].len == 0 || ops[at + 1].repeat == 1)) {
      Op d = ops[at + 1];
      d.each = d.len > 0;
      d.repeat *= ops[at].repeat;  // bounded by kMaxPasses
      Choose(d);
      ops.pop_back();
      ops[at] = d;
      return;
    }
    Op c = Make(OpCode::Close);
    c.arg = static_cast<std::uint32_t>(open);
    ops[at].arg = static_cast<std::uint32_t>(Add(c));
  }

  // The items of one parenthesised list, up to and including its ')'.
  bool List(int depth) {
    bool need_item = false;  // just after a comma
    bool first = true;
    for (;;) {
      if (AtEnd()) return Fault("the layout ends before its closing ')'");
      const char c = s_[pos_];
      if (c == ')') {
        if (need_item) return Fault("an item is missing after ','");
        ++pos_;
        return true;
      }
      if (c == ',') {
        if (need_item || first) return Fault("an item is missing before ','");
        need_item = true;
        ++pos_;
        continue;
      }
      if (!Item(depth)) return false;
      need_item = false;
      first = false;
    }
  }

  bool Item(int depth) {
    const std::size_t at = pos_;
    const std::int64_t count = Number();
    if (count == 0) return Fault("a repeat count must be at least 1");
    if (count > kMaxRepeat) return Fault("a repeat count is too large");
    const std::int32_t rep = count < 0 ? 1 : static_cast<std::int32_t>(count);
    if (AtEnd()) return Fault("the layout ends inside an item");
    const char c = Lower(s_[pos_]);
    const std::int64_t passes = passes_[depth] * rep;
    if (passes > kMaxPasses) return Fault("the repeat counts multiply beyond the limit");

    if (c == '(') {
      if (depth + 1 > kMaxDepth) return Fault("groups are nested too deeply");
      ++pos_;
      const int open = AddOther(Make(OpCode::Open, rep));
      if (depth == 0) out_.revert = open;
      passes_[depth + 1] = passes;
      if (!List(depth + 1)) return false;
      CloseGroup(open);
      return true;
    }
    if (c == '\'' || c == '"') return Quoted(c, rep);
    if (c == '/') {
      ++pos_;
      AddOther(Make(OpCode::NewLine, rep));
      return true;
    }
    if (c == 'x') {
      ++pos_;
      Literal({}, 1, rep);  // in "3x" the count is the number of blanks
      return true;
    }
    if (count >= 0 && (c == ':' || c == '\\' || c == 's')) {
      pos_ = at;
      return Fault("this item takes no repeat count");
    }
    if (c == ':' || c == '\\') {
      ++pos_;
      AddOther(Make(c == ':' ? OpCode::Colon : OpCode::Hold));
      return true;
    }
    if (c == 's') {
      ++pos_;
      const char n = Lower(Peek());
      if (n == 'p') {
        ++pos_;
        AddOther(Make(OpCode::PlusOn));
      } else {
        if (n == 's') ++pos_;
        AddOther(Make(OpCode::PlusOff));
      }
      return true;
    }
    if (c == 'i' || c == 'f' || c == 'a') {
      ++pos_;
      return Edit(c, rep);
    }
    return Fault(std::string("'") + s_[pos_] + "' is not a layout item");
  }

  bool Edit(char c, std::int32_t rep) {
    Op st = Make(OpCode::Data, rep);
    st.edit = c == 'i' ? EditKind::Int : c == 'f' ? EditKind::Real : EditKind::Chars;
    const std::int64_t w = Number();
    if (w > kMaxWidth) return Fault("a field width is beyond the limit of 1000");
    if (c == 'a') {
      if (w == 0) return Fault("an A field needs a width of at least 1");
      st.w = w < 0 ? 0 : static_cast<std::int32_t>(w);
      AddData(st);
      return true;
    }
    if (w < 0) return Fault("a field width is missing");
    st.w = static_cast<std::int32_t>(w);
    if (Peek() == '.') {
      ++pos_;
      const std::int64_t d = Number();
      if (d < 0) return Fault("digits are missing after '.'");
      if (d > kMaxWidth) return Fault("a digit count is beyond the limit of 1000");
      if (c == 'i' && w > 0 && d > w) return Fault("Iw.m needs m <= w");
      st.d = static_cast<std::int32_t>(d);
    } else if (c == 'f') {
      return Fault("an F field needs its digits after the point (Fw.d)");
    } else {
      st.d = 1;  // Iw: at least one digit
    }
    AddData(st);
    return true;
  }

  bool Quoted(char quote, std::int32_t rep) {
    ++pos_;
    std::string text;
    for (;;) {
      if (pos_ >= s_.size()) return Fault("a text has no closing quote");
      const char ch = s_[pos_++];
      if (ch == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          text += quote;  // a doubled quote stands for one
          ++pos_;
          continue;
        }
        break;
      }
      text += ch;
    }
    Literal(text, rep, 0);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  Layout& out_;
  std::string& error_;
  std::int64_t passes_[kMaxDepth + 1] = {1};
  std::string gathered_;        // texts and blanks read since the last op
  bool have_gathered_ = false;  // ... even an empty text
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct LayoutCache {
  std::unordered_map<std::string, std::unique_ptr<Layout>, TextHash, std::equal_to<>> map;
  // The last layout asked for: a repeated write with the same literal skips
  // the hash (its text is still compared, so a reused buffer cannot mislead).
  const Layout* last = nullptr;
};

LayoutCache& Cache() {
  static LayoutCache cache;
  return cache;
}

}  // namespace

bool ParseLayout(std::string_view text, Layout& out, std::string& error) {
  out = Layout{};
  out.source.assign(text);
  Parser p(text, out, error);
  if (!p.Run()) return false;
  out.texts.append(kTextPad, ' ');
  return true;
}

const Layout& GetLayout(std::string_view text) {
  LayoutCache& c = Cache();
  if (c.last != nullptr && c.last->source == text) return *c.last;
  auto found = c.map.find(text);
  if (found != c.map.end()) {
    c.last = found->second.get();
    return *c.last;
  }
  auto layout = std::make_unique<Layout>();
  std::string error;
  if (!ParseLayout(text, *layout, error)) {
    FailLine(DiagnosticPrefix() + ("malformed layout \"" + std::string(text) + "\": " + error));
  }
  const Layout* made = layout.get();
  c.map.emplace(std::string(text), std::move(layout));
  c.last = made;
  return *made;
}

}  // namespace zq::io
