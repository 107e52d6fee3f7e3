#include "workout/level_store.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/io.h"

namespace zq {

LevelStore& Levels = *new LevelStore;

void LevelStore::Start(int vtot, const std::uint8_t seed[kSrBytes], const char letters[32], std::int64_t budget) {
  Release();
  vtot_ = std::clamp(vtot, 0, 20);
  std::memcpy(seed_.data(), seed, kSrBytes);
  std::memcpy(letters_.data(), letters, letters_.size());
  budget_ = budget;
  keeping_ = true;
}

void LevelStore::Release() {
  for (int L = 0; L <= kMaxLevel; ++L) Drop(L);
  keeping_ = false;
  bytes_ = 0;
}

bool LevelStore::Open(int L, std::int64_t first, std::int64_t bound) {
  if (!keeping_ || L < 0 || L > kMaxLevel) return false;
  Level& l = levels_[static_cast<std::size_t>(L)];
  // The bound only reserves addresses: the pages written are the ones taken.
  const std::int64_t most = std::min(bound, budget_ / Stride(L));
  const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(most, 1) * Stride(L));
  if (l.held || !l.bytes.Allocate(bytes, false)) {
    // Memory the levels cannot have is the same as a share they outgrow:
    // the parents are read back from the search file, which holds them all.
    if (!l.held) {
      io::ErrorLine(io::MemoryLine("the search", bytes, "to keep level " + std::to_string(L) + "'s records") +
                    "; it reads its levels back from the search file from here on");
    }
    keeping_ = false;
    return false;
  }
  l.held = true;
  l.first = first;
  l.count = 0;
  return true;
}

bool LevelStore::Grow(int L, std::int64_t last) {
  if (!Held(L)) return false;
  Level& l = levels_[static_cast<std::size_t>(L)];
  const std::int64_t count = last - l.first + 1;
  const std::int64_t more = (count - l.count) * Stride(L);
  if (count < l.count || static_cast<std::size_t>(count * Stride(L)) > l.bytes.size() || bytes_ + more > budget_) {
    // The levels before it may still be read by the loop: they go with the
    // next Release.
    keeping_ = false;
    bytes_ -= l.count * Stride(L);
    Drop(L);
    return false;
  }
  l.count = count;
  bytes_ += more;
  return true;
}

void LevelStore::Drop(int L) {
  Level& l = levels_[static_cast<std::size_t>(L)];
  l.held = false;
  l.first = 0;
  l.count = 0;
  l.bytes.Release();
}

bool LevelStore::Complete(int last) const {
  if (!keeping_ || last < 0 || last > kMaxLevel) return false;
  for (int L = 0; L <= last; ++L) {
    if (!Held(L)) return false;
  }
  return true;
}

void LevelStore::Letters(const std::uint8_t* va, char out[12]) const {
  for (int n = 1; n <= 12; ++n) {
    out[n - 1] = n <= vtot_ ? letters_[static_cast<std::size_t>(va[n - 1] & 31)]
                            : static_cast<char>(seed_[static_cast<std::size_t>(sr_bytes::kLetters + n)]);
  }
}

}  // namespace zq
