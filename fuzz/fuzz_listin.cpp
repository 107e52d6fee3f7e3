// List-directed input: reads of integers of every width, a real and texts,
// one after the other over the input's lines.
#include <string_view>

#include "harness.h"
#include "io/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  zq::io::StringLines src(std::string_view(reinterpret_cast<const char*>(data), size));
  std::int8_t i8 = 0;
  std::int16_t i16 = 0;
  std::int32_t i32[24] = {};
  std::int64_t i64 = 0;
  double r = 0;
  char text[12], one[1];
  const zq::io::ListTarget targets[] = {
      zq::io::ListTarget::I8(i8),  zq::io::ListTarget::I16(i16),  zq::io::ListTarget::I32(i32[0]),
      zq::io::ListTarget::I64(i64), zq::io::ListTarget::R64(r),  zq::io::ListTarget::Txt(text, sizeof text),
      zq::io::ListTarget::Txt(one, 1)};
  zqfuzz::Run([&] {
    for (int k = 0; k < 64; ++k) {
      zq::io::IoStatus st;
      const bool ok = k % 2 == 0 ? zq::io::ReadListFrom(src, targets, st) : zq::io::ReadIntsFrom(src, i32, 24, st);
      if (!ok && st.eof) break;
    }
  });
  return 0;
}
