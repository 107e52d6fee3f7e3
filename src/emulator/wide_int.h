// The indexer's extended precision: an exact 128-bit integer. For 20 cells of
// at most 24 attitudes the product of radices stays below 24^20 < 2^92.
#pragma once

#include <cstddef>
#include <string>

namespace zq {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 WideU;

inline Wide WideAbs(Wide v) { return v < 0 ? -v : v; }

// The decimal digits of v with ".0" appended, right-aligned in `width`
// columns; `width` asterisks when it does not fit.
inline std::string WideAsReal(Wide v, std::size_t width) {
  const bool negative = v < 0;
  WideU u = negative ? static_cast<WideU>(-(v + 1)) + 1 : static_cast<WideU>(v);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  std::string text = (negative ? "-" : "") + digits + ".0";
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace zq
