// The shared tokenizer of list-directed and namelist input (tokenizer.h).
#include "io/tokenizer.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace zq::io {

// ---------------------------------------------------------------- line sources
bool UnitLines::Next(std::string& line, IoStatus& st) { return ReadLine(unit_, line, &st); }

// A '\n' at the very end opens no further line: "a\r\nb\n" gives "a", "b", then the end of the
// input. `line` is left as it was when the end is reported.
bool StringLines::Next(std::string& line, IoStatus& st) {
  if (pos_ >= text_.size()) {
    st.failed = true;
    st.eof = true;
    st.message = "end of the input";
    return false;
  }
  std::size_t end = text_.find('\n', pos_);
  const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
  if (end == std::string_view::npos) end = text_.size();
  std::size_t len = end - pos_;
  // The '\r' goes only when a '\n' really follows it; on an unterminated last line it stays, and
  // the tokenizer skips it as a blank.
  if (len > 0 && text_[pos_ + len - 1] == '\r' && end < text_.size()) --len;
  line.assign(text_.data() + pos_, len);
  pos_ = next;
  return true;
}

// ---------------------------------------------------------------- tokenizer
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A repeat count or subscript written with many digits is only ever compared
// with small bounds, so it saturates instead of wrapping.
constexpr std::int64_t kSaturated = std::int64_t{1} << 62;

std::int64_t SaturatingDigits(std::string_view digits) {
  std::int64_t v = 0;
  for (char c : digits) {
    const int d = c - '0';
    // Tested before multiplying, so v * 10 + d can reach the cap but never pass it or overflow.
    if (v > (kSaturated - d) / 10) return kSaturated;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// Overwrites the line buffer, so an unquoted token's text must be used before this call. On a
// failure the line is emptied and the cursor reset, which makes AtLineEnd true and keeps later
// cursor tests inside bounds.
bool Tokenizer::NextLine() {
  IoStatus st;
  if (!src_.Next(line_, st)) {
    have_line_ = false;
    line_.clear();
    pos_ = 0;
    status_.failed = true;
    status_.eof = st.eof;
    status_.message = st.eof ? std::string("end of the input") : std::move(st.message);
    return false;
  }
  pos_ = 0;
  have_line_ = true;
  ++line_number_;
  return true;
}

void Tokenizer::SkipBlanksInLine() {
  while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
}

bool Tokenizer::SkipToToken(bool commas) {
  for (;;) {
    if (!have_line_ && !NextLine()) return false;
    while (pos_ < line_.size()) {
      const char c = line_[pos_];
      if (IsBlank(c) || (commas && c == ',')) {
        ++pos_;
      } else if (mode_ == Mode::Namelist && c == '!') {
        pos_ = line_.size();  // a comment runs to the end of its line
      } else {
        return true;
      }
    }
    have_line_ = false;  // a line end separates like a blank
  }
}

std::string_view Tokenizer::TakeName() {
  const std::size_t start = pos_;
  while (pos_ < line_.size() && IsNameChar(line_[pos_])) ++pos_;
  return std::string_view(line_).substr(start, pos_ - start);
}

// Looks ahead without moving the cursor. In "T X=1" the T is a value, because X follows its
// blanks, while "T =" is a name. An '=' on the next line is not seen.
bool Tokenizer::AtName() const {
  std::size_t k = pos_;
  if (k >= line_.size() || !IsLetter(line_[k])) return false;
  while (k < line_.size() && IsNameChar(line_[k])) ++k;
  while (k < line_.size() && IsBlank(line_[k])) ++k;
  return k < line_.size() && (line_[k] == '=' || line_[k] == '(');
}

bool Tokenizer::AtKeyword(std::string_view word) const {
  if (pos_ >= line_.size() || (line_[pos_] != '&' && line_[pos_] != '$')) return false;
  if (line_.size() - pos_ - 1 < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(line_[pos_ + 1 + i]) != Upper(word[i])) return false;
  }
  // The character after the word must be a separator, so "&endx" does not pass for "&end".
  const std::size_t after = pos_ + 1 + word.size();
  return after >= line_.size() || EndsUnquoted(line_[after]);
}

Token Tokenizer::Fail(std::string message) {
  status_.failed = true;
  status_.eof = false;
  status_.message = std::move(message);
  return Token{Step::Fault, 1, false, {}};
}

// comma_seen_ means that no value stands before the next comma. After BeginValues, ",5" gives a
// null and then 5; "1,,2" gives 1, a null and 2. The flag stays set after a null, so each further
// comma gives one more. In "1,/" the comma merely separates, and the slash follows without a null.
Token Tokenizer::NextValue() {
  for (;;) {
    if (!SkipToToken(false)) return Token{status_.eof ? Step::End : Step::Fault, 1, false, {}};
    token_line_ = line_number_;
    token_column_ = column();
    const char c = line_[pos_];
    if (c == ',') {
      ++pos_;
      // A comma right after another separator comma (or at the start of the
      // list) has nothing before it: a null value.
      if (comma_seen_) return Token{Step::Null, 1, false, {}};
      comma_seen_ = true;
      continue;
    }
    if (c == '/') {
      ++pos_;
      return Token{Step::Slash, 1, false, {}};
    }
    if (mode_ == Mode::Namelist) {
      if (c == '&' || c == '$') {
        if (AtGroupEnd()) {
          // The '&' or '$' and the three letters of "end".
          pos_ += 4;
          return Token{Step::GroupEnd, 1, false, {}};
        }
        return Fail(ShowText(std::string_view(line_).substr(pos_)) + " where a value is expected");
      }
      // The cursor stays on the name, so the caller has to consume it before asking for another
      // value, or it gets the same step again.
      if (AtName()) return Token{Step::Name, 1, false, {}};
    }
    // Cleared for "r*" too: in "2*,5" the comma closes the two nulls and adds no third.
    comma_seen_ = false;
    return ScanValue();
  }
}

Token Tokenizer::ScanValue() {
  std::int64_t repeat = 1;
  // A separate index looks for the '*', so that in plain "12" the digits are still there to be
  // taken as the value, while "3*7" gives repeat 3 and text "7".
  std::size_t k = pos_;
  while (k < line_.size() && IsDigit(line_[k])) ++k;
  if (k > pos_ && k < line_.size() && line_[k] == '*') {
    repeat = SaturatingDigits(std::string_view(line_).substr(pos_, k - pos_));
    if (repeat == 0) return Fail("a repeat count of zero");
    pos_ = k + 1;
    // The line-end test comes first because it guards this read of line_[pos_] and the one below.
    if (AtLineEnd() || EndsUnquoted(line_[pos_])) return Token{Step::Null, repeat, false, {}};
  }
  const char c = line_[pos_];
  if (c == '\'' || c == '"') {
    ++pos_;
    if (!ScanQuoted(c)) return Token{status_.eof ? Step::End : Step::Fault, 1, false, {}};
    // The value ends at its closing quote even when no separator follows:
    // "'pocket.nml'rest" in ZQ3.ini still names pocket.nml, the rest of the
    // line being passed over.
    return Token{Step::Value, repeat, true, quoted_};
  }
  const std::size_t start = pos_;
  while (pos_ < line_.size() && !EndsUnquoted(line_[pos_])) ++pos_;
  return Token{Step::Value, repeat, false, std::string_view(line_).substr(start, pos_ - start)};
}

// The text is gathered in quoted_ rather than viewed in the line, since it may span lines and
// doubled quotes shrink: 'it''s' becomes it's.
bool Tokenizer::ScanQuoted(char quote) {
  quoted_.clear();
  for (;;) {
    while (pos_ < line_.size()) {
      const char ch = line_[pos_++];
      if (ch == quote) {
        // Only a quote on the same line can double this one; a quote that ends the line closes the
        // text.
        if (pos_ < line_.size() && line_[pos_] == quote) {
          ++pos_;  // a doubled quote stands for one
        } else {
          return true;
        }
      }
      // Characters past the limit are dropped but still scanned, so the cursor ends up behind the
      // closing quote.
      if (quoted_.size() < kMaxQuotedText) quoted_.push_back(ch);
    }
    // The text goes on on the next line; the line end is no part of it.
    if (!NextLine()) {
      if (status_.eof) status_.message = "end of the input inside a quoted text";
      return false;
    }
  }
}

// ---------------------------------------------------------------- numbers
NumberFit ParseInteger(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return NumberFit::NotANumber;
  std::uint64_t magnitude = 0;
  bool too_big = false;
  for (; i < s.size(); ++i) {
    if (!Tokenizer::IsDigit(s[i])) return NumberFit::NotANumber;
    const auto d = static_cast<std::uint64_t>(s[i] - '0');
    // The scan goes on after an overflow, so that a stray letter further along still makes the
    // text NotANumber rather than OutOfRange. `out` is written only on Ok.
    if (magnitude > (UINT64_MAX - d) / 10) too_big = true;
    if (!too_big) magnitude = magnitude * 10 + d;
  }
  constexpr auto kMaxMagnitude = static_cast<std::uint64_t>(INT64_MAX);
  // The negative side reaches one further, to -9223372036854775808; negating in unsigned
  // arithmetic below gives that value without a signed overflow.
  if (too_big || magnitude > kMaxMagnitude + (negative ? 1 : 0)) return NumberFit::OutOfRange;
  const std::int64_t v = negative ? static_cast<std::int64_t>(0 - magnitude)
                                  : static_cast<std::int64_t>(magnitude);
  if (v < lo || v > hi) return NumberFit::OutOfRange;
  out = v;
  return NumberFit::Ok;
}

NumberFit ParseReal(std::string_view s, double& out) {
  // Check the form first: from_chars would also take "inf", "nan" and hex.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && Tokenizer::IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && Tokenizer::IsDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "3." and ".5" pass and a lone "."
  // does not.
  if (digits == 0) return NumberFit::NotANumber;
  std::size_t exponent_at = std::string_view::npos;
  if (i < s.size()) {
    const char e = Upper(s[i]);
    if (e != 'E' && e != 'D') return NumberFit::NotANumber;
    exponent_at = i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An exponent letter needs digits behind it: "1e" and "1e+" are refused.
    if (i == s.size()) return NumberFit::NotANumber;
    while (i < s.size() && Tokenizer::IsDigit(s[i])) ++i;
    if (i != s.size()) return NumberFit::NotANumber;
  }
  // from_chars wants no '+' and knows only 'e'.
  std::string text(s.substr(s[0] == '+' ? 1 : 0));
  // Dropping a leading '+' moves the exponent letter one place left: in "+2.5D+2" it goes from
  // index 4 to 3, and from_chars reads "2.5e+2", which is 250.
  if (exponent_at != std::string_view::npos) text[exponent_at - (s[0] == '+' ? 1 : 0)] = 'e';
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) return NumberFit::OutOfRange;
  if (ec != std::errc() || end != text.data() + text.size()) return NumberFit::NotANumber;
  out = v;
  return NumberFit::Ok;
}

std::string ShowText(std::string_view s) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size() && i < kShown; ++i) {
    // Unsigned, so that bytes above 127 do not turn negative; the cut counts bytes, and a
    // multi-byte character shows as several '?'.
    const auto u = static_cast<unsigned char>(s[i]);
    out += (u >= 32 && u < 127) ? s[i] : '?';
  }
  if (s.size() > kShown) out += "...";
  out += '"';
  return out;
}

}  // namespace zq::io
