// A parsed layout string: a flat program of steps, and the same program as
// ops, the form the output walk (write.cpp) runs once per write.
//
// "('Clock',SP,i3.2,S,':',f31.3,' sec')" becomes
//
//   Text "Clock" | PlusOn | Int w=3 m=2 | PlusOff | Real w=31 d=3 after ":" | Text " sec"
//
// and "( :,i2, 23(',',i2))" becomes
//
//   Colon | Int w=2 | Open x23 ->4 | Int w=2 after "," | Close ->2
//
// A text or X right before a data item becomes that item's prefix, written
// before the item looks for its value (so it is written even when the values
// have run out, as a text item would be), and a group holding one data item
// becomes that item repeated: "22(1x,a1)" is one step, a1 x22 after " " each. Groups are an Open step and a Close
// step that point at each other, so the walk needs only a small fixed stack
// of (Open index, passes left). The reversion point is the Open step of the
// rightmost top-level group, or step 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::io {

enum class StepKind : std::uint8_t {
  Text,      // characters [arg, arg + len) of Layout::texts
  Int,       // Iw.m: width w (0: as many columns as needed), at least m digits
  Real,      // Fw.d: width w (0: as many as needed), d digits after the point
  Chars,     // Aw: width w, or the item's own length when w == 0
  Blanks,    // nX: w blanks
  NewLine,   // '/'
  Colon,     // ':' ends the write when no items are left
  Hold,      // '\' keeps the line open at the end of the write
  PlusOn,    // SP
  PlusOff,   // S
  Open,      // '(' of a group repeated `repeat` times; arg: index of its Close
  Close,     // ')' of a group; arg: index of its Open
};

struct Step {
  StepKind kind;
  bool each = false;        // data items: the prefix comes before every repetition
  std::int32_t repeat = 1;  // a count before a data item, '/' or a text
  std::int32_t w = 0;
  std::int32_t d = 0;       // Iw.m: m; Fw.d: d
  std::int32_t arg = 0;     // Text, data items: offset of the text (prefix) in texts;
                            // Open/Close: the partner step
  std::int32_t len = 0;     // Text, data items: length of the text (prefix)
};

// Limits that keep a layout from asking for absurd fields or nesting: a layout
// beyond them is malformed.
inline constexpr int kMaxWidth = 1000;
inline constexpr int kMaxRepeat = 100000;
inline constexpr int kMaxDepth = 16;
// The product of nested repeat counts: bounds the work of one pass.
inline constexpr std::int64_t kMaxPasses = 10000000;

// The steps once more, in the form the output walk runs: each step gets the
// operation that suits it best, so that the usual record-line items (a short
// text, then one integer or one text field; a1 repeated over the characters
// of a name) are one branch each, and a text right before a colon rides along
// with the colon. Ops point into Layout::texts and at each other by index.
enum class OpCode : std::uint8_t {
  QuickInt,  // prefix, then one Iw.m with 1 <= w <= 32, 1 <= m <= 20
  OneChars,  // prefix, then one Aw
  CharsRun,  // A1 repeated: prefix (once, or before each) and one character each time
  Data,      // any other data step: the general path
  Text,      // characters [arg, arg + len), `repeat` times
  Blanks,    // w blanks
  NewLine,   // `repeat` line ends
  Colon,     // ':'; with `each`, the text [arg, arg + len) that came right before it
  Hold,
  PlusOn,
  PlusOff,
  Open,      // arg: index of its Close
  Close,     // arg: index of its Open
  End,       // the end of the layout: revert or finish
};

struct Op {
  OpCode code;
  StepKind kind = StepKind::Text;  // data ops: the step's edit (Int, Real or Chars)
  bool each = false;
  std::int32_t repeat = 1;
  std::int32_t w = 0;
  std::int32_t d = 0;
  std::uint32_t arg = 0;
  std::uint32_t len = 0;
  std::uint32_t room = 0;  // QuickInt, OneChars: the most the op writes (prefix and field)
};

// The texts of a parsed layout run on for this many blanks past their last
// character, so that the walk may move a short text with one fixed-size copy.
inline constexpr std::size_t kTextPad = 16;

class Layout {
 public:
  std::string source;        // the layout string as given
  std::vector<Step> steps;
  std::string texts;         // the characters of every Text step, then kTextPad blanks
  int revert = 0;            // where processing resumes at the closing parenthesis
  bool has_data = false;     // the layout holds an I, F or A item
  bool revert_has_data = false;  // ... from the reversion point on
  std::vector<Op> ops;       // the steps as the walk runs them, ending in End
  int op_revert = 0;         // the op of the reversion point
};

// Parses `text`; on a fault fills `error` (the fault and its 1-based column)
// and returns false. GetLayout (io.h) caches the result and ends the run on a
// fault; tests call this directly.
bool ParseLayout(std::string_view text, Layout& out, std::string& error);

}  // namespace zq::io
