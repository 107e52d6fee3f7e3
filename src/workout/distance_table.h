// The distance table "-RrToDis.bim" (the distance of each state index, -1
// where none was found), made in one pass over the indices with the state
// list's lines. For the export's own files.
#pragma once

#include <cstdint>

namespace zq {

struct SearchRecord;
class Team;

namespace result_export {

struct PassBuffers;

// One pass over every index: the distance table and the state list, from
// the tables in memory when `inMemory` (with the team and the buffers of the
// passes), else record by record through the files.
void ExportListAndDistances(SearchRecord& run, std::int32_t Ut, bool inMemory, Team* team, PassBuffers* buffers);

}  // namespace result_export
}  // namespace zq
