// Fixed-length text fields.
#include <cstring>

#include "io/io.h"

namespace zq::io {

std::size_t TrimmedLength(const char* s, std::size_t len) {
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\0')) --len;
  return len;
}

// Text longer than the field is cut without notice, shorter text is padded with blanks, and no
// terminating zero is added.
void SetText(char* dst, std::size_t len, std::string_view src) {
  const std::size_t n = src.size() < len ? src.size() : len;
  if (n > 0) std::memcpy(dst, src.data(), n);
  if (len > n) std::memset(dst + n, ' ', len - n);
}

}  // namespace zq::io
