// The distance table "-RrToDis.bim" (the distance of each state index, -1
// where none was found), made in one pass over the indices with the state
// list's lines. For the export's own files.
#pragma once

#include <cstdint>

namespace zq {

namespace io {
class Xxh3Stream;
}
struct SearchRecord;
class Team;

namespace result_export {

struct PassBuffers;

// One pass over every index: the distance table and the state list, from
// the tables in memory when `inMemory` (with the team and the buffers of the
// passes), else record by record through the files. `distanceSum` takes the
// distance table's bytes in file order as they are written, so that its
// checksum needs no second reading.
void ExportListAndDistances(SearchRecord& run, std::int32_t Ut, bool inMemory, Team* team, PassBuffers* buffers,
                            io::Xxh3Stream& distanceSum);

}  // namespace result_export
}  // namespace zq
