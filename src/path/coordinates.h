// A zone's cells followed as two numbers instead of as attitudes: where its
// pieces are (the arrangement of its cells over the places they fill) and how
// they are turned (each place's twist). A move takes each number to the next
// by a small table, and a copy of the zone's distance table laid out by the
// two numbers gives the Discord: a child then costs two table look-ups instead
// of moving the zone's cells and indexing them.
//
// This takes a zone whose cells are all of one kind (corners or edges), fill
// exactly their own home places, and whose places the stage's moves only
// shuffle among themselves: the 3x3x3's seven corners or nine edges under the
// "-" moves, for instance. Each such cell's attitude is a place and one of
// its three (corner) or two (edge) turns there, counted so that a move's
// effect on a turn depends only on the place: this is checked on every cell,
// attitude and move of the stage before the zone is taken.
#pragma once

#include <cstdint>
#include <vector>

#include "path/packed.h"
#include "path/path_finder.h"

namespace zq::path {

struct Coordinates {
  int places = 0;                     // the places (and cells) of the zone
  int turns = 0;                      // per place: 3 for corners, 2 for edges
  std::uint32_t arrangements = 0;     // places!
  std::uint32_t twists = 0;           // turns ^ places, or ^ (places - 1) when summed
  bool summed = false;                // the last place's turn follows from the others
  // arrange[a * 19 + m], twist[t * 19 + m]: the numbers after move code m.
  std::vector<std::uint32_t> arrange;
  std::vector<std::uint32_t> twist;
  // The zone's Discord by (arrangement * twists + twist): -1 where it has
  // none.
  std::vector<std::int8_t> table;
  // The same packed (packed.h), where the stage's moves allow; else empty.
  PackedTable packed;

  // The two numbers of a state; false when a cell of the zone is not in one
  // of its places.
  bool Of(const State& s, std::uint32_t& a, std::uint32_t& t) const;
  // The twist number of the turns by place.
  std::uint32_t TwistOf(const int* label) const;

  // The zone's cells (home location - 1) in the zone's order, the order of
  // the arrangement's digits.
  std::vector<std::uint8_t> cell;
  // rank[L][a]: for the cell of home L at attitude a, its place (the places
  // counted in home order; high byte) and its turn there (low byte); 0xFFFF
  // for a cell outside the zone or an attitude it cannot take.
  std::uint16_t rank[kCells][25] = {};
};

enum class Followable { kMade, kLater, kNever };

// The coordinates of zone z under the stage's moves, with its table laid out
// by them on `threads` threads: kMade. kNever (and `out` unusable) when the
// zone is not one they can follow or its table would exceed `maxEntries`
// (each entry's state is indexed once); kLater when laying out its table
// would take longer than `budget` seconds.
Followable MakeCoordinates(const Problem& p, const Stage& s, const Zone& z, unsigned threads, double budget,
                           std::int64_t maxEntries, Coordinates& out);

}  // namespace zq::path
