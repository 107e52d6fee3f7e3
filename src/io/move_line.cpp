#include "io/move_line.h"

#include <cstddef>

#include "io/edit.h"
#include "io/layout.h"

namespace zq::io {

namespace {

// The layout's integer fields, as it parses them (Iw is Iw.1).
constexpr Op IntField(int w) {
  Op o;
  o.code = OpCode::QuickInt;
  o.edit = EditKind::Int;
  o.w = w;
  o.d = 1;
  return o;
}
constexpr Op kNumber = IntField(11);
constexpr Op kCount = IntField(2);
static_assert(AlwaysQuickInt(kNumber) && AlwaysQuickInt(kCount));

constexpr std::size_t kGroup = 22;  // moves a line holds
// The head (11 + 1 + 12 + 1 + 11 + 1 + 2 + 1 columns) and the room an
// integer field is built in past its own columns.
constexpr std::size_t kHead = 40;
constexpr std::size_t kLine = kHead + kQuickIntWidth + 2 * kGroup + 2;

}  // namespace

void AppendMoveLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, std::int64_t n,
                    std::string_view moves) {
  char line[kLine];
  char* p = EditQuickInt(line, kNumber, k, false);
  *p++ = ' ';
  CopyShort(p, letters, 12);
  p += 12;
  *p++ = ' ';
  p = EditQuickInt(p, kNumber, r, false);
  *p++ = ' ';
  p = EditQuickInt(p, kCount, n, false);
  *p++ = ' ';
  for (std::size_t q = 0; q < moves.size(); ++q) {
    if (q > 0 && q % kGroup == 0) {
      *p++ = '\n';
      out.append(line, static_cast<std::size_t>(p - line));
      p = line;
    }
    *p++ = ' ';
    *p++ = moves[q];
  }
  // The group's blank, laid before a next move it does not find, unless
  // the group has just ended.
  if (moves.size() % kGroup != 0) *p++ = ' ';
  *p++ = '\n';
  out.append(line, static_cast<std::size_t>(p - line));
}

}  // namespace zq::io
