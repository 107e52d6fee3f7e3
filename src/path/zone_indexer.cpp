#include "path/zone_indexer.h"

#include "config/ein.h"
#include "emulator/indexer_data.h"
#include "emulator/wide_int.h"

namespace zq::path {

namespace {


// The locations withheld for the zone's puzzle size and move count, and whether
// a cell at a home location is scanned, as the state indexer decides them
// (it reads the run-wide copies, which are set to the zone's for the question).
struct ZoneRules {
  std::uint32_t withheld;
  bool scanned[21];
};

ZoneRules RulesFor(const EinRecord& zone) {
  const std::int32_t rubSize = Work.RubSize, ctot = Work.Ctot;
  Work.RubSize = zone.RubSize;
  Work.Ctot = zone.Ctot;
  ZoneRules r{};
  r.withheld = WithheldLocations();
  for (int L = 1; L <= 20; ++L) r.scanned[L] = CellIsScanned(L);
  Work.RubSize = rubSize;
  Work.Ctot = ctot;
  return r;
}

}  // namespace

bool ZoneIndexer::Prepare(const EinRecord& zone, std::string& why) {
  cells_.clear();
  homes_.clear();
  size_ = 0;
  if (zone.Vtot < 1 || zone.Vtot > 20) {
    why = "its cell count " + std::to_string(zone.Vtot) + " is outside 1..20";
    return false;
  }
  const ZoneRules rules = RulesFor(zone);
  withheld_ = rules.withheld;
  std::uint32_t homesSeen = 0;
  for (int j = 1; j <= zone.Vtot; ++j) {
    const std::int32_t home = zone.V[j];
    if (home < 1 || home > 20) {
      why = "the home location " + std::to_string(home) + " of its cell " + std::to_string(j) +
            " is outside 1..20";
      return false;
    }
    if (homesSeen & Bit(home)) {
      why = "the home location " + std::to_string(home) + " is given twice";
      return false;
    }
    homesSeen |= Bit(home);
    Cell c;
    c.home = static_cast<std::uint8_t>(home);
    c.scanned = rules.scanned[home];
    std::uint32_t byLocation[21] = {};
    for (int a = 1; a <= 24; ++a) {
      const int L = AlV[home].nAloc[a];  // 1..20, checked when the table was read
      c.location[a] = static_cast<std::uint8_t>(L);
      byLocation[L] |= std::uint32_t{1} << (a - 1);
    }
    auto fill = [&](std::uint32_t* table, int entries, int firstLocation) {
      bool any = false;
      for (int t = 0; t < entries; ++t) {
        std::uint32_t blocked = 0;
        for (int b = 0; (1 << b) < entries; ++b)
          if (t >> b & 1) blocked |= byLocation[firstLocation + b];
        table[t] = blocked;
        any |= blocked != 0;
      }
      return any;
    };
    c.corners = fill(c.blockedByCorners, 256, 1);
    c.middle = fill(c.blockedByMiddle, 256, 9);
    c.last = fill(c.blockedByLast, 16, 17);
    const std::uint32_t* byChunk[3] = {c.blockedByCorners, c.blockedByMiddle, c.blockedByLast};
    const bool used[3] = {c.corners, c.middle, c.last};
    const unsigned shifts[3] = {0, 8, 16}, masks[3] = {0xFFu, 0xFFu, 0xFu};
    for (int k = 0; k < 3; ++k) {
      if (!used[k]) continue;
      const int slot = c.chunks++;
      c.shift[slot] = shifts[k];
      c.mask[slot] = masks[k];
      for (int a = 1; a <= 24; ++a)
        for (unsigned t = 0; t <= masks[k]; ++t) {
          const unsigned below = Count(byChunk[k][t] & ((std::uint32_t{1} << (a - 1)) - 1));
          c.digit[slot][a][t] = static_cast<std::uint8_t>(slot == 0 ? static_cast<unsigned>(a - 1) - below : below);
        }
    }
    cells_.push_back(c);
    homes_.push_back(home);
  }

  // The index space is what the zone's own search saw: the product of the
  // radices of its solved state.
  std::uint8_t solved[20];
  for (std::uint8_t& a : solved) a = 1;
  Wide product = 1;
  std::uint32_t taken = withheld_;
  for (Cell& c : cells_) {
    std::int32_t radix = 1;
    if (c.scanned) {
      const std::uint32_t blocked = Blocked(c, taken);
      radix = 24 - Count(blocked);
      if (blocked & 1u) {
        why = "its cell at home location " + std::to_string(c.home) + " sits in a withheld location when solved";
        return false;
      }
    }
    taken |= Bit(c.location[solved[c.home - 1]]);
    product *= radix;
  }
  if (product < 1 || product > static_cast<Wide>(INT64_MAX)) {
    why = "its index space does not fit in 64 bits";
    return false;
  }
  size_ = static_cast<std::int64_t>(product);

  // Weights for the walk with fixed radices: when every earlier cell, wherever
  // it sits outside the withheld locations, blocks the same number of a cell's
  // attitudes, the radices of the cells do not depend on the state (as long as
  // the cells sit apart), and each digit has a fixed weight.
  fixed_ = true;
  std::vector<std::int32_t> radix(cells_.size(), 1);
  for (std::size_t n = 0; n < cells_.size(); ++n) {
    if (!cells_[n].scanned) continue;
    radix[n] = 24 - Count(Blocked(cells_[n], withheld_));
    for (std::size_t i = 0; i < n; ++i) {
      int blockedByI = -1;
      for (int a = 1; a <= 24; ++a) {
        const int L = cells_[i].location[a];
        if (withheld_ & Bit(L)) continue;
        const int count = Count(Blocked(cells_[n], Bit(L)));
        if (blockedByI >= 0 && count != blockedByI) fixed_ = false;
        blockedByI = count;
      }
      if (!cells_[i].scanned) fixed_ = false;  // it may sit in a withheld location
      if (blockedByI > 0) radix[n] -= blockedByI;
    }
  }
  std::uint64_t weight = 1;
  Wide fixedProduct = 1;
  for (std::size_t n = cells_.size(); n-- > 0;) {
    cells_[n].weight = weight;
    cells_[n].radix = radix[n];
    weight *= static_cast<std::uint64_t>(radix[n] > 0 ? radix[n] : 0);
    fixedProduct *= radix[n];
  }
  if (fixedProduct != product) fixed_ = false;
  return true;
}

// The walk of the state indexer itself: each cell's radix from the locations
// taken so far, its digit the rank of its attitude among the open ones.
std::int64_t ZoneIndexer::IndexAnyRadices(const std::uint8_t* s) const {
  std::uint32_t taken = withheld_;
  Wide index = 0;
  for (const Cell& c : cells_) {
    const unsigned a = s[c.home - 1];
    if (a - 1u > 23u) return 0;
    std::int32_t radix = 1, rank = 1;
    if (c.scanned) {
      const std::uint32_t blocked = Blocked(c, taken);
      const std::uint32_t bit = std::uint32_t{1} << (a - 1);
      if (blocked & bit) return 0;
      radix = 24 - Count(blocked);
      rank = static_cast<std::int32_t>(a) - Count(blocked & (bit - 1));
    }
    taken |= Bit(c.location[a]);
    index = index * radix + (rank - 1);
  }
  if (index + 1 > size_) return 0;
  return static_cast<std::int64_t>(index + 1);
}

}  // namespace zq::path
