// Whether the move table and the indexer's cell records describe one puzzle:
// checked once both are read, before any state is moved or numbered with them.
#pragma once

#include <cstdint>
#include <string>

#include "emulator/indexer.h"
#include "emulator/move_table.h"
#include "io/io.h"

namespace zq {

// The move table on its own: every column moves the attitudes of each cell
// home 1..20 one to one (a permutation of 1..24), and column 0 moves nothing.
// "" when it holds, else what is wrong, naming the block (home, attitude).
std::string MoveTableFault(const MoveTable& t, int& home, int& attitude);

// The cell records against the move table: a cell's location under each
// attitude, moved by any column, lands where every other cell at that
// location lands, the column is one to one on the locations, and a cell
// changes its attitude exactly when it changes its location. The cell
// records on their own: attitude 1 is the cell's home, and a corner's
// locations are corners, an edge's edges. "" when all hold; else what is
// wrong, with the home location concerned.
std::string CellRecordFault(const Arr<CellRecord, 1, 20>& cells, int& home);
std::string AgreementFault(const MoveTable& t, const Arr<CellRecord, 1, 20>& cells, int& home, int& attitude);

// The agreement of the two files is checked whenever both are read (on by
// default). A test that feeds the indexer a table of its own on purpose
// turns it off.
void SetCellRecordChecks(bool on);
bool CellRecordChecks();

// Runs AgreementFault once both tables are read; a fault stops the run
// naming "Data-Indexer.txt" and the block, with the block's line.
void CheckModelAgreement();

// Whether "Data-Indexer.txt" has been read, and where the section-3 block of
// each home location was read (for the messages above).
bool IndexerTableRead();
const io::LinePlace& LocationBlockLine(int home);

}  // namespace zq
