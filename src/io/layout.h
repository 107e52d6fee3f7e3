// A parsed layout string: one flat program of ops, built in one pass over the
// text and run by the output walk (write.cpp) once per write.
//
// "('Clock',SP,i3.2,S,':',f31.3,' sec')" becomes
//
//   Text "Clock" | PlusOn | QuickInt w=3 m=2 | PlusOff | Data F w=31 d=3 after ":" | Text " sec" | End
//
// and "( :,i2, 23(',',i2))" becomes
//
//   Colon | QuickInt w=2 | Data I w=2 x23 after "," each | End
//
// Texts and X items are gathered as they are read: the gathered characters
// become the prefix of the next data item, written before the item looks for
// its value (so they are written even when the values have run out, as a
// text item would be), or a Text op of their own before any other op. A
// group holding one data item becomes that item repeated: "22(1x,a1)" is one
// op, a1 x22 after " " each. Other groups are an Open op and a Close op that
// point at each other, so the walk needs only a small fixed stack of (Open,
// passes left). The reversion point is the rightmost top-level group, or op 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::io {

// How the walk runs an op. The data ops come in a general form and in the
// forms of the usual record-line items (one narrow integer after a short
// text, one text field, a1 repeated over the characters of a name), each of
// which the walk runs in one branch.
// Open and Close come first so that no op the walk ends a write on has the
// code zero (see Item::Kind in io.h).
enum class OpCode : std::uint8_t {
  Open,      // '(' of a group repeated `repeat` times; arg: the op of its Close
  Close,     // ')' of a group; arg: the op of its Open
  QuickInt,  // prefix, then one Iw.m narrow enough to be built in place (edit.h)
  OneChars,  // prefix, then one Aw
  CharsRun,  // A1 repeated: prefix (once, or before each) and one character each time
  Data,      // any other data item: `repeat` values through the general edit
  Text,      // characters [arg, arg + len) of Layout::texts, `repeat` times
  Blanks,    // w blanks
  NewLine,   // `repeat` line ends
  Colon,     // ':' ends the write when no values are left; with `each`, the
             // text [arg, arg + len) gathered right before it comes first
  Hold,      // '\' keeps the line open at the end of the write
  PlusOn,    // SP
  PlusOff,   // S
  End,       // the end of the layout: revert or finish
};

// The edit a data op asks for; None for the other ops.
enum class EditKind : std::uint8_t { None, Int, Real, Chars };

struct Op {
  OpCode code = OpCode::End;
  EditKind edit = EditKind::None;
  bool each = false;        // data ops: the prefix comes before every repetition
  std::int32_t repeat = 1;  // data ops, Text, NewLine, Open
  std::int32_t w = 0;       // Iw.m, Fw.d, Aw: the width (0: as many columns as needed); X: blanks
  std::int32_t d = 0;       // Iw.m: m; Fw.d: d
  std::uint32_t arg = 0;    // the text or prefix in Layout::texts; Open/Close: the partner op
  std::uint32_t len = 0;    // the length of that text or prefix
  std::uint32_t room = 0;   // QuickInt, OneChars: the most the op writes (prefix and field)
};

constexpr bool IsData(const Op& o) { return o.edit != EditKind::None; }

// Limits that keep a layout from asking for absurd fields or nesting: a layout
// beyond them is malformed.
inline constexpr int kMaxWidth = 1000;
inline constexpr int kMaxRepeat = 100000;
inline constexpr int kMaxDepth = 16;
// The product of nested repeat counts: bounds the work of one pass.
inline constexpr std::int64_t kMaxPasses = 10000000;

// The texts of a parsed layout run on for this many blanks past their last
// character, so that the walk may move a short text with one fixed-size copy.
inline constexpr std::size_t kTextPad = 16;

class Layout {
 public:
  std::string source;        // the layout string as given
  std::vector<Op> ops;       // ending in End
  std::string texts;         // the characters of every text and prefix, then kTextPad blanks
  int revert = 0;            // the op where processing resumes at the closing parenthesis
  bool has_data = false;     // the layout holds an I, F or A item
  bool revert_has_data = false;  // ... from the reversion point on
};

// Parses `text`; on a fault fills `error` (the fault and its 1-based column)
// and returns false. GetLayout (io.h) caches the result and ends the run on a
// fault; tests call this directly.
bool ParseLayout(std::string_view text, Layout& out, std::string& error);

}  // namespace zq::io
