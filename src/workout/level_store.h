// The frontier of the search in memory, in short form: the level being
// expanded and the level its children make, so that the level loop takes its
// parents from memory instead of reading the search file back.
//
// Record j of level L (counted from the level's first record) is held as
//   its moves MC(1:L), then its attitudes VA(1:Vtot):  L + Vtot bytes.
// Every other byte of a record is the seed's: a child is its parent's record
// with a new number, index, move count, last move, attitudes and letters, so
// the record number, the index, the seed's bytes and the short form give
// back the whole record (letters from the attitudes).
//
// The levels are kept while the two at hand fit the share of the memory
// budget left to them; once they outgrow it no level is kept from then on,
// and the loop reads its parents back from the search file.
//
// Beside it, the state list's states (ListStore): the states with the
// lowest indices found so far, at most as many as the list shows, in short
// form with their index, taken from each level while it is in memory, so
// that the export writes the list without reading the search file back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/sr_record.h"
#include "services/big_array.h"
#include "workout/search_state.h"

namespace zq {

class LevelStore {
 public:
  // A new search of `vtot` cells whose seed record is `seed`; `letters` is
  // the letter of each attitude (& 31). The levels may take `budget` bytes.
  void Start(int vtot, const std::uint8_t seed[kSrBytes], const char letters[32], std::int64_t budget);
  void Release();

  int Stride(int L) const { return L + vtot_; }
  bool Held(int L) const { return L >= 0 && L <= kMaxLevel && levels_[static_cast<std::size_t>(L)].held; }
  // Record n (its number in the search file) of a held level L.
  const std::uint8_t* Record(int L, std::int64_t n) const {
    const Level& l = levels_[static_cast<std::size_t>(L)];
    return l.bytes.data() + (n - l.first) * Stride(L);
  }
  std::uint8_t* Slot(int L, std::int64_t n) {
    Level& l = levels_[static_cast<std::size_t>(L)];
    return l.bytes.data() + (n - l.first) * Stride(L);
  }

  // Level L starts at record `first` and will hold at most `bound` records;
  // the levels before L - 1 are dropped. False when the levels are no longer
  // kept or that cannot be reserved (from then on no level is kept; those
  // held stay until Release).
  bool Open(int L, std::int64_t first, std::int64_t bound);
  // Level L now holds records up to `last`: false, with level L dropped and
  // no level kept from then on, once the levels take more than the budget.
  bool Grow(int L, std::int64_t last);

  // The first level that could not be kept (-1 while every level was).
  int SpilledAt() const { return spilledAt_; }

  const std::uint8_t* seed() const { return seed_.data(); }
  // The 12 letters a record of attitudes `va` shows (cVAsymb(1:12)).
  void Letters(const std::uint8_t* va, char out[12]) const;

 private:
  struct Level {
    bool held = false;
    std::int64_t first = 0;
    std::int64_t count = 0;
    BigArray<std::uint8_t> bytes;
  };
  void Drop(int L);

  int vtot_ = 0;
  std::array<std::uint8_t, kSrBytes> seed_{};
  std::array<char, 32> letters_{};
  std::int64_t budget_ = 0;
  std::int64_t bytes_ = 0;  // of the levels held
  bool keeping_ = false;
  int spilledAt_ = -1;
  std::array<Level, kMaxLevel + 1> levels_{};
};

class Team;

// The states the state list shows, gathered level by level while the levels
// are in memory. Entry j of level L: the index (4 bytes, little-endian), then
// the short form of its record (L moves, Vtot attitudes); each level's
// entries in increasing index. After level L is added, the entries are the
// found states whose index is at most Cut(): the `limit` lowest indices found
// so far (all of them while fewer are found).
class ListStore {
 public:
  void Start(std::int64_t limit, int vtot, std::int64_t indexSpace);
  void Release();
  // Every level up to `last` was added: the list can be made from here.
  bool Complete(int last) const { return keeping_ && through_ == last; }
  // Level L, whole in `levels` and `found`, with `words` the visited log's
  // words. False, and nothing kept from then on, when the level is not
  // in memory or the entries cannot have their memory.
  bool AddLevel(int L, const LevelStore& levels, const FoundTables& found, const std::uint64_t* words, Team& team);

  std::int64_t Cut() const { return cut_; }
  int Stride(int L) const { return 4 + L + vtot_; }
  std::int64_t Count(int L) const { return levels_[static_cast<std::size_t>(L)].count; }
  // The first entry of level L whose index is k or more (Count(L) if none).
  std::int64_t LowerBound(int L, std::int64_t k) const;
  const std::uint8_t* Entry(int L, std::int64_t j) const {
    return levels_[static_cast<std::size_t>(L)].bytes.data() + j * Stride(L);
  }
  static std::int64_t IndexOf(const std::uint8_t* entry) {
    return static_cast<std::int64_t>(entry[0]) | static_cast<std::int64_t>(entry[1]) << 8 |
           static_cast<std::int64_t>(entry[2]) << 16 | static_cast<std::int64_t>(entry[3]) << 24;
  }

 private:
  struct Level {
    std::vector<std::uint8_t> bytes;
    std::int64_t count = 0;
  };
  bool keeping_ = false;
  int through_ = -1;
  int vtot_ = 0;
  std::int64_t limit_ = 0;
  std::int64_t R_ = 0;
  std::int64_t cut_ = 0;
  std::array<Level, kMaxLevel + 1> levels_{};
};

}  // namespace zq
