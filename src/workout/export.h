// The files the search leaves behind, turned around from discovery order
// ("-Sr.bim") into state-index order: "-Ein.bim", "-RrtoSr.bim",
// "-RrAscii.txt" and "-RrToDis.bim".
#pragma once

#include <cstdint>
#include <string>

namespace zq {

// The export, run after the level loop has closed "-Sr.bim": "-Ein.bim",
// the listing of the search file's first and last records, "-RrtoSr.bim",
// then "-RrToDis.bim" and "-RrAscii.txt" in one pass over the indices.
void ExportResults(std::int32_t Ut);

// Called by the search once the index space is known: keeps the index tables
// (Found) in memory when they fit the budget, so that the search fills them
// as it stores its states and the export never reads them back.
void KeepFoundTables();

// The passes over the index space keep two tables in memory (index to record,
// index to distance: 5 bytes per index) and the state list's line data (at
// most 47 bytes per listed state) when they fit in this many bytes;
// otherwise they go record by record through the files. The default is a
// quarter of the machine's memory. For tests and benchmarks.
void SetExportMemoryBudget(std::int64_t bytes);
std::int64_t ExportMemoryBudget();

// The share of the export's budget kept for the state list's line data (0
// when the index tables are not kept): what the search may hold of its
// levels' records for the export to make the list from.
std::int64_t StateListShare();

// One line of the state list, as "(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))"
// writes index k, the first 12 letters, record r, the move count and the
// move characters: a move list longer than 22 goes on in a new line, and a
// blank follows the last move unless it closes a group of 22. Appended to out
// with its line end.
void AppendStateListLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, int mused,
                         const char* moves);

// The state list shows the found states with the lowest indices, at most
// this many (4,000,000; a test may lower it to see the cut).
void SetExportListLimit(std::int64_t lines);

}  // namespace zq
