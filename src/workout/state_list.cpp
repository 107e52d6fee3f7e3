/*
 * Makes the text of the state list: a head, one line for each found state of lowest index up to
 * ListLimit(), and a tail. The states come either from entries kept while the levels were found
 * (StartStateList, then AppendEntryLine) or from slots gathered out of the search file afterwards
 * (ListSlots::Take, then GatherListSlots, then AppendSlotLine). Both ways end in
 * AppendStateListLine, so their lines agree in form. Gathering overwrites run.tables.record with
 * ranks, so whatever needs the record numbers must be done with that table first.
 */
#include "workout/state_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "io/move_line.h"
#include "io/staging.h"
#include "services/clock.h"
#include "symbols/symbols.h"
#include "workout/export.h"
#include "workout/export_common.h"
#include "workout/search_run.h"
#include "workout/team.h"

namespace zq {

namespace {

using namespace result_export;

// One slot of the line data: the move count, the 12 letters, the record
// number (4 bytes, little-endian), then one character per move.
namespace slot {
constexpr int kCount = 0;
constexpr int kLetters = 1;
constexpr int kRecord = 13;
constexpr int kMoves = 17;
// With 11 moves a slot is 17 + 11 = 28 bytes; slots have one fixed width, so a rank alone gives a
// slot's place.
constexpr int Width(int moves) { return kMoves + moves; }
}  // namespace slot

// The most bytes one state of the list takes in the store of states kept as
// the levels are found: its index, its moves and its attitudes.
constexpr std::int64_t kEntryMost = 4 + kMaxMoves + 20;

// Records ahead of the one at hand whose table places are asked for early.
constexpr std::int64_t kAhead = 16;

// The last level sets the room for moves, so a shallow search gets narrow slots.
int SlotMoves(const SearchRecord& run) { return std::clamp(run.lastLevel, 0, kMaxMoves); }

}  // namespace

namespace result_export {

std::int64_t ListedCount(const SearchRecord& run) { return std::clamp<std::int64_t>(run.found, 0, ListLimit()); }

// Bounded by the index space rather than by run.found, so it holds before the number of found
// states is known: at most 54 bytes for each index that could be listed.
std::int64_t ListShare(const SearchRecord& run) {
  return std::min<std::int64_t>(ListLimit(), std::max<std::int64_t>(run.indexSpace, 0)) * kEntryMost;
}

std::int64_t ListSlotBytes(const SearchRecord& run) { return ListedCount(run) * slot::Width(SlotMoves(run)); }

// Must succeed before GatherListSlots, which relies on the width, the blocks and the marks set
// here. With no listed state it succeeds without allocating anything.
bool ListSlots::Take(const SearchRecord& run, unsigned members, std::int64_t records) {
  moves = SlotMoves(run);
  width = slot::Width(moves);
  blockRecords = std::clamp<std::int64_t>(records, 1, kBlock);
  members = std::max(members, 1u);
  const std::int64_t listed = ListedCount(run);
  const auto slotBytes = static_cast<std::size_t>(listed * width);
  const auto blockBytes = static_cast<std::size_t>(blockRecords * kSrBytes);
  if (listed == 0) return true;
  if (!bytes.Allocate(slotBytes)) {
    SayRecordByRecord(slotBytes, "for the lines of " + Name(Ein.cRrAsciiOut));
    return false;
  }
  try {
    blocks.resize(members);
    for (std::vector<std::uint8_t>& b : blocks) b.resize(blockBytes);
    // One mark per block, rounded up: 2500 records in blocks of 1000 need 3 marks.
    wanted.assign(static_cast<std::size_t>((run.found + blockRecords - 1) / blockRecords), 0);
  } catch (const std::bad_alloc&) {
    // The slots were already allocated; they are given back so that a refused Take doesn't hold
    // memory while the caller goes on another way.
    bytes.Release();
    blocks.clear();
    SayRecordByRecord(members * blockBytes, "for the blocks of records its " + std::to_string(members) +
                                                " threads read the lines from");
    return false;
  }
  return true;
}

void GatherListSlots(SearchRecord& run, Team& team, ListSlots& slots) {
  const std::int64_t listed = ListedCount(run);
  if (listed == 0) return;
  const unsigned M = team.size();
  std::uint32_t* rank = run.tables.record.data();
  const std::int64_t R = run.indexSpace;
  const std::int64_t found = run.found;

  const std::int64_t per = slots.blockRecords;
  const auto gatherers = static_cast<unsigned>(slots.blocks.size());

  // Ranks: found states counted per part, then numbered from each part's start.
  std::vector<std::int64_t>& base = slots.base;
  // Member m writes its count to base[m + 1] only, and base[0] stays 0. Counts of 3, 0 and 2
  // become 0, 3, 3, 5 after the sum, so the third member's first state gets rank 4.
  base.assign(M + 1, 0);
  team.Run([&](unsigned m) {
    const Share part = ShareOf(static_cast<std::size_t>(R), m, M);
    std::int64_t n = 0;
    for (std::size_t k = part.begin; k < part.end; ++k) n += rank[k] != 0;
    base[m + 1] = n;
  });
  for (unsigned m = 0; m < M; ++m) base[m + 1] += base[m];
  // Which blocks of records hold a listed state.
  const std::int64_t blocks = (found + per - 1) / per;
  std::vector<std::uint8_t>& wanted = slots.wanted;
  team.Run([&](unsigned m) {
    // The split must be the one of the counting pass, or base[m] would not match the states before
    // this part.
    const Share part = ShareOf(static_cast<std::size_t>(R), m, M);
    std::int64_t rk = base[m];
    for (std::size_t k = part.begin; k < part.end; ++k) {
      if (rank[k] == 0) continue;
      ++rk;
      if (rk <= listed) {
        // Distinct threads may mark one block: a relaxed store of the same value.
        std::atomic_ref<std::uint8_t>(wanted[(rank[k] - 1) / per]).store(1, std::memory_order_relaxed);
      }
      // Comes after the mark above, which still needs the record number held here. Found states
      // beyond the list become 0, the same as states not reached, so the read below skips both
      // with one test.
      rank[k] = rk <= listed ? static_cast<std::uint32_t>(rk) : 0;
    }
  });

  const std::string name = io::StagedOrFinal(Name(Ein.cSrBinary));
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) io::Abort("open failed on " + name + ": " + std::strerror(errno), 2);
  // Blocks are handed out by a shared counter, since skipped blocks would leave fixed shares
  // uneven.
  std::atomic<std::int64_t> nextBlock{0};
  std::atomic<bool> failed{false};
  team.Run([&](unsigned member) {
    // The team may be larger than the number of block buffers; members without one sit this job
    // out.
    if (member >= gatherers) return;
    std::vector<std::uint8_t>& block = slots.blocks[member];
    for (std::int64_t b = nextBlock.fetch_add(1); b < blocks; b = nextBlock.fetch_add(1)) {
      if (!wanted[static_cast<std::size_t>(b)]) continue;
      const std::int64_t first = b * per + 1;
      // The last block may be short: with 2500 records in blocks of 1000, block 2 starts at record
      // 2001 and holds 500.
      const std::int64_t n = std::min(per, found - first + 1);
      if (!ReadAll(fd, block.data(), static_cast<std::size_t>(n * kSrBytes), (first - 1) * kSrBytes)) {
        failed = true;
        return;
      }
      // Gives null for an index outside the table, so the look-ahead never reads a rank beyond its
      // ends.
      auto rankOf = [&](std::int64_t j) -> const std::uint32_t* {
        const std::int64_t h = At(block.data(), j).H8();
        return h >= 1 && h <= R ? &rank[h - 1] : nullptr;
      };
      for (std::int64_t j = 0; j < n; ++j) {
        // Ranks and slots lie at scattered places: ask for the rank of a
        // record two steps ahead, and for the slot of one a step ahead.
        if (j + 2 * kAhead < n) {
          if (const std::uint32_t* q = rankOf(j + 2 * kAhead)) __builtin_prefetch(q);
        }
        if (j + kAhead < n) {
          // This rank was itself asked for 16 records earlier, so reading it here seldom waits for
          // memory.
          if (const std::uint32_t* q = rankOf(j + kAhead); q != nullptr && *q != 0) {
            __builtin_prefetch(slots.At(*q), 1);
          }
        }
        const RecordView sr = At(block.data(), j);
        const std::int64_t h = sr.H8();
        if (h < 1 || h > R) continue;  // the tables were made from these records
        const std::uint32_t rk = rank[h - 1];
        if (rk == 0) continue;
        // Ranks differ from state to state, so members working on different blocks fill different
        // slots without a lock.
        char* s = slots.At(rk);
        // Held to the slot's move room, so a record with a larger count cannot spill into the next
        // slot.
        const int m = std::clamp(sr.Mused(), 0, slots.moves);
        s[slot::kCount] = static_cast<char>(m);
        std::memcpy(s + slot::kLetters, sr.cVAsymb(), 12);
        io::PutLE(reinterpret_cast<std::uint8_t*>(s + slot::kRecord), static_cast<std::uint64_t>(sr.nS8()), 4);
        for (int q = 1; q <= m; ++q) s[slot::kMoves + q - 1] = CSYMBOL(sr.MC(q));
      }
    }
  });
  close(fd);
  if (failed) io::Abort("read failed on " + name + ": its records cannot be read back", 2);
}

void AppendSlotLine(std::string& out, std::int64_t k, const char* s) {
  AppendStateListLine(out, k, s + slot::kLetters,
                      static_cast<std::int64_t>(io::GetLE(reinterpret_cast<const std::uint8_t*>(s + slot::kRecord), 4)),
                      static_cast<unsigned char>(s[slot::kCount]), s + slot::kMoves);
}

// The entry holds 4 bytes of index, L moves, then the attitudes the frontier turns into letters. L
// must lie in 0..kMaxMoves, the size of the local buffer.
void AppendEntryLine(const SearchRecord& run, std::string& out, std::int64_t k, int L, std::int64_t r,
                     const std::uint8_t* entry) {
  char letters[12];
  run.frontier.Letters(entry + 4 + L, letters);
  char moves[kMaxMoves];
  for (int q = 0; q < L; ++q) moves[q] = CSYMBOL(static_cast<std::int8_t>(entry[4 + q]));
  AppendStateListLine(out, k, letters, r, L, moves);
}

void WriteListLine(int unit, std::int64_t k, const char* letters, std::int64_t r, int mused, const char* moves) {
  static const io::Layout& kLine = io::GetLayout(io::kMoveLineLayout);
  const std::array<io::Item, 5> items{k, io::Item::Text(letters, 12), r, mused,
                                      io::Item::Chars(std::string_view(moves, static_cast<std::size_t>(mused)))};
  io::Write(unit, kLine, items);
}

void ListHeadLines(const SearchRecord& run, int unit) {
  io::Write(unit, "(:,79a1)", {io::Item::Chars(Trim(Ein.cRrAsciiOut))});
  io::Write(unit, "(2i3,'    ',\\)", {run.copies.RubSize, run.copies.Vtot});
  const std::int32_t Vtot = std::clamp(run.copies.Vtot, 0, 27);
  // The trailing backslash in these formats holds the line open, so the counts, the V values and
  // the label share one line.
  for (int i = 1; i <= Vtot; ++i) io::Write(unit, "(i3,\\)", {run.copies.V[i]});
  io::Write(unit, "('  RubSize, Vtot, V(1:Vtot)')");
  io::Write(unit, "(i11,i21,i3,'  Rtot,Stot,Mtot')", {run.indexSpace, run.found, run.lastLevel});
}

void ListTailLines(const SearchRecord& run, int unit) {
  static const io::Layout& kRow = io::GetLayout("(i4,3i11,2f20.3)");
  io::Write(unit, "(/'nSeq,      n1st,     nLast,     count',15x,'Level    <sec>       Run')");
  // Level 0 is included, and the run times are counted from its clock reading, so its own shows as
  // 0.
  for (int p = 0; p <= run.lastLevel; ++p) {
    const LevelRow& row = run.levels[p];
    const std::array<io::Item, 6> items{row.nSeq, row.n1st, row.nLast, row.count, run.times[p].level,
                                        run.times[p].run - run.times[0].run};
    io::Write(unit, kRow, items);
  }
  io::Write(unit, "('     Allocated:',i11,'   ...Rr()`s address space size')", {run.indexSpace});
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only), in found order, completed.')");
  Clocks10And0(unit);
  Text<22> stamp{};
  SampleClock(stamp);
  io::Write(unit, "(a22)", {io::Item::Text(stamp.begin(), 22)});
}

}  // namespace result_export

void AppendStateListLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, int mused,
                         const char* moves) {
  const int m = std::clamp(mused, 0, kMaxMoves);
  io::AppendMoveLine(out, k, letters, r, m, std::string_view(moves, static_cast<std::size_t>(m)));
}

std::int64_t StateListShare(SearchRecord& run) {
  return run.tables.kept() ? result_export::ListShare(run) : 0;
}

// Call once it is settled whether the index tables are kept: without them the store stays
// released, matching the share of 0 above. Releasing first drops the states of an earlier run.
void StartStateList(SearchRecord& run) {
  run.stateList.Release();
  if (run.tables.kept()) run.stateList.Start(result_export::ListLimit(), run.copies.Vtot, run.indexSpace);
}

}  // namespace zq
