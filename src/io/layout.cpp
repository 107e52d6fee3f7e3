// Parsing layout strings into step programs, and the cache that parses each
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

Step Make(StepKind kind, std::int32_t repeat = 1) {
  Step s{kind};
  s.repeat = repeat;
  return s;
}

class Parser {
 public:
  Parser(std::string_view text, Layout& out, std::string& error) : s_(text), out_(out), error_(error) {}

  bool Run() {
    if (!SkipBlanks() || s_[pos_] != '(') return Fault("a layout starts with '('");
    ++pos_;
    if (!List(0)) return false;
    // Anything after the parenthesis that closes the opening one is ignored.
    for (std::size_t k = static_cast<std::size_t>(out_.revert); k < out_.steps.size(); ++k) {
      if (IsData(out_.steps[k].kind)) out_.revert_has_data = true;
    }
    return true;
  }

 private:
  static bool IsData(StepKind k) { return k == StepKind::Int || k == StepKind::Real || k == StepKind::Chars; }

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

  int Add(Step st) {
    out_.steps.push_back(st);
    if (IsData(st.kind)) out_.has_data = true;
    return static_cast<int>(out_.steps.size()) - 1;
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
      const int open = Add(Make(StepKind::Open, rep));
      if (depth == 0) out_.revert = open;
      passes_[depth + 1] = passes;
      if (!List(depth + 1)) return false;
      const int close = Add(Make(StepKind::Close));
      out_.steps[static_cast<std::size_t>(open)].arg = close;
      out_.steps[static_cast<std::size_t>(close)].arg = open;
      return true;
    }
    if (c == '\'' || c == '"') return Quoted(c, rep);
    if (c == '/') {
      ++pos_;
      Add(Make(StepKind::NewLine, rep));
      return true;
    }
    if (c == 'x') {
      ++pos_;
      Step st = Make(StepKind::Blanks);
      st.w = rep;  // in "3x" the count is the number of blanks
      Add(st);
      return true;
    }
    if (count >= 0 && (c == ':' || c == '\\' || c == 's')) {
      pos_ = at;
      return Fault("this item takes no repeat count");
    }
    if (c == ':' || c == '\\') {
      ++pos_;
      Add(Make(c == ':' ? StepKind::Colon : StepKind::Hold));
      return true;
    }
    if (c == 's') {
      ++pos_;
      const char n = Lower(Peek());
      if (n == 'p') {
        ++pos_;
        Add(Make(StepKind::PlusOn));
      } else {
        if (n == 's') ++pos_;
        Add(Make(StepKind::PlusOff));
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
    Step st = Make(c == 'i' ? StepKind::Int : c == 'f' ? StepKind::Real : StepKind::Chars, rep);
    const std::int64_t w = Number();
    if (w > kMaxWidth) return Fault("a field width is beyond the limit of 1000");
    if (c == 'a') {
      if (w == 0) return Fault("an A field needs a width of at least 1");
      st.w = w < 0 ? 0 : static_cast<std::int32_t>(w);
      Add(st);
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
    Add(st);
    return true;
  }

  bool Quoted(char quote, std::int32_t rep) {
    ++pos_;
    Step st = Make(StepKind::Text, rep);
    st.arg = static_cast<std::int32_t>(out_.texts.size());
    for (;;) {
      if (pos_ >= s_.size()) return Fault("a text has no closing quote");
      const char ch = s_[pos_++];
      if (ch == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          out_.texts += quote;  // a doubled quote stands for one
          ++pos_;
          continue;
        }
        break;
      }
      out_.texts += ch;
    }
    st.len = static_cast<std::int32_t>(out_.texts.size()) - st.arg;
    Add(st);
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  Layout& out_;
  std::string& error_;
  std::int64_t passes_[kMaxDepth + 1] = {1};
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

namespace {

bool IsDataStep(StepKind k) { return k == StepKind::Int || k == StepKind::Real || k == StepKind::Chars; }

// Runs of text and blanks become one text, and a text right before a data item
// rides along with it as its prefix: "22(1x,a1)" is then one step per
// character instead of two. The walk writes a prefix before it looks for a
// value, so the output is the same; only the number of steps changes.
void FoldLiterals(Layout& l) {
  constexpr std::size_t kMaxFold = 256;
  std::vector<Step> steps;
  std::string texts;
  std::string pending;
  bool have_pending = false;
  int revert = 0;
  auto flush = [&] {
    if (!have_pending) return;
    Step t = Make(StepKind::Text);
    t.arg = static_cast<std::int32_t>(texts.size());
    t.len = static_cast<std::int32_t>(pending.size());
    texts += pending;
    steps.push_back(t);
    pending.clear();
    have_pending = false;
  };
  for (std::size_t k = 0; k < l.steps.size(); ++k) {
    Step s = l.steps[k];
    if (s.kind == StepKind::Text || s.kind == StepKind::Blanks) {
      const std::size_t piece = s.kind == StepKind::Blanks ? static_cast<std::size_t>(s.w)
                                                           : static_cast<std::size_t>(s.len) * static_cast<std::size_t>(s.repeat);
      if (pending.size() + piece <= kMaxFold) {
        if (s.kind == StepKind::Blanks) {
          pending.append(piece, ' ');
        } else {
          for (std::int32_t r = 0; r < s.repeat; ++r) pending.append(l.texts, static_cast<std::size_t>(s.arg), static_cast<std::size_t>(s.len));
        }
        have_pending = true;
        continue;
      }
      flush();
      if (s.kind == StepKind::Text) {
        const std::int32_t at = static_cast<std::int32_t>(texts.size());
        texts.append(l.texts, static_cast<std::size_t>(s.arg), static_cast<std::size_t>(s.len));
        s.arg = at;
      }
      steps.push_back(s);
      continue;
    }
    if (IsDataStep(s.kind)) {
      s.arg = static_cast<std::int32_t>(texts.size());
      s.len = static_cast<std::int32_t>(pending.size());
      texts += pending;
      pending.clear();
      have_pending = false;
      steps.push_back(s);
      continue;
    }
    flush();
    if (static_cast<int>(k) == l.revert && s.kind == StepKind::Open) revert = static_cast<int>(steps.size());
    steps.push_back(s);
  }
  flush();
  // A group of one data item is that item repeated (the group's count times).
  std::vector<Step> merged;
  merged.reserve(steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& s = steps[k];
    if (s.kind == StepKind::Open && k + 2 < steps.size() && IsDataStep(steps[k + 1].kind) &&
        steps[k + 2].kind == StepKind::Close) {
      Step d = steps[k + 1];
      if (d.len == 0 || d.repeat == 1) {
        d.each = d.len > 0;
        d.repeat *= s.repeat;  // bounded by kMaxPasses
        if (static_cast<int>(k) == revert) revert = static_cast<int>(merged.size());
        merged.push_back(d);
        k += 2;
        continue;
      }
    }
    if (static_cast<int>(k) == revert) revert = static_cast<int>(merged.size());
    merged.push_back(s);
  }
  steps = std::move(merged);
  // Groups point at their partners again.
  int open[kMaxDepth + 1];
  int depth = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k].kind == StepKind::Open) {
      open[depth++] = static_cast<int>(k);
    } else if (steps[k].kind == StepKind::Close) {
      const int o = open[--depth];
      steps[k].arg = o;
      steps[static_cast<std::size_t>(o)].arg = static_cast<std::int32_t>(k);
    }
  }
  l.steps = std::move(steps);
  l.texts = std::move(texts);
  l.revert = revert;
}

// Chooses each step's op (layout.h). Runs after the texts are final.
void CompileOps(Layout& l) {
  std::vector<Op> ops;
  std::vector<int> at(l.steps.size() + 1);  // step index -> op index
  ops.reserve(l.steps.size() + 1);
  for (std::size_t k = 0; k < l.steps.size(); ++k) {
    const Step& s = l.steps[k];
    at[k] = static_cast<int>(ops.size());
    Op o{OpCode::Data};
    o.kind = s.kind;
    o.each = s.each && s.repeat > 1;
    o.repeat = s.repeat;
    o.w = s.w;
    o.d = s.d;
    o.arg = static_cast<std::uint32_t>(s.arg);
    o.len = static_cast<std::uint32_t>(s.len);
    switch (s.kind) {
      case StepKind::Int:
        if (s.repeat == 1 && s.w >= 1 && s.w <= kQuickIntWidth && s.d >= 1 && s.d <= kQuickIntDigits) {
          o.code = OpCode::QuickInt;
        }
        break;
      case StepKind::Chars:
        if (s.repeat == 1) {
          o.code = OpCode::OneChars;
        } else if (s.w == 1) {
          o.code = OpCode::CharsRun;
        }
        break;
      case StepKind::Real: break;
      case StepKind::Text:
        // A text right before a colon is written by the colon.
        if (s.repeat == 1 && k + 1 < l.steps.size() && l.steps[k + 1].kind == StepKind::Colon) {
          o.code = OpCode::Colon;
          o.each = true;  // marks the text that rides along
          ops.push_back(o);
          at[++k] = static_cast<int>(ops.size()) - 1;
          continue;
        }
        o.code = OpCode::Text;
        break;
      case StepKind::Blanks: o.code = OpCode::Blanks; break;
      case StepKind::NewLine: o.code = OpCode::NewLine; break;
      case StepKind::Colon:
        o.code = OpCode::Colon;
        o.len = 0;
        o.arg = 0;
        break;
      case StepKind::Hold: o.code = OpCode::Hold; break;
      case StepKind::PlusOn: o.code = OpCode::PlusOn; break;
      case StepKind::PlusOff: o.code = OpCode::PlusOff; break;
      case StepKind::Open: o.code = OpCode::Open; break;
      case StepKind::Close: o.code = OpCode::Close; break;
    }
    const std::uint32_t field = o.code == OpCode::QuickInt ? static_cast<std::uint32_t>(kQuickIntWidth) : static_cast<std::uint32_t>(s.w);
    o.room = o.len + field;
    ops.push_back(o);
  }
  at[l.steps.size()] = static_cast<int>(ops.size());
  ops.push_back(Op{OpCode::End});
  for (Op& o : ops) {
    if (o.code == OpCode::Open || o.code == OpCode::Close) o.arg = static_cast<std::uint32_t>(at[o.arg]);
  }
  l.op_revert = at[static_cast<std::size_t>(l.revert)];
  l.ops = std::move(ops);
}

}  // namespace

bool ParseLayout(std::string_view text, Layout& out, std::string& error) {
  out = Layout{};
  out.source.assign(text);
  Parser p(text, out, error);
  if (!p.Run()) return false;
  FoldLiterals(out);
  out.texts.append(kTextPad, ' ');
  CompileOps(out);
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
    FailLine("zq-rc: malformed layout \"" + std::string(text) + "\": " + error);
  }
  const Layout* made = layout.get();
  c.map.emplace(std::string(text), std::move(layout));
  c.last = made;
  return *made;
}

}  // namespace zq::io
