// Layout strings: the parser, then the output walk over a mix of items on a
// unit that discards what it receives.
#include <string>
#include <string_view>

#include "harness.h"
#include "io/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  static bool open = false;
  // Unit 43 is opened on the first input only; later inputs in the process reuse it.
  if (!open) {
    zq::io::Open(43, "/dev/null", {zq::io::Status::Old, zq::io::Access::Sequential, zq::io::Action::Write});
    open = true;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zq::io::Layout layout;
  std::string error;
  // Text the parser rejects ends the input here, so only a parsed layout reaches the write.
  if (!zq::io::ParseLayout(text, layout, error)) return 0;
  static const std::int32_t ints[20] = {1, -2, 30, -400, 5000, 0, 7, 8, 9, 10, 11, -12, 13, 14, 15, 16, 17, 18, 19, 20};
  static const std::int8_t bytes[8] = {-1, 0, 1, 2, 3, 4, 5, 127};
  const zq::io::Item items[] = {zq::io::Item(42), zq::io::Item(-7), zq::io::Item(3.25), zq::io::Item(-1e300),
                                zq::io::Item("text"), zq::io::Item::Chars("abc"), zq::io::Item::Ints(ints, 20),
                                zq::io::Item::Ints(bytes, 8), zq::io::Item(static_cast<long long>(9223372036854775807LL))};
  // The first byte, which is also layout text, picks how many of the nine items are passed, 0 to
  // 9: byte 57 gives 57 % 10 = 7. The size test keeps data[0] from being read on empty input.
  const std::size_t count = size == 0 ? 0 : data[0] % (sizeof items / sizeof items[0] + 1);
  zqfuzz::Run([&] { zq::io::Write(43, layout, std::span<const zq::io::Item>(items, count)); });
  return 0;
}
