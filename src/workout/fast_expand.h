// The level loop's own form of "apply every move, index every child": the
// same attitudes and the same state index as EmulatorRC and the Indexer, from
// tables built once per search, so that a child costs a few table look-ups per
// cell and nothing else. Still a pure function of the parent record.
//
// The state index of every child comes from the prepared indexer of the
// search's cells (emulator/prepared_indexer.h), its fixed-radix form where
// the configuration has one.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/prepared_indexer.h"
#include "emulator/sr_record.h"

namespace zq {

struct ExpansionTables {
  int Vtot = 0;
  int Ctot = 0;
  std::array<std::int8_t, 18> code{};                      // emulator move code of move number i+1
  alignas(64) std::int8_t next[18][20][32]{};              // [move][cell][attitude] -> attitude
  char letter[32]{};           // ASYMBOL of each attitude
  PreparedIndexer indexer;     // the search's cells under its puzzle size and move count
};

// Builds the tables from the move table, the indexer's location tables and
// the working copies. False when the data has a shape the tables cannot hold
// (the level loop then goes through EmulatorRC and the Indexer).
bool BuildExpansionTables(ExpansionTables& t);

// The children of one parent: attitudes[i][n-1] and index[i] for move number
// i+1, i < Ctot.
struct Children {
  std::int8_t attitudes[18][20];
  std::int64_t index[18];
};
void ExpandFast(const ExpansionTables& t, const SrRecord& parent, Children& out);
// The same from the parent's attitudes: va[n-1] is VA(n).
void ExpandFast(const ExpansionTables& t, const std::int8_t* va, Children& out);

// The full record of child i, as EmulatorRC and the Indexer would leave it,
// numbered found + 1 as EmulatorRC numbers it (the caller numbers it again
// when it stores it).
void ChildRecord(const ExpansionTables& t, const SrRecord& parent, const Children& c, int i, SrRecord& child,
                 std::int64_t found = 0);

// The 88 bytes of child i (move number i+1) of the parent whose record bytes
// are `parent`, numbered nS8 and with state index h: the bytes PackSr writes
// for the record ChildRecord makes.
void ChildBytes(const ExpansionTables& t, const std::uint8_t* parent, int i, std::int64_t nS8, std::int64_t h,
                std::uint8_t* child);
// The same from a parent of `mused` moves held as its moves MC(1:mused) and
// its attitudes VA(1:Vtot), whose other bytes are those of the seed record.
void ChildBytesFromShort(const ExpansionTables& t, const std::uint8_t* seed, const std::uint8_t* moves, int mused,
                         const std::uint8_t* va, int i, std::int64_t nS8, std::int64_t h, std::uint8_t* child);

}  // namespace zq
