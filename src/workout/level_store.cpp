#include "workout/level_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zq {

LevelStore& Levels = *new LevelStore;

namespace {
std::int64_t budgetSetting = -1;  // -1: the default
}  // namespace

void SetLevelStoreBudget(std::int64_t bytes) { budgetSetting = bytes; }

std::int64_t LevelStoreBudget() {
  if (budgetSetting >= 0) return budgetSetting;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize / 4;
}

void LevelStore::Start(int vtot, const std::uint8_t seed[kSrBytes], const char letters[32], std::int64_t keepAll,
                       std::int64_t budget) {
  Release();
  vtot_ = std::clamp(vtot, 0, 20);
  std::memcpy(seed_.data(), seed, kSrBytes);
  std::memcpy(letters_.data(), letters, letters_.size());
  keepAll_ = keepAll;
  budget_ = budget;
  keepingAll_ = true;
}

void LevelStore::Release() {
  for (int L = 0; L <= kMaxLevel; ++L) Drop(L);
  keepingAll_ = false;
}

bool LevelStore::Open(int L, std::int64_t first, std::int64_t bound) {
  if (L < 0 || L > kMaxLevel) return false;
  Drop(L);
  Level& l = levels_[static_cast<std::size_t>(L)];
  // Only the pages written are ever taken: the bound reserves addresses.
  if (bound < 0 || bound > (std::int64_t{1} << 40) / Stride(L) ||
      !l.bytes.Allocate(static_cast<std::size_t>(std::max<std::int64_t>(bound, 1) * Stride(L)), false)) {
    keepingAll_ = false;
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
  if (count < 0 || static_cast<std::size_t>(count * Stride(L)) > l.bytes.size() ||
      count * Stride(L) + (L > 0 ? Bytes(L - 1) : 0) > budget_) {
    Drop(L);
    return false;
  }
  l.count = count;
  return true;
}

void LevelStore::Close(int L, std::int64_t last) {
  if (!Grow(L, last)) {
    keepingAll_ = false;
  } else if (keepingAll_) {
    std::int64_t all = 0;
    for (int k = 0; k <= L; ++k) all += Held(k) ? Bytes(k) : 0;
    keepingAll_ = all <= keepAll_;
  }
  // The loop goes on from level L alone.
  if (!keepingAll_) {
    for (int k = 0; k < L; ++k) Drop(k);
  }
}

void LevelStore::Drop(int L) {
  if (L < 0 || L > kMaxLevel) return;
  Level& l = levels_[static_cast<std::size_t>(L)];
  if (l.held) keepingAll_ = false;
  l.held = false;
  l.first = 0;
  l.count = 0;
  l.bytes.Release();
}

bool LevelStore::Complete(int last) const {
  if (!keepingAll_ || last < 0 || last > kMaxLevel) return false;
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
