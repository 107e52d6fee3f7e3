// The files the search leaves behind, turned around from discovery order
// ("-Sr.bim") into state-index order: "-Ein.bim", "-RrtoSr.bim",
// "-RrAscii.txt" and "-RrToDis.bim".
#pragma once

#include <cstdint>

namespace zq {

// The export steps E1..E6, run after the level loop has closed "-Sr.bim".
void ExportResults(std::int32_t Ut);

// The passes over the index space keep two tables in memory (index to record,
// index to distance) and the state list's lines when they fit in this many
// bytes; otherwise they go record by record through the files. The default
// is a quarter of the machine's memory. For tests and benchmarks.
void SetExportMemoryBudget(std::int64_t bytes);
std::int64_t ExportMemoryBudget();

// The state list shows the found states with the lowest indices, at most
// this many (4,000,000; a test may lower it to see the cut).
void SetExportListLimit(std::int64_t lines);

}  // namespace zq
