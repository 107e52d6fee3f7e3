// The one tokenizer behind list-directed and namelist input.
//
// Both readers see free-form text the same way: values separated by commas,
// blanks or line ends; "r*value" for r equal values and "r*" for r null
// values; two commas with nothing between them for a null value; text in
// single or double quotes (a doubled quote of the same kind stands for one);
// a slash to end the read. The namelist reader adds '!' comments, the group
// end "&end" and names in front of '='.
//
// Lines come from a LineSource, so the readers work on a unit (through
// ReadLine) and on text held in memory alike; the tests feed them strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/io.h"

namespace zq::io {

// ---------------------------------------------------------------- line sources
class LineSource {
 public:
  // The next line, without its line end. False at the end of the input
  // (st.eof set) or on a read failure (st.message says what went wrong).
  virtual bool Next(std::string& line, IoStatus& st) = 0;

 protected:
  ~LineSource() = default;
};

// The lines of a sequential unit, read with ReadLine.
class UnitLines final : public LineSource {
 public:
  explicit UnitLines(int unit) : unit_(unit) {}
  bool Next(std::string& line, IoStatus& st) override;

 private:
  int unit_;
};

// The lines of a text in memory: split at '\n', a carriage return before it
// dropped; a last line without a line end still counts.
class StringLines final : public LineSource {
 public:
  explicit StringLines(std::string_view text) : text_(text) {}
  bool Next(std::string& line, IoStatus& st) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---------------------------------------------------------------- tokenizer
// One step of a value list.
enum class Step : std::uint8_t {
  Value,     // `repeat` equal values: `text`, `quoted` says how it was written
  Null,      // `repeat` null values: the receiving items stay as they are
  Slash,     // '/': the read (or the namelist group) ends here
  GroupEnd,  // namelist only: "&end" or "$end"
  Name,      // namelist only: a name followed by '=' or '(' is next (not consumed)
  End,       // end of the input; status() holds the eof failure
  Fault,     // malformed text; status() holds the message
};

struct Token {
  Step step = Step::End;
  std::int64_t repeat = 1;
  bool quoted = false;
  // Valid until the next call on the tokenizer: unquoted text points into the
  // current line, quoted text into the tokenizer's text buffer.
  std::string_view text;
};

class Tokenizer {
 public:
  enum class Mode : std::uint8_t { List, Namelist };

  // `line` and `quoted` are scratch buffers the caller may keep between reads,
  // so that a run of reads allocates nothing once they have grown.
  Tokenizer(LineSource& src, Mode mode, std::string& line, std::string& quoted)
      : src_(src), mode_(mode), line_(line), quoted_(quoted) {}

  // Loads the next line; false (status filled) at the end of the input.
  bool NextLine();
  // Starts a list of values: a comma before the first value marks a null one.
  void BeginValues() { comma_seen_ = true; }
  // The next step of the value list, crossing line ends as needed.
  Token NextValue();

  // Cursor on the current line, for the namelist reader's names and subscripts.
  bool AtLineEnd() const { return pos_ >= line_.size(); }
  char Peek() const { return AtLineEnd() ? '\0' : line_[pos_]; }
  char PeekAt(std::size_t ahead) const {
    return pos_ + ahead < line_.size() ? line_[pos_ + ahead] : '\0';
  }
  void Advance(std::size_t n = 1) { pos_ = pos_ + n < line_.size() ? pos_ + n : line_.size(); }
  void SkipBlanksInLine();
  // Skips blanks, comments (namelist) and line ends, and commas too when
  // `commas` is set; false (status filled) at the end of the input.
  bool SkipToToken(bool commas);
  // The name at the cursor (letters, digits, '_', '%'), consumed.
  std::string_view TakeName();
  // Whether the cursor stands on a name followed, on this line, by '=' or '('.
  bool AtName() const;
  // Whether the cursor stands on '&' or '$', then `word` (any case), then a
  // separator or the line end: a group start ("&NnNml") or end ("&end").
  bool AtKeyword(std::string_view word) const;
  bool AtGroupEnd() const { return AtKeyword("end"); }

  // The failure of the last End or Fault step (or of NextLine/SkipToToken).
  const IoStatus& status() const { return status_; }
  Token Fail(std::string message);
  // Lines loaded so far: the line number within this read, for messages.
  std::int64_t line_number() const { return line_number_; }
  // The cursor's column on the current line, from 1.
  std::int64_t column() const { return static_cast<std::int64_t>(pos_) + 1; }
  // Where the step NextValue returned last began: its line and column.
  std::int64_t token_line() const { return token_line_; }
  std::int64_t token_column() const { return token_column_; }

  // Separator tests shared by both readers.
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
  static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '%'; }
  bool EndsUnquoted(char c) const {
    return IsBlank(c) || c == ',' || c == '/' || (mode_ == Mode::Namelist && c == '!');
  }

 private:
  Token ScanValue();
  bool ScanQuoted(char quote);

  LineSource& src_;
  Mode mode_;
  std::string& line_;
  std::string& quoted_;
  std::size_t pos_ = 0;
  bool have_line_ = false;
  bool comma_seen_ = true;
  std::int64_t line_number_ = 0;
  std::int64_t token_line_ = 0;
  std::int64_t token_column_ = 0;
  IoStatus status_;
};

// A quoted text longer than this keeps only its first characters: no target
// holds more, and an unterminated quote in a big file must not grow the buffer
// without end.
inline constexpr std::size_t kMaxQuotedText = 65536;

// ---------------------------------------------------------------- numbers
enum class NumberFit : std::uint8_t { Ok, NotANumber, OutOfRange };

// An integer written as an optional sign and decimal digits, in [lo, hi].
NumberFit ParseInteger(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& out);
// A real in a usual decimal form: 12, -1.5, .5, 3., 1e-3, 2.5D+2.
NumberFit ParseReal(std::string_view s, double& out);
// The range of an integer of `bytes` bytes.
inline std::int64_t IntMin(int bytes) { return bytes >= 8 ? INT64_MIN : -(std::int64_t{1} << (8 * bytes - 1)); }
inline std::int64_t IntMax(int bytes) { return bytes >= 8 ? INT64_MAX : (std::int64_t{1} << (8 * bytes - 1)) - 1; }

// A piece of input text for a message: in double quotes, cut after 40
// characters, bytes that do not print shown as '?'.
std::string ShowText(std::string_view s);

// ---------------------------------------------------------------- readers
// The readers of listin.cpp and namelist.cpp over any line source. They fill
// `st` and return false on a failure; the public ReadList / ReadNamelist add
// the stop-without-status rule and the unit's lines.
bool ReadListFrom(LineSource& src, std::span<const ListTarget> targets, IoStatus& st);
bool ReadIntsFrom(LineSource& src, std::int32_t* out, std::size_t count, IoStatus& st);
bool ReadNamelistFrom(LineSource& src, std::string_view group, std::span<const NmlItem> items,
                      IoStatus& st);

}  // namespace zq::io
