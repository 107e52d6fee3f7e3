// The files the search leaves behind, turned around from discovery order
// ("-Sr.bim") into state-index order: "-Ein.bim", "-RrtoSr.bim",
// "-RrAscii.txt" and "-RrToDis.bim".
#pragma once

#include <cstdint>
#include <string>

namespace zq {

struct SearchRecord;

// The export, run after the level loop has closed "-Sr.bim": "-Ein.bim",
// the listing of the search file's first and last records, "-RrtoSr.bim",
// then "-RrToDis.bim" and "-RrAscii.txt" in one pass over the indices.
void ExportResults(std::int32_t Ut, SearchRecord& run);

// Called by the search once the index space is known: keeps the index tables
// (run.tables) in memory when they fit the budget, so that the search fills them
// as it stores its states and the export never reads them back.
void KeepFoundTables(SearchRecord& run);

// The memory budget of the search and its export. The passes over the index
// space keep two tables in memory (index to record, index to distance: 5
// bytes per index) and the state list's states (at most 54 bytes per listed
// state) when they fit in it beside the visited log; otherwise they go
// record by record through the files. The default is the run's budget
// (ZQ_MEMORY, or half the available memory). For tests and benchmarks; the
// search takes it into its record (run.budget) at the seed.
void SetExportMemoryBudget(std::int64_t bytes);
std::int64_t ExportMemoryBudget();

// The share of the budget kept for the state list's states (0 when the index
// tables are not kept).
std::int64_t StateListShare(SearchRecord& run);

// What the budget must hold for the search to keep its index tables and the
// state list: the tables, the list's share, and the larger of the level
// loop's need (the visited log and the loop's least working memory) and the
// export's (its least working memory).
std::int64_t KeptTablesNeed(const SearchRecord& run);

// The level loop's way of working (run.loopWorking): the largest whose
// working memory fits what the budget leaves beside the visited log, the
// index tables and the state list's share, else the least.
void SettleLevelLoopWorking(SearchRecord& run);

// What is left of the budget for the frontier of the search (the level being
// expanded and its children, in short form), once the visited log, the index
// tables, the state list's share and the level loop's working memory are
// counted.
std::int64_t FrontierShare(SearchRecord& run);

// Called once the index tables are settled: the state list's states are
// gathered as the levels are found when the tables are kept.
void StartStateList(SearchRecord& run);

// One line on the error stream when the budget made the search or the export
// read back what it wrote (nothing when everything was kept in memory).
void SayMemoryWay(SearchRecord& run);

// One line of the state list, as io's move line lays it (io/move_line.h):
// index k, the first 12 letters, record r, the move count (cut to the most
// moves a record holds) and the move characters, appended to out with its
// line end.
void AppendStateListLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, int mused,
                         const char* moves);

// The state list shows the found states with the lowest indices, at most
// this many (4,000,000; a test may lower it to see the cut).
void SetExportListLimit(std::int64_t lines);

}  // namespace zq
