// The state list, "-RrAscii.txt": its head and tail lines, and its lines
// of the found states with the lowest indices, made from the states kept as
// the levels were found or from line data gathered from the search file.
// For the export's own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/big_array.h"

namespace zq {

struct SearchRecord;
class Team;

namespace result_export {

// The found states the list shows: at most the list's limit.
std::int64_t ListedCount(const SearchRecord& run);

// The most memory the list's states can take, kept as the levels are found.
std::int64_t ListShare(const SearchRecord& run);

// The memory of the line data gathered from the search file, one slot per
// listed state.
std::int64_t ListSlotBytes(const SearchRecord& run);

// The line data of one listed state, kept by its rank in index order, and
// the memory its gathering works in: a block of records per gathering
// member, and a mark per block of the search file.
struct ListSlots {
  int moves = 0;  // move characters per slot
  int width = 0;  // bytes per slot
  std::int64_t blockRecords = 0;  // records per block of the search file
  BigArray<char> bytes;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::uint8_t> wanted;
  std::vector<std::int64_t> base;
  char* At(std::int64_t rank) { return bytes.data() + (rank - 1) * width; }
  const char* At(std::int64_t rank) const { return bytes.data() + (rank - 1) * width; }

  // The memory of `gatherers` members reading blocks of `blockRecords`
  // records. False, said on the error stream, when it cannot be had.
  bool Take(const SearchRecord& run, unsigned gatherers, std::int64_t blockRecords);
};

// The list's line data, in one parallel pass over "-Sr.bim": the record
// table of the run is turned into ranks among the found states (it is in the
// file by now), and each listed record drops its line data into the slot of
// its rank. Blocks of records that hold no listed state are not read; the
// team's first slots.blocks.size() members read them.
void GatherListSlots(SearchRecord& run, Team& team, ListSlots& slots);

// The line of index k from the slot of its rank.
void AppendSlotLine(std::string& out, std::int64_t k, const char* slot);

// The line of index k, record r, from its entry of level L in the list's
// store of states.
void AppendEntryLine(const SearchRecord& run, std::string& out, std::int64_t k, int L, std::int64_t r,
                     const std::uint8_t* entry);

// The line of a state written straight on `unit` (the record-by-record way).
void WriteListLine(int unit, std::int64_t k, const char* letters, std::int64_t r, int mused, const char* moves);

// The most characters one line of the list takes.
inline constexpr std::size_t kLineMost = 128;

// Indices whose lines are made at a time on the calling thread when the
// members cannot have the memory of theirs (the export's piece).
inline constexpr std::size_t kPieceIndices = 256;

// The lines before the states and after them.
void ListHeadLines(const SearchRecord& run, int unit);
void ListTailLines(const SearchRecord& run, int unit);

}  // namespace result_export
}  // namespace zq
