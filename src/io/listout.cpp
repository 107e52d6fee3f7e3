// List-directed output: the diagnostic lines written without a layout.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "io/edit.h"
#include "io/io.h"
#include "io/units.h"

namespace zq::io {

void WriteList(int unit, std::span<const Item> items) {
  Unit* u = TextOutUnit(unit);
  if (u == nullptr) return;
  TextBuf& out = u->out;
  // No values: only the line end, which also closes a line a '\' left open.
  // Every value, the first included, follows a blank.
  auto sep = [&] { out.Put(' '); };
  for (const Item& it : items) {
    switch (it.kind) {
      case Item::Kind::Int: sep(); PutPlainInt(out, it.i); break;
      case Item::Kind::Real: sep(); PutPlainReal(out, it.d); break;
      case Item::Kind::Text: sep(); out.Append(it.p, it.n); break;
      case Item::Kind::Chars:
        for (std::size_t k = 0; k < it.n; ++k) {
          sep();
          out.Put(it.p[k]);
        }
        break;
      case Item::Kind::Int32s:
        for (std::size_t k = 0; k < it.n; ++k) {
          sep();
          PutPlainInt(out, static_cast<const std::int32_t*>(it.q)[k]);
        }
        break;
      case Item::Kind::Int8s:
        for (std::size_t k = 0; k < it.n; ++k) {
          sep();
          PutPlainInt(out, static_cast<const std::int8_t*>(it.q)[k]);
        }
        break;
    }
  }
  out.Put('\n');
  u->open_line = false;
  AfterWrite(*u);
}

void WriteList(int unit, std::initializer_list<Item> items) {
  WriteList(unit, std::span<const Item>(items.begin(), items.size()));
}

}  // namespace zq::io
