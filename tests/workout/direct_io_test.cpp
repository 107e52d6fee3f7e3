// The whole-read helper the level loop and the export read their files by.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testutil.h"
#include "workout/direct_io.h"

namespace {

TEST(ReadAll, ReadsTheWholeSpanAtItsOffsetOrSaysTheFileEndedFirst) {
  zqtest::TempDir dir;
  std::string text;
  // The letters repeat every 26 bytes, so a span read from a wrong offset shows up in the
  // comparison unless the shift is a multiple of 26.
  for (int k = 0; k < 100000; ++k) text += static_cast<char>('a' + k % 26);
  zqtest::WriteFile(dir.file("data"), text);
  const int fd = open(dir.file("data").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A span may end exactly at the end of the file: 99999 + 1 = 100000 is whole, while 50000 +
  // 50001 = 100001 runs one byte past it.
  struct Case {
    std::int64_t off;
    std::size_t n;
    bool whole;
  } cases[] = {{0, 100000, true}, {12345, 50000, true}, {99999, 1, true}, {100000, 0, true},
               {50000, 50001, false}, {100000, 1, false}, {200000, 10, false}};
  for (const Case& c : cases) {
    // The spare byte gives data() real storage to point at even when n is 0.
    std::vector<std::uint8_t> got(c.n + 1, 0);
    EXPECT_EQ(zq::ReadAll(fd, got.data(), c.n, c.off), c.whole) << c.off << " " << c.n;
    if (c.whole) {
      EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.n)), text.substr(c.off, c.n));
    }
  }
  close(fd);
  std::uint8_t byte = 0;
  EXPECT_FALSE(zq::ReadAll(-1, &byte, 1, 0));
}

}  // namespace
