/*
 * Turns a list of cell home locations into packed per-location attitude counts, then numbers
 * states by walking the cells in order against a shrinking mask of free locations. Build fills the
 * tables, takes the size from the general walk of the solved state, and only then looks for
 * radices that hold for all states. Prepare wraps Build with stricter conditions. Walk tries the
 * fixed-radix path first and falls back to the general one when cells meet, while StrictIndex
 * answers 0 for such states. The walks only read the tables, so they need a successful Build
 * before them.
 */
#include "emulator/prepared_indexer.h"

#include <climits>

#include "emulator/wide_int.h"

namespace zq {

std::uint32_t WithheldLocations(std::int32_t rubSize, std::int32_t ctot) {
  // Only corner locations 1..7 stay open on the 2x2x2; a 3x3x3 move list of
  // "-" side moves only (6 or 9 moves) never reaches the locations on no "-"
  // side (8, 16, 19, 20).
  auto bit = [](int L) { return std::uint32_t{1} << (L - 1); };
  // Stays 0 for any other size or move count, so nothing is withheld then. Size 2 sets bits 7..19
  // (0xFFF80); the four locations of the size 3 case give 0xC8080.
  std::uint32_t w = 0;
  if (rubSize == 2) {
    for (int L = 8; L <= 20; ++L) w |= bit(L);
  } else if (rubSize == 3 && (ctot == 6 || ctot == 9)) {
    w = bit(8) | bit(16) | bit(19) | bit(20);
  }
  return w;
}

bool CellIsScanned(std::int32_t rubSize, std::int32_t nV) { return !(rubSize == 2 && nV == 8); }

// The object is reset first and all input is checked before a table is filled, so a refused call
// leaves an indexer with no cells. The range check on locations also keeps every later lane shift
// within the two words.
bool PreparedIndexer::Build(int count, const std::int32_t* homes, std::int32_t rubSize, std::int32_t ctot,
                            const Arr<CellRecord, 1, 20>& table, std::string& why) {
  *this = PreparedIndexer{};
  if (count < 1 || count > 20) {
    why = "its cell count " + std::to_string(count) + " is outside 1..20";
    return false;
  }
  for (int j = 1; j <= count; ++j) {
    const std::int32_t home = homes[j - 1];
    if (home < 1 || home > 20) {
      why = "the home location " + std::to_string(home) + " of its cell " + std::to_string(j) + " is outside 1..20";
      return false;
    }
    for (int a = 1; a <= 24; ++a) {
      const std::int32_t L = table[home].nAloc[a];
      if (L < 1 || L > 20) {
        why = "the location tables give location " + std::to_string(L) + " for attitude " + std::to_string(a) +
              " of home location " + std::to_string(home);
        return false;
      }
    }
  }
  vtot_ = count;
  withheld_ = WithheldLocations(rubSize, ctot);
  // A withheld location starts with an empty lane, exactly like one an earlier cell took, so the
  // walks need no separate test for it.
  for (int L = 1; L <= 20; ++L)
    if (!(withheld_ >> (L - 1) & 1u)) start_[WordOf(L)] |= kLane << ShiftOf(L);
  for (int n = 0; n < count; ++n) {
    const std::int32_t home = homes[n];
    homes_[n] = home;
    scanned_[n] = CellIsScanned(rubSize, home);
    for (std::uint8_t& L : location_[n]) L = 1;  // no attitude outside 1..24 comes here; keeps one in bounds
    // Running counts per location. They are stored before attitude a is added, so below_ excludes
    // a itself, and after attitude 24 they are the totals. If attitudes 1, 2 and 3 lead to
    // locations 5, 7 and 5, the entry for 3 holds one in lane 5 and one in lane 7, and the entry
    // for 4 holds two in lane 5.
    std::uint64_t counts[2] = {0, 0};
    for (int a = 1; a <= 24; ++a) {
      below_[n][a][0] = counts[0];
      below_[n][a][1] = counts[1];
      const int L = table[home].nAloc[a];
      location_[n][a] = static_cast<std::uint8_t>(L);
      counts[WordOf(L)] += std::uint64_t{1} << ShiftOf(L);  // at most 24 per lane
    }
    total_[n][0] = counts[0];
    total_[n][1] = counts[1];
  }
  // A word qualifies when no cell has a count in the other one. Each cell has 24 attitudes to
  // count and there is at least one cell, so both flags cannot stay true.
  bool inWord[2] = {true, true};
  for (int n = 0; n < count; ++n) {
    inWord[0] = inWord[0] && total_[n][1] == 0;
    inWord[1] = inWord[1] && total_[n][0] == 0;
  }
  oneWord_ = inWord[0] ? 0 : inWord[1] ? 1 : -1;
  cellsInOneWord_ = true;
  for (int n = 0; n < count; ++n) {
    // A cell that spans both words gets no single_ row. It clears cellsInOneWord_, which keeps the
    // fixed walks away from those rows; when oneWord_ is 0 or 1 every cell has its row.
    const int w = total_[n][1] == 0 ? 0 : total_[n][0] == 0 ? 1 : -1;
    if (w < 0) {
      cellsInOneWord_ = false;
      continue;
    }
    word_[n] = static_cast<std::uint8_t>(w);
    for (int a = 1; a <= 24; ++a) single_[n][a] = {below_[n][a][w], kLane << ShiftOf(location_[n][a])};
  }

  // The size: the product of the solved state's radices.
  CellRecord records[20];
  bool overflowed = false;
  // Uses the general walk because the radices are not fixed yet; it needs only the tables filled
  // above.
  WalkSolved(records, size_, overflowed);
  sizeFits_ = !overflowed;
  FixRadices();
  return true;
}

// A repeated home is refused before Build runs, so the earlier contents stay; the refusals after
// Build leave the new tables in place. The return value, not Cells(), tells whether the indexer
// may be used.
bool PreparedIndexer::Prepare(int count, const std::int32_t* homes, std::int32_t rubSize, std::int32_t ctot,
                              const Arr<CellRecord, 1, 20>& table, std::string& why) {
  if (count >= 1 && count <= 20) {
    std::uint32_t seen = 0;
    for (int j = 1; j <= count; ++j) {
      const std::int32_t home = homes[j - 1];
      if (home < 1 || home > 20) break;  // Build names it
      if (seen >> (home - 1) & 1u) {
        why = "the home location " + std::to_string(home) + " is given twice";
        return false;
      }
      seen |= std::uint32_t{1} << (home - 1);
    }
  }
  if (!Build(count, homes, rubSize, ctot, table, why)) return false;
  CellRecord records[20];
  std::int64_t product = 0;
  bool overflowed = false;
  WalkSolved(records, product, overflowed);
  for (int n = 0; n < vtot_; ++n) {
    // Attitude 1 has none below it, so its rank is 1 when its location is open and 0 when that
    // lane is already empty. Unscanned cells have rank 1 in any case.
    if (scanned_[n] && records[n].nAcount != 1) {
      why = "its cell at home location " + std::to_string(homes_[static_cast<std::size_t>(n)]) +
            " sits in a withheld location when solved";
      return false;
    }
  }
  if (!sizeFits_ || size_ < 1) {
    why = "its index space does not fit in 64 bits";
    return false;
  }
  // The fixed digits serve a zone only where they span the index space its
  // search saw.
  if (fixed_ && fixedProduct_ != size_) fixed_ = false;
  return true;
}

// Decides whether every earlier cell, wherever it may sit outside the
// withheld locations, takes the same number of each later cell's attitudes;
// if so, the radices are fixed and the weights are built.
void PreparedIndexer::FixRadices() {
  // Cleared first because each early return below means that the radices depend on the state.
  fixed_ = false;
  auto countAt = [this](int n, int L) {
    return static_cast<int>((total_[n][WordOf(L)] >> ShiftOf(L)) & kLane);
  };
  std::int32_t radix[20]{};
  for (int n = 0; n < vtot_; ++n) {
    radix[n] = 1;
    if (!scanned_[n]) continue;
    // Starts from the attitudes that lead to open locations, then subtracts what each earlier cell
    // takes away. With three attitudes in each of eight open locations, the first three cells get
    // radices 24, 21 and 18. The subtraction assumes the earlier cells sit in different locations,
    // which is why a clash voids the fixed radices.
    int r = 0;
    for (int L = 1; L <= 20; ++L)
      if (!(withheld_ >> (L - 1) & 1u)) r += countAt(n, L);
    for (int i = 0; i < n; ++i) {
      // -1 means no open location seen yet. An earlier cell that can only sit in withheld
      // locations leaves it so and costs this cell nothing.
      int taken = -1;
      for (int a = 1; a <= 24; ++a) {
        const int L = location_[i][a];
        if (withheld_ >> (L - 1) & 1u) continue;
        const int c = countAt(n, L);
        if (taken >= 0 && c != taken) return;
        taken = c;
      }
      if (taken > 0) r -= taken;
    }
    if (r < 1) return;  // no state whose cells sit apart: every one takes the general walk
    radix[n] = r;
  }
  // Runs from the last cell back, so each place value is the product of the radices after it:
  // radices 24, 21, 18 give places 378, 18, 1 and a product of 9072. An unscanned cell keeps its
  // place but has digit weight 0, so its count never enters the sum.
  std::uint64_t weight = 1;  // wraps as the traced recursion's 64-bit arithmetic does
  Wide exact = 1;
  for (int n = vtot_ - 1; n >= 0; --n) {
    place_[n] = weight;
    radix_[n] = radix[n];
    digitWeight_[n] = scanned_[n] ? weight : 0;
    weight *= static_cast<std::uint64_t>(radix[n]);
    exact *= radix[n];
  }
  fixedProduct_ = static_cast<std::int64_t>(weight);
  fixedOverflows_ = exact > static_cast<Wide>(INT64_MAX);
  fixed_ = true;
}

// The walk with the fixed radices. False (the records left unfinished) when
// two cells meet or a cell sits in a withheld location: the radices of the
// later cells are then not the fixed ones.
bool PreparedIndexer::WalkFixed(const std::int8_t* va, CellRecord* records, std::uint64_t& index) const {
  const int vtot = vtot_;
  std::uint64_t clash = 0, sum = 0;
  if (cellsInOneWord_) [[likely]] {
    std::uint64_t free[2] = {start_[0], start_[1]};
    for (int n = 0; n < vtot; ++n) {
      const int a = va[n] & 31;
      const SingleStep& step = single_[n][a];
      std::uint64_t& f = free[word_[n]];
      const std::uint64_t lower = FreeSum(step.below, f);
      sum += lower * digitWeight_[n];
      // Tested before the lane is cleared, otherwise each cell would clash with itself. The loop
      // runs on after a clash and reports it once at the end.
      clash |= ~f & step.lane;
      f &= ~step.lane;
      CellRecord& r = records[n];
      r.nA = a;
      r.nlused = location_[n][a];
      r.nAavail = radix_[n];
      r.nAcount = scanned_[n] ? static_cast<std::int32_t>(lower) + 1 : 1;
    }
  } else {
    std::uint64_t free[2] = {start_[0], start_[1]};
    for (int n = 0; n < vtot; ++n) {
      const int a = va[n] & 31;
      const int L = location_[n][a];
      const std::uint64_t laneOfL = kLane << ShiftOf(L);
      const int w = WordOf(L);
      // Here a cell may have attitudes in both words, so its lower attitudes are counted in each
      // and added.
      const std::uint64_t lower = FreeSum(below_[n][a][0], free[0]) + FreeSum(below_[n][a][1], free[1]);
      sum += lower * digitWeight_[n];
      clash |= ~free[w] & laneOfL;
      free[w] &= ~laneOfL;
      CellRecord& r = records[n];
      r.nA = a;
      r.nlused = L;
      r.nAavail = radix_[n];
      r.nAcount = scanned_[n] ? static_cast<std::int32_t>(lower) + 1 : 1;
    }
  }
  // Zero-based, and set even on a clash; the caller uses it only when the result is true.
  index = sum;
  return clash == 0;
}

std::int64_t PreparedIndexer::WalkGeneral(const std::int8_t* va, CellRecord* records, std::int64_t& product,
                                          bool& overflowed) const {
  const int vtot = vtot_;
  std::uint64_t free[2] = {start_[0], start_[1]};
  std::uint64_t index = 0;  // Horner form: wraps exactly as the traced sum does
  std::int64_t radixProduct = 1;
  bool wrapped = false, zeroRadix = false;
  for (int n = 0; n < vtot; ++n) {
    const int a = va[n] & 31;
    const int L = location_[n][a];
    const std::uint64_t laneOfL = kLane << ShiftOf(L);
    const int w = WordOf(L);
    std::int32_t radix = 1, rank = 1;
    if (scanned_[n]) {
      // Radix and rank are both counted before this cell's own lane is cleared, so its own
      // attitudes are included.
      radix = static_cast<std::int32_t>(FreeSum(total_[n][0], free[0]) + FreeSum(total_[n][1], free[1]));
      const std::uint64_t lower = FreeSum(below_[n][a][0], free[0]) + FreeSum(below_[n][a][1], free[1]);
      rank = (free[w] & laneOfL) != 0 ? static_cast<std::int32_t>(lower) + 1 : 0;
    }
    free[w] &= ~laneOfL;
    // Radices 24 and 21 with digits 5 and 2 give 5 * 21 + 2 = 107, returned as 108. A rank of 0
    // gives digit -1, widened with its sign so that it subtracts one in the wrapping sum.
    index = index * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(static_cast<std::int64_t>(rank - 1));
    wrapped |= __builtin_mul_overflow(radixProduct, static_cast<std::int64_t>(radix), &radixProduct);
    zeroRadix |= radix == 0;
    CellRecord& r = records[n];
    r.nA = a;
    r.nlused = L;
    r.nAavail = radix;
    r.nAcount = rank;
  }
  product = radixProduct;
  // The exact product exceeds the 64-bit range exactly when a multiplication
  // overflowed and no radix was 0 (a 0 makes the exact product 0 again).
  overflowed = wrapped && !zeroRadix;
  return static_cast<std::int64_t>(index + 1);
}

void PreparedIndexer::WalkSolved(CellRecord* records, std::int64_t& product, bool& overflowed) const {
  std::int8_t solved[20];
  for (std::int8_t& a : solved) a = 1;
  WalkGeneral(solved, records, product, overflowed);
}

std::int64_t PreparedIndexer::Walk(const std::int8_t* va, CellRecord* records, std::int64_t& product,
                                   bool& overflowed) const {
  if (fixed_) [[likely]] {
    std::uint64_t index = 0;
    if (WalkFixed(va, records, index)) [[likely]] {
      product = fixedProduct_;
      overflowed = fixedOverflows_;
      return static_cast<std::int64_t>(index + 1);
    }
  }
  // Starts over from the first cell and overwrites every record an unfinished fixed walk left.
  return WalkGeneral(va, records, product, overflowed);
}

std::int64_t PreparedIndexer::StrictIndex(const std::int8_t* va) const {
  std::uint64_t free[2] = {start_[0], start_[1]};
  Wide index = 0;
  for (int n = 0; n < vtot_; ++n) {
    const int a = va[n] & 31;
    const int L = location_[n][a];
    const std::uint64_t laneOfL = kLane << ShiftOf(L);
    const int w = WordOf(L);
    if (scanned_[n]) {
      // Past this test the cell's own attitude is among those counted, so the radix is at least 1
      // and the digit stays below it. An unscanned cell is not tested, but still takes its
      // location.
      if ((free[w] & laneOfL) == 0) return 0;
      const std::uint64_t radix = FreeSum(total_[n][0], free[0]) + FreeSum(total_[n][1], free[1]);
      const std::uint64_t lower = FreeSum(below_[n][a][0], free[0]) + FreeSum(below_[n][a][1], free[1]);
      index = index * static_cast<Wide>(radix) + static_cast<Wide>(lower);
    }
    free[w] &= ~laneOfL;
  }
  // The radices may differ from the solved state's, so the index can pass size_. The comparison is
  // made in Wide, before narrowing to 64 bits.
  if (index + 1 > size_) return 0;
  return static_cast<std::int64_t>(index + 1);
}

}  // namespace zq
