// The visited log of the search: one bit per state index, set the first time
// the state is reached.
//
//   word w (1..500,000,000), 64 bits:   63 62 61 | 60 ............ 1 | 0
//                                        unused  |  states 60w-59.. |unused
//                                                |        .. 60w    |
//
// State index n8 (1..n8max) lives in word (n8-1)/60 + 1, bit n8 - 60*(w-1).
#pragma once

#include <cstdint>

namespace zq {

inline constexpr std::int64_t kBitLogWords = 500'000'000;
inline constexpr std::int64_t kBitsPerWord = 60;
inline constexpr std::int64_t n8max = kBitLogWords * kBitsPerWord;  // 30,000,000,000

// mode 1: test and set; mode 2: test only; any other mode: clear and release.
// flag: +1 when the bit was clear before the call (a new state), -1 when set.
// unit: lines are printed only when it is 6 or more.
// An index outside 1..n8max pauses with its message and ends the run.
void BitLog(std::int32_t mode, std::int64_t n8, std::int32_t& flag, std::int32_t unit);

// Asks the memory for the word of n8 ahead of a BitLog call on it (a hint
// only: nothing is read or changed; an index outside the log is ignored).
void BitLogPrefetch(std::int64_t n8);

// Where a state index lives: word 1..kBitLogWords, bit position 1..60.
struct BitPlace {
  std::int64_t word;
  int bit;
};
constexpr BitPlace BitLogPlace(std::int64_t n8) {
  const std::int64_t w = (n8 - 1) / kBitsPerWord + 1;
  return {w, static_cast<int>(n8 - kBitsPerWord * (w - 1))};
}

// For the level loop on several threads, which tests and sets bits itself:
// the words of the log (word w is element w-1; the log is created if need
// be), and the count of bits it set that way, added to nSum8. The caller
// keeps the threads apart: while a level is expanded the words are only
// read, and when its new states are settled each word has one writer.
std::uint64_t* BitLogWords();
void BitLogAddCount(std::int64_t bitsSet);

// What the log holds, for reports and tests.
std::int64_t BitLogCount();          // nSum8: bits set since the log was created
bool BitLogAllocated();
std::uint64_t BitLogWord(std::int64_t w);  // word w (1..kBitLogWords); 0 when not allocated

}  // namespace zq
