/*
 * Turns a number into one character by offset from 'a', '0' or 'A': ASYMBOL(3) is 'c', CSYMBOL(12)
 * is 'C'.
 */
#include "symbols/symbols.h"

namespace zq {

char ASYMBOL(long long a) {
  if (a == -1) return ' ';
  if (a == 0) return '.';
  if (a >= 1 && a <= 26) return static_cast<char>('a' + (a - 1));
  return '?';
}

char CSYMBOL(long long c) {
  if (c >= 0 && c <= 9) return static_cast<char>('0' + c);
  if (c >= 10 && c <= 23) return static_cast<char>('A' + (c - 10));
  return '?';
}

}  // namespace zq
