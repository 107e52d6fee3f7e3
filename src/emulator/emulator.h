// The move emulator: a puzzle state is the attitude of each cell in play, and a
// move is one look-up per cell in the move table AECAV read from
// "Data-Emulator.txt". The routine itself holds no geometry.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulator/sr_record.h"

namespace zq {

// Applies move number nCin of the move list (Work.C) to SRin and leaves the
// result in SRout (which may be SRin itself). nCE receives the move code that
// was applied, 0 when nCin was refused. Trace lines go to nUnit when it is
// above 5. The first call reads the move table and says so on the screen.
// Sfound8 is the search's count of records found so far, handed in by the
// search: SRout is numbered Sfound8 + 1 (1 outside a search).
void EmulatorRC(const SrRecord& SRin, std::int8_t nCin, SrRecord& SRout, std::int32_t& nCE,
                std::int32_t nUnit, std::int64_t Sfound8 = 0);

// The move table AECAV(0:19, 1:24, 1:27), one for the run, shared with the
// scramble tools. The accessor asserts its bounds; callers validate them.
std::int32_t AECAV(int m, int a, int L);

// Reads "Data-Emulator.txt" on JobUnit(11): five header lines, then 648 blocks
// of 22 whole numbers (L, a, AECAV(0:19, a, L)). Every block is checked (L in
// 1..27, a in 1..24, values in 1..24, each (L, a) exactly once); bad data stops
// the run naming the file and the block. Prints nothing of its own.
void ReadMoveTable();

// Each user of the move table reads it at its own first call and announces it
// in its own words: `screen` on the console, then `initializing` and `importing`
// on `unit` when that is above 5.
void ImportMoveTable(std::string_view screen, std::int32_t unit, std::string_view initializing,
                     std::string_view importing);

// Whether the move table is in memory.
bool MoveTableRead();

// Program-start state: no table, no emulator flag (for tests).
void ResetEmulator();

}  // namespace zq
