// The level loop's own form of "apply every move, index every child": the
// same attitudes and the same state index as EmulatorRC and the Indexer, from
// tables built once per search, so that a child costs a few table look-ups per
// cell and nothing else. Still a pure function of the parent record.
//
// State index, per cell n = 1..Vtot in order (the last cell least significant):
//   index = index * radix(n) + digit(n),  finally + 1
// where radix(n) counts the attitudes of cell n whose location is still free
// and digit(n) those of them below its own attitude. Free locations are kept
// as lanes of 5 bits (0x1F free, 0 taken or withheld) in two words, the
// corner locations 1..8 in one and the edge locations 9..20 in the other; per
// cell and attitude a word of lanes holds, per location, how many attitudes
// below a lead there. Masking one by the other and multiplying by a 1 in
// every lane adds the lanes into the top one.
//
// In the usual configurations (corners among corners, edges among edges) the
// radices do not depend on the state: wherever an earlier cell sits, it takes
// the same number of a later cell's attitudes. The index is then a sum of
// independent products digit(n) * weight(n), with the weights (products of
// the later radices) built once, and no cell waits for the one before it.
// A child whose cells meet in one location (never a reachable state) takes
// the general walk.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/sr_record.h"

namespace zq {

struct ExpansionTables {
  int Vtot = 0;
  int Ctot = 0;
  std::array<std::int8_t, 18> code{};                      // emulator move code of move number i+1
  alignas(64) std::int8_t next[18][20][32]{};              // [move][cell][attitude] -> attitude
  std::uint64_t below[20][25][2]{};                        // [cell][attitude][word]
  std::uint64_t total[20][2]{};                            // [cell][word]: every attitude
  std::uint8_t location[20][25]{};                         // [cell][attitude] -> location 1..20
  bool scanned[20]{};
  std::uint64_t start[2]{};                                // free lanes before any cell
  int oneWord = -1;  // the word that holds every cell's locations (corners or edges only), else -1
  bool fixedRadices = false;
  std::uint64_t weight[20]{};  // fixed radices: weight of cell n's digit, 0 when not scanned
  char letter[32]{};           // ASYMBOL of each attitude
  // With one word: below[n][a][oneWord] and the lane of location[n][a],
  // packed tight so that a cell costs two loads from one short row.
  struct SingleStep {
    std::uint64_t below;
    std::uint64_t lane;
  };
  SingleStep single[20][32]{};
};

// Builds the tables from the move table, the indexer's cell records and the
// working copies. False when the data has a shape the tables cannot hold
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
