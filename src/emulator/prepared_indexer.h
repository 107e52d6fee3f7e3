// The prepared indexer: the state index of one zone's cells from tables built
// once for the zone, with the same index, radices, ranks and index-space size
// as the traced recursion (indexer.cpp) gives for those cells. It is built
// from the zone's home locations in cell order, its puzzle size and move
// count (which decide the withheld locations and the scanned cells) and the
// location tables read from "Data-Indexer.txt"; nothing run-wide is read.
//
// Per cell n in order (the last cell least significant):
//   index = index * radix(n) + digit(n),  finally + 1
// where radix(n) counts the attitudes of cell n whose location is still free
// and digit(n) those of them below its own attitude. Free locations are kept
// as lanes of 5 bits (0x1F free, 0 taken or withheld) in two words, the
// corner locations 1..8 in one and the edge locations 9..20 in the other; per
// cell and attitude a word of lanes holds, per location, how many attitudes
// below it lead there. Masking one by the other and multiplying by a 1 in
// every lane adds the lanes into the top one.
//
// In the usual configurations (corners among corners, edges among edges) the
// radices do not depend on the state: wherever an earlier cell sits, it takes
// the same number of a later cell's attitudes. The index is then a sum of
// independent products digit(n) * weight(n), with the weights (products of
// the later radices) built once, and no cell waits for the one before it.
// A state whose cells meet in one location (never a reachable state) takes
// the general walk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "emulator/indexer.h"
#include "symbols/arr.h"

namespace zq {

// The locations withheld for every cell under a puzzle size and move count:
// bit L-1 set for a withheld location L.
std::uint32_t WithheldLocations(std::int32_t rubSize, std::int32_t ctot);

// Whether the scan counts a cell of home location nV under a puzzle size; a
// cell it passes over (RubSize 2, home location 8) has radix 1 and digit 0.
bool CellIsScanned(std::int32_t rubSize, std::int32_t nV);

class PreparedIndexer {
 public:
  // Builds the tables for `count` cells of home locations homes[0..count-1]
  // (read only when count is 1..20) under the puzzle size and move count,
  // from the location tables `table` (nAloc of each home location). False,
  // with the reason in `why`, when a count, home location or table location
  // is outside 1..20. Any cells may be built, two at one home included: the
  // index is then the traced recursion's.
  bool Build(int count, const std::int32_t* homes, std::int32_t rubSize, std::int32_t ctot,
             const Arr<CellRecord, 1, 20>& table, std::string& why);

  // Build for a zone whose tables a search wrote: it refuses, besides, a home
  // location given twice, a cell whose solved place is withheld, and an index
  // space beyond 64 bits.
  bool Prepare(int count, const std::int32_t* homes, std::int32_t rubSize, std::int32_t ctot,
               const Arr<CellRecord, 1, 20>& table, std::string& why);

  int Cells() const { return vtot_; }
  // The home locations, in cell order.
  std::span<const int> Homes() const { return {homes_, static_cast<std::size_t>(vtot_)}; }

  // The size of the index space of the solved state: the product of its
  // radices (wrapped to 64 bits as the traced sums are; SizeFits is false
  // when it had to be).
  std::int64_t Size() const { return size_; }
  bool SizeFits() const { return sizeFits_; }

  // Where the radices do not depend on the state, the index less 1 is a
  // number whose digits are the cells', the first cell's the most
  // significant: cell n (0-based) has this radix and place value. False when
  // they depend on the state.
  bool FixedRadices() const { return fixed_; }
  std::int32_t Radix(std::size_t n) const { return radix_[n]; }
  std::uint64_t Weight(std::size_t n) const { return place_[n]; }
  // Whether every cell's locations lie in one word (corners only, or edges only).
  bool OneWord() const { return oneWord_ >= 0; }

  // The fast path: the index of the attitudes va[n] of cell n+1, in cell
  // order, each 1..24 (the caller checks). It is the traced recursion's
  // index: a cell whose own location is taken has digit -1, and the sums wrap
  // in 64 bits.
  std::int64_t Index(const std::int8_t* va) const {
    if (fixed_) return oneWord_ >= 0 ? FixedIndex<true>(va) : FixedIndex<false>(va);
    return oneWord_ >= 0 ? GeneralIndex<true>(va) : GeneralIndex<false>(va);
  }

  // The index with radices that depend on the locations the earlier cells
  // took: each digit is the rank of a cell's attitude among those still free.
  // kOne: every cell's locations lie in one word of the free mask (OneWord()),
  // so only that word is counted.
  template <bool kOne>
  std::int64_t GeneralIndex(const std::int8_t* va) const {
    const int vtot = vtot_;
    std::uint64_t free[2] = {start_[0], start_[1]};
    std::uint64_t index = 0;  // wraps as the traced recursion's 64-bit sums do
    for (int n = 0; n < vtot; ++n) {
      const int a = va[n] & 31;
      const int L = location_[n][a];
      const std::uint64_t laneOfL = kLane << ShiftOf(L);
      const int w = WordOf(L);
      if (scanned_[n]) [[likely]] {
        const std::uint64_t* below = below_[n][a];
        const std::uint64_t* total = total_[n];
        std::uint64_t radix, lower;
        if constexpr (kOne) {
          radix = FreeSum(total[oneWord_], free[oneWord_]);
          lower = FreeSum(below[oneWord_], free[oneWord_]);
        } else {
          radix = FreeSum(total[0], free[0]) + FreeSum(total[1], free[1]);
          lower = FreeSum(below[0], free[0]) + FreeSum(below[1], free[1]);
        }
        // An attitude whose own location is taken has no rank: its digit is -1.
        const std::uint64_t digit = (free[w] & laneOfL) != 0 ? lower : ~std::uint64_t{0};
        index = index * radix + digit;
      }
      // Its location is taken for the cells after it, scanned or not.
      free[w] &= ~laneOfL;
    }
    return static_cast<std::int64_t>(index + 1);
  }

  // With fixed radices (FixedRadices()) each digit needs only the locations
  // the earlier cells took, so the cells' products are independent of each
  // other. kVtot: the cell count when the caller knows it (Cells()), else 0.
  template <bool kOne, int kVtot = 0>
  std::int64_t FixedIndex(const std::int8_t* va) const {
    std::uint64_t clash = 0;
    const std::uint64_t index = FixedSum<kOne, kVtot>(va, clash);
    if (clash != 0) [[unlikely]] return GeneralIndex<kOne>(va);
    return static_cast<std::int64_t>(index + 1);
  }

  // The full walk: the index as Index() gives it, and per cell n (0-based)
  // what the traced recursion leaves in its record: records[n].nA, .nlused
  // (the location it takes), .nAavail (its radix) and .nAcount (the rank,
  // from 1, of its attitude among the open ones; 0 if absent). `product` is
  // the product of the radices (wrapped to 64 bits) and `overflowed` says
  // whether its exact value passes the 64-bit range. The attitudes are 1..24
  // (the caller checks).
  std::int64_t Walk(const std::int8_t* va, CellRecord* records, std::int64_t& product, bool& overflowed) const;

  // The index (1..Size()) of a state given by home location: s[L-1] is the
  // attitude of the cell whose home location is L. 0 when the state has no
  // index: an attitude outside 1..24, a scanned cell in a location already
  // taken (withheld or an earlier cell's), or an index beyond Size().
  std::int64_t IndexByHome(const std::uint8_t* s) const {
    std::int8_t va[20];
    for (int n = 0; n < vtot_; ++n) {
      const unsigned a = s[homes_[static_cast<std::size_t>(n)] - 1];
      if (a - 1u > 23u) [[unlikely]] return 0;
      va[n] = static_cast<std::int8_t>(a);
    }
    if (fixed_) [[likely]] {
      std::uint64_t clash = 0;
      const std::uint64_t index = oneWord_ >= 0 ? FixedSum<true, 0>(va, clash) : FixedSum<false, 0>(va, clash);
      if (clash == 0) [[likely]] return static_cast<std::int64_t>(index + 1);
    }
    return StrictIndex(va);
  }

 private:
  static constexpr std::uint64_t kLane = 0x1F;
  static constexpr std::uint64_t kAddLanes = [] {
    std::uint64_t k = 0;
    for (int lane = 0; lane < 12; ++lane) k |= std::uint64_t{1} << (5 * lane);
    return k;
  }();
  // (L is 1..20 wherever these are used: the tables hold no other location.)
  static constexpr int WordOf(int L) { return L <= 8 ? 0 : 1; }
  static constexpr int ShiftOf(int L) { return 5 * (L <= 8 ? L - 1 : L - 9); }
  // The sum of the lanes of `counts` where `free` holds 0x1F: the product
  // gathers every lane into lane 11; no lane sum passes 24, so none carries.
  static std::uint64_t FreeSum(std::uint64_t counts, std::uint64_t free) {
    return (((counts & free) * kAddLanes) >> 55) & kLane;
  }

  // The sum of the fixed-radix digits times their weights; `clash` is not 0
  // when a cell sits in a location already taken (the sum is then not the index).
  template <bool kOne, int kVtot>
  std::uint64_t FixedSum(const std::int8_t* va, std::uint64_t& clash) const {
    const int vtot = kVtot > 0 ? kVtot : vtot_;
    std::uint64_t index = 0;
    if constexpr (kOne) {
      std::uint64_t free = start_[oneWord_];
      for (int n = 0; n < vtot; ++n) {
        const SingleStep& step = single_[n][va[n] & 31];
        index += FreeSum(step.below, free) * digitWeight_[n];
        clash |= ~free & step.lane;
        free &= ~step.lane;
      }
    } else {
      std::uint64_t free[2] = {start_[0], start_[1]};
      if (cellsInOneWord_) [[likely]] {
        // Each cell's locations lie in one word, its own: one count per cell.
        for (int n = 0; n < vtot; ++n) {
          const SingleStep& step = single_[n][va[n] & 31];
          std::uint64_t& f = free[word_[n]];
          index += FreeSum(step.below, f) * digitWeight_[n];
          clash |= ~f & step.lane;
          f &= ~step.lane;
        }
        return index;
      }
      for (int n = 0; n < vtot; ++n) {
        const int a = va[n] & 31;
        const int L = location_[n][a];
        const std::uint64_t laneOfL = kLane << ShiftOf(L);
        const int w = WordOf(L);
        const std::uint64_t* below = below_[n][a];
        index += (FreeSum(below[0], free[0]) + FreeSum(below[1], free[1])) * digitWeight_[n];
        clash |= ~free[w] & laneOfL;
        free[w] &= ~laneOfL;
      }
    }
    return index;
  }

  std::int64_t StrictIndex(const std::int8_t* va) const;
  bool WalkFixed(const std::int8_t* va, CellRecord* records, std::uint64_t& index) const;
  std::int64_t WalkGeneral(const std::int8_t* va, CellRecord* records, std::int64_t& product, bool& overflowed) const;
  // The general walk of the solved state (every attitude 1), into records[0..19].
  void WalkSolved(CellRecord* records, std::int64_t& product, bool& overflowed) const;
  void FixRadices();

  // For a cell whose locations lie in one word (word_[n]): below_[n][a] of
  // that word and the lane of location_[n][a], packed tight so that a cell
  // costs two loads from one short row.
  struct SingleStep {
    std::uint64_t below;
    std::uint64_t lane;
  };

  int vtot_ = 0;
  int oneWord_ = -1;   // the word that holds every cell's locations, else -1
  bool cellsInOneWord_ = false;  // each cell's locations lie in one word (word_)
  bool fixed_ = false;
  bool sizeFits_ = false;
  bool fixedOverflows_ = false;      // the exact product of the fixed radices passes 64 bits
  std::int64_t size_ = 0;
  std::int64_t fixedProduct_ = 0;    // the product of the fixed radices, wrapped
  std::uint64_t start_[2]{};         // free lanes before any cell
  std::uint32_t withheld_ = 0;
  alignas(64) SingleStep single_[20][32]{};
  std::uint64_t below_[20][32][2]{};     // [cell][attitude][word]; attitudes 0 and 25..31 lead nowhere
  std::uint64_t total_[20][2]{};         // [cell][word]: every attitude
  std::uint64_t digitWeight_[20]{};      // fixed radices: weight of a digit, 0 when the cell is not scanned
  std::uint64_t place_[20]{};            // fixed radices: product of the later radices
  std::int32_t radix_[20]{};             // fixed radices: each cell's
  std::uint8_t location_[20][32]{};      // [cell][attitude] -> location 1..20 (1 for no attitude)
  bool scanned_[20]{};
  std::uint8_t word_[20]{};
  // Held in place, not on the heap: the search's tables hold an indexer, and
  // a run that stops while its threads work must not free anything they read.
  int homes_[20] = {};
};

}  // namespace zq
