// A zone's Discord of a state, and whether its cells are solved.
#include <cstdint>

#include "path/zone.h"

namespace zq::path {

// Looks a state up in the zone's table, or tests it cell by cell against home. Discord gives -1
// for a refused zone, a state the masks reject or an index outside 1..table.size(); index 1 reads
// entry 0. Unsolved ignores `refused`, so Solved tests it as well.
int Zone::Discord(const State& s) const {
  if (refused) return -1;
  for (int L = 1; L <= kCells; ++L) {
    const std::uint32_t bit = std::uint32_t{1} << (L - 1);
    if ((needCells & bit) && s[L - 1] < 1) return -1;
    if ((solvedCells & bit) && s[L - 1] != 1) return -1;
  }
  const std::int64_t index = indexer.IndexByHome(s.data());
  if (index < 1 || index > table.size()) return -1;
  return table.data()[index - 1];
}

bool Zone::Solved(const State& s) const { return Unsolved(s) == 0 && !refused; }

int Zone::Unsolved(const State& s) const {
  std::uint32_t home = solvedCells;
  for (int L : indexer.Homes()) home |= Bit(L);
  for (int L = 1; L <= kCells; ++L) {
    const int a = s[static_cast<std::size_t>(L - 1)];
    if (((home & Bit(L)) && a != 1) || ((needCells & Bit(L)) && a < 1)) return L;
  }
  return 0;
}

}  // namespace zq::path
