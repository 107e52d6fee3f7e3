// List-directed input: ReadList and ReadInts.
//
// A read starts at the next line and takes values until every target has one
// (a null value or a '/' leaves targets as they are), crossing line ends; the
// rest of its last line is passed over, because the next read starts with a
// line of its own.
#include <algorithm>
#include <cstring>
#include <string>

#include "io/io.h"
#include "io/tokenizer.h"

namespace zq::io {

namespace {

// The data files are read with hundreds of small reads in a row: the line and
// text buffers are kept from one read to the next, so that after the first
// reads no read allocates. (The program has one thread, and a read never
// starts another one.)
struct ListScratch {
  std::string line;
  std::string quoted;
};
ListScratch& Scratch() {
  static ListScratch scratch;
  return scratch;
}

void PutText(char* dst, std::size_t len, std::string_view src) {
  const std::size_t n = std::min(len, src.size());
  if (n > 0) std::memcpy(dst, src.data(), n);
  if (len > n) std::memset(dst + n, ' ', len - n);
}

int IntBytes(ListTarget::Kind kind) {
  switch (kind) {
    case ListTarget::Kind::Int8: return 1;
    case ListTarget::Kind::Int16: return 2;
    case ListTarget::Kind::Int32: return 4;
    default: return 8;
  }
}

bool Refuse(IoStatus& st, std::size_t index, std::string what) {
  st.failed = true;
  st.eof = false;
  st.message = "value " + std::to_string(index + 1) + ": " + what;
  return false;
}

// An integer value for target `index`, checked against its width.
bool TakeInteger(const Token& v, int bytes, std::size_t index, std::int64_t& out, IoStatus& st) {
  if (v.quoted) return Refuse(st, index, "a quoted text " + ShowText(v.text) + " where an integer is expected");
  switch (ParseInteger(v.text, IntMin(bytes), IntMax(bytes), out)) {
    case NumberFit::Ok: return true;
    case NumberFit::NotANumber: return Refuse(st, index, ShowText(v.text) + " is not an integer");
    case NumberFit::OutOfRange: break;
  }
  return Refuse(st, index, ShowText(v.text) + " does not fit a " + std::to_string(bytes) + "-byte integer");
}

bool Store(const ListTarget& t, const Token& v, std::size_t index, IoStatus& st) {
  switch (t.kind) {
    case ListTarget::Kind::Text:
      PutText(static_cast<char*>(t.p), t.len, v.text);
      return true;
    case ListTarget::Kind::Real: {
      if (v.quoted) return Refuse(st, index, "a quoted text " + ShowText(v.text) + " where a number is expected");
      double d = 0.0;
      switch (ParseReal(v.text, d)) {
        case NumberFit::Ok: *static_cast<double*>(t.p) = d; return true;
        case NumberFit::NotANumber: return Refuse(st, index, ShowText(v.text) + " is not a number");
        case NumberFit::OutOfRange: break;
      }
      return Refuse(st, index, ShowText(v.text) + " is beyond the range of a real");
    }
    default: break;
  }
  std::int64_t i = 0;
  const int bytes = IntBytes(t.kind);
  if (!TakeInteger(v, bytes, index, i, st)) return false;
  switch (t.kind) {
    case ListTarget::Kind::Int8: *static_cast<std::int8_t*>(t.p) = static_cast<std::int8_t>(i); break;
    case ListTarget::Kind::Int16: *static_cast<std::int16_t*>(t.p) = static_cast<std::int16_t>(i); break;
    case ListTarget::Kind::Int32: *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(i); break;
    default: *static_cast<std::int64_t*>(t.p) = i; break;
  }
  return true;
}

// The walk shared by ReadList and ReadInts; store(index, value, st) puts one
// value into target `index` or refuses it.
template <typename StoreFn>
bool ReadValues(LineSource& src, std::size_t count, IoStatus& st, StoreFn store) {
  ListScratch& scratch = Scratch();
  Tokenizer tok(src, Tokenizer::Mode::List, scratch.line, scratch.quoted);
  if (!tok.NextLine()) {
    st = tok.status();
    if (st.eof) st.message = "end of the input before the read";
    return false;
  }
  tok.BeginValues();
  std::size_t k = 0;
  while (k < count) {
    const Token v = tok.NextValue();
    switch (v.step) {
      case Step::Slash:
        st = IoStatus{};
        return true;
      case Step::Null:
        // A repeat count only ever covers the targets that are left.
        k += static_cast<std::size_t>(std::min<std::int64_t>(v.repeat, static_cast<std::int64_t>(count - k)));
        break;
      case Step::Value: {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(v.repeat, static_cast<std::int64_t>(count - k)));
        for (std::size_t j = 0; j < n; ++j, ++k) {
          if (!store(k, v, st)) return false;
        }
        break;
      }
      case Step::End: {
        st = tok.status();
        const std::string where = st.message == "end of the input" ? "" : " (" + st.message + ")";
        st.message = "end of the input after " + std::to_string(k) + " of " + std::to_string(count) +
                     " values" + where;
        return false;
      }
      default:
        st = tok.status();
        st.message = "value " + std::to_string(k + 1) + ": " + st.message;
        return false;
    }
  }
  st = IoStatus{};
  st.line = tok.token_line();  // where the last value began
  st.column = tok.token_column();
  return true;
}

bool Finish(bool ok, int unit, IoStatus& result, IoStatus* st) {
  if (ok || st != nullptr) return ok;
  Fail("list-directed read", unit, result.message);
}

}  // namespace

bool ReadListFrom(LineSource& src, std::span<const ListTarget> targets, IoStatus& st) {
  return ReadValues(src, targets.size(), st, [&](std::size_t k, const Token& v, IoStatus& s) {
    return Store(targets[k], v, k, s);
  });
}

bool ReadIntsFrom(LineSource& src, std::int32_t* out, std::size_t count, IoStatus& st) {
  return ReadValues(src, count, st, [&](std::size_t k, const Token& v, IoStatus& s) {
    std::int64_t i = 0;
    if (!TakeInteger(v, 4, k, i, s)) return false;
    out[k] = static_cast<std::int32_t>(i);
    return true;
  });
}

bool ReadList(int unit, std::span<const ListTarget> targets, IoStatus* st) {
  IoStatus local;
  IoStatus& result = st != nullptr ? *st : local;
  UnitLines src(unit);
  return Finish(ReadListFrom(src, targets, result), unit, result, st);
}

bool ReadInts(int unit, std::int32_t* out, std::size_t count, IoStatus* st) {
  IoStatus local;
  IoStatus& result = st != nullptr ? *st : local;
  UnitLines src(unit);
  return Finish(ReadIntsFrom(src, out, count, result), unit, result, st);
}

}  // namespace zq::io
