#include "workout/level_store.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "io/io.h"
#include "workout/bitlog.h"
#include "workout/team.h"

namespace zq {

void LevelStore::Start(int vtot, const std::uint8_t seed[kSrBytes], const char letters[32], std::int64_t budget) {
  Release();
  vtot_ = std::clamp(vtot, 0, 20);
  std::memcpy(seed_.data(), seed, kSrBytes);
  std::memcpy(letters_.data(), letters, letters_.size());
  budget_ = budget;
  keeping_ = true;
  spilledAt_ = -1;
}

void LevelStore::Release() {
  for (int L = 0; L <= kMaxLevel; ++L) Drop(L);
  keeping_ = false;
}

bool LevelStore::Open(int L, std::int64_t first, std::int64_t bound) {
  if (!keeping_ || L < 0 || L > kMaxLevel) return false;
  // Only the parents of level L stay beside it.
  for (int k = 0; k < L - 1; ++k) Drop(k);
  Level& l = levels_[static_cast<std::size_t>(L)];
  // The bound only reserves addresses: the pages written are the ones taken.
  const std::int64_t most = std::min(bound, budget_ / Stride(L));
  const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(most, 1) * Stride(L));
  if (l.held || !l.bytes.Allocate(bytes)) {
    // Memory the levels cannot have is the same as a share they outgrow:
    // the parents are read back from the search file, which holds them all.
    if (!l.held) {
      io::ErrorLine(io::MemoryLine("the search", bytes, "to keep level " + std::to_string(L) + "'s records") +
                    "; it reads its levels back from the search file from here on");
    }
    keeping_ = false;
    if (spilledAt_ < 0) spilledAt_ = L;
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
    if (spilledAt_ < 0) spilledAt_ = L;
    Drop(L);
    return false;
  }
  l.count = count;
  bytes_ += more;
  return true;
}

void LevelStore::Drop(int L) {
  Level& l = levels_[static_cast<std::size_t>(L)];
  bytes_ -= l.count * Stride(L);
  l.held = false;
  l.first = 0;
  l.count = 0;
  l.bytes.Release();
}

void LevelStore::Letters(const std::uint8_t* va, char out[12]) const {
  for (int n = 1; n <= 12; ++n) {
    out[n - 1] = n <= vtot_ ? letters_[static_cast<std::size_t>(va[n - 1] & 31)]
                            : static_cast<char>(seed_[static_cast<std::size_t>(sr_bytes::kLetters + n)]);
  }
}

void ListStore::Start(std::int64_t limit, int vtot, std::int64_t indexSpace) {
  Release();
  limit_ = limit;
  vtot_ = std::clamp(vtot, 0, 20);
  R_ = indexSpace;
  cut_ = indexSpace;
  keeping_ = limit > 0 && indexSpace >= 1 && indexSpace <= 0xFFFFFFFF;
}

void ListStore::Release() {
  for (Level& l : levels_) {
    std::vector<std::uint8_t>().swap(l.bytes);
    l.count = 0;
  }
  keeping_ = false;
  through_ = -1;
}

std::int64_t ListStore::LowerBound(int L, std::int64_t k) const {
  std::int64_t lo = 0, hi = Count(L);
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (IndexOf(Entry(L, mid)) < k) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool ListStore::AddLevel(int L, const LevelStore& levels, const FoundTables& found, const std::uint64_t* words,
                         Team& team) {
  if (!keeping_ || L != through_ + 1 || L > kMaxLevel || !levels.Held(L) || !found.kept() ||
      found.record.size() != static_cast<std::size_t>(R_)) {
    Release();
    return false;
  }
  // The new cut: the index of the limit-th state found, counting the log's
  // bits word by word (bits 1..60 of each).
  const std::int64_t lastWord = (R_ - 1) / kBitsPerWord;
  std::int64_t seen = 0;
  bool cut = false;
  for (std::int64_t w = 0; w <= lastWord && !cut; ++w) {
    const int n = std::popcount(words[w]);
    if (seen + n < limit_) {
      seen += n;
      continue;
    }
    for (int bit = 1; bit <= kBitsPerWord && !cut; ++bit) {
      if ((words[w] >> bit & 1u) != 0 && ++seen == limit_) {
        cut_ = std::min(R_, w * kBitsPerWord + bit);
        cut = true;
      }
    }
  }
  if (!cut) cut_ = R_;
  // What the earlier levels hold above it can no longer be listed.
  for (int k = 0; k < L; ++k) {
    Level& l = levels_[static_cast<std::size_t>(k)];
    l.count = LowerBound(k, cut_ + 1);
    l.bytes.resize(static_cast<std::size_t>(l.count * Stride(k)));
  }
  // Level L's states up to the cut, in index order: the log's set bits
  // whose distance is the level's, counted per part of the words, then
  // copied from the level store.
  const unsigned M = team.size();
  const auto span = static_cast<std::size_t>((cut_ - 1) / kBitsPerWord + 1);
  const auto mark = static_cast<std::uint8_t>(L + 1);
  const std::int64_t cutAt = cut_;
  auto each = [&](unsigned m, auto&& visit) {
    const Share part = ShareOf(span, m, M);
    for (std::size_t w = part.begin; w < part.end; ++w) {
      for (std::uint64_t bits = words[w] & ~std::uint64_t{1}; bits != 0; bits &= bits - 1) {
        const std::int64_t h = static_cast<std::int64_t>(w) * kBitsPerWord + std::countr_zero(bits);
        if (h > cutAt) return;
        if (found.distance[static_cast<std::size_t>(h - 1)] == mark) visit(h);
      }
    }
  };
  std::vector<std::int64_t> base(M + 1, 0);
  team.Run([&](unsigned m) {
    std::int64_t n = 0;
    each(m, [&](std::int64_t) { ++n; });
    base[m + 1] = n;
  });
  for (unsigned m = 0; m < M; ++m) base[m + 1] += base[m];
  Level& l = levels_[static_cast<std::size_t>(L)];
  try {
    l.bytes.resize(static_cast<std::size_t>(base[M] * Stride(L)));
  } catch (const std::bad_alloc&) {
    io::ErrorLine(io::MemoryLine("the search", static_cast<std::uint64_t>(base[M] * Stride(L)),
                                 "to keep the state list's states of level " + std::to_string(L)) +
                  "; the export reads them back from the search file");
    Release();
    return false;
  }
  l.count = base[M];
  const std::size_t bytes = static_cast<std::size_t>(L + vtot_);
  team.Run([&](unsigned m) {
    std::uint8_t* dst = l.bytes.data() + base[m] * Stride(L);
    each(m, [&](std::int64_t h) {
      for (int b = 0; b < 4; ++b) dst[b] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(h) >> (8 * b));
      std::memcpy(dst + 4, levels.Record(L, found.record[static_cast<std::size_t>(h - 1)]), bytes);
      dst += Stride(L);
    });
  });
  through_ = L;
  return true;
}

}  // namespace zq
