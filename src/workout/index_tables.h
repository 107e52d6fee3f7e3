// The record table "-RrtoSr.bim" (the record number of each state index)
// and the index tables in memory it is made from: kept while the search
// fills them, or loaded from the search file, or left to the files when they
// do not fit the budget. For the export's own files.
#pragma once

#include <cstdint>

namespace zq {

struct SearchRecord;
class Team;

namespace result_export {

struct PassBuffers;

// Whether the passes run from the tables in memory: the search's own, when
// it kept them whole, else loaded from "-Sr.bim" when they fit; and the
// buffers of the passes taken. When not, the tables are released.
bool TablesInMemory(SearchRecord& run, PassBuffers& buffers);

// The forecast of the record table and its clearing bar; on the
// record-by-record path the file made as long as it will be, in zeros.
void ClearRrtoSr(const SearchRecord& run, std::int32_t Ut, bool inMemory);

// Record %H8 of "-RrtoSr.bim" receives the record number of every found
// state: from the table in memory, or record by record through the files.
void FillRrtoSrFromTable(const SearchRecord& run, std::int32_t Ut, Team& team, PassBuffers& buffers);
void FillRrtoSrFromFiles(const SearchRecord& run, std::int32_t Ut);

}  // namespace result_export
}  // namespace zq
