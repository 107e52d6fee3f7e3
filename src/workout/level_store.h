// The levels' records in memory, in short form, so that the level loop on
// several threads takes its parents from memory instead of reading the
// search file back, and the export makes the state list without it.
//
// Record j of level L (counted from the level's first record) is held as
//   its moves MC(1:L), then its attitudes VA(1:Vtot):  L + Vtot bytes.
// Every other byte of a record is the seed's: a child is its parent's record
// with a new number, index, move count, last move, attitudes and letters, so
// the record number, the index, the seed's bytes and the short form give
// back the whole record (letters from the attitudes).
//
// They are kept only while all of them fit the state list's share of the
// export's memory (47 bytes per listed state, so the levels of a search of up
// to some millions of states), and only for an index space that can fit it:
// past it every level is dropped, and the loop reads its parents back from
// the file, as the export then does its records.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/sr_record.h"
#include "workout/big_array.h"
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
  // false when the levels are no longer kept or that cannot be reserved
  // (from then on no level is kept; those held stay until Release).
  bool Open(int L, std::int64_t first, std::int64_t bound);
  // Level L now holds records up to `last`: false, with level L dropped and
  // no level kept from then on, once the levels take more than the budget.
  bool Grow(int L, std::int64_t last);

  // Every level 0..last is held: the export can take its records from here.
  bool Complete(int last) const;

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
  std::array<Level, kMaxLevel + 1> levels_{};
};

// The search's store, for the run (never destroyed, like Found).
extern LevelStore& Levels;

}  // namespace zq
