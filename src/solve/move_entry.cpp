#include "solve/move_entry.h"

#include <string>

#include "io/io.h"

namespace zq {

namespace {

bool Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// An answer that runs on past the line limit is no move: it is named, its
// rest is passed over to its line end, and the prompt asks again. Input whose
// rest runs on past the limit once more never ends a line (a device, an
// endless stream): the dialogue ends as at the end of the input, never
// asking again for ever.
MoveEntry OverlongAnswer(const io::IoStatus& first) {
  std::string rest;
  io::IoStatus st;
  if (!io::ReadLine(io::kConsoleIn, rest, &st) && st.overlong) {
    io::ErrorLine("console input: " + first.message + " and more without a line end; the dialogue ends as at " +
                  "the end of the input");
    return MoveEntry::Closed;
  }
  io::ErrorLine("console input: " + first.message + ": an answer that long is not read as a move; the prompt " +
                "asks again");
  return MoveEntry::Unreadable;
}

}  // namespace

MoveText ParseMoveText(std::string_view line, std::int8_t& m) {
  std::size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  if (p == line.size()) return MoveText::Empty;
  if (line[p] == '/' || line[p] == ',') return MoveText::Keep;

  // "r*c" stands for r equal values and "r*" for r null values; the read
  // wants one, so it takes the first.
  std::size_t r = p;
  bool countAboveZero = false;
  while (r < line.size() && line[r] >= '0' && line[r] <= '9') countAboveZero |= line[r++] != '0';
  if (r > p && r < line.size() && line[r] == '*') {
    if (!countAboveZero) return MoveText::Unreadable;
    p = r + 1;
    if (p == line.size() || Separator(line[p])) return MoveText::Keep;
  }

  std::size_t q = p;
  bool negative = false;
  if (line[q] == '+' || line[q] == '-') negative = line[q++] == '-';
  const std::size_t digits = q;
  long value = 0;
  while (q < line.size() && line[q] >= '0' && line[q] <= '9') {
    value = value * 10 + (line[q] - '0');
    if (value > 128) return MoveText::Unreadable;  // beyond any 8-bit value; stop before it can overflow
    ++q;
  }
  if (q == digits) return MoveText::Unreadable;
  if (q < line.size() && !Separator(line[q])) return MoveText::Unreadable;
  if (negative) value = -value;
  if (value < -128 || value > 127) return MoveText::Unreadable;
  m = static_cast<std::int8_t>(value);
  return MoveText::Number;
}

MoveEntry ReadMoveEntry(std::int8_t& m) {
  std::string line;
  for (;;) {
    io::IoStatus st;
    if (!io::ReadLine(io::kConsoleIn, line, &st)) return st.overlong ? OverlongAnswer(st) : MoveEntry::Closed;
    std::int8_t v = m;
    switch (ParseMoveText(line, v)) {
      case MoveText::Number: m = v; return MoveEntry::Number;
      case MoveText::Keep: return MoveEntry::Number;
      case MoveText::Unreadable: {
        // The answer as typed, bytes that do not print as '?', cut to a line.
        std::string shown;
        for (const char c : std::string_view(line).substr(0, 60)) shown += (c >= 32 && c < 127) ? c : '?';
        if (line.size() > 60) shown += "...";
        io::ErrorLine("console input: \"" + shown + "\" is not read as a move (a whole number, -18..18 a move, " +
                      "19 the solved check, 0 the end): the prompt asks again");
        return MoveEntry::Unreadable;
      }
      case MoveText::Empty: break;  // the free-format read goes on to the next line
    }
  }
}

}  // namespace zq
