#include "workout/distance_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "emulator/print_sr.h"
#include "io/checksum.h"
#include "io/staging.h"
#include "services/report.h"
#include "symbols/symbols.h"
#include "workout/direct_io.h"
#include "workout/export_common.h"
#include "workout/search_run.h"
#include "workout/state_list.h"
#include "workout/team.h"
#include "workout/working_memory.h"

namespace zq {

namespace {

using namespace result_export;

void OpenStateList(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cRrAsciiOut)), {io::Status::Replace, io::Access::Sequential, io::Action::Write});
}
void OpenDistanceTable(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cRrtoDisBinary)), Direct(io::Status::Replace, io::Action::Write, 1));
}

void ListAndDistancesOpening(const SearchRecord& run, std::int32_t unit) {
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only) as -RrAscii.txt (<= 4.e6)')");
  io::Write(unit, "('& Export the -RrToDis.bim file:')");
  io::Write(unit, "('-RrToDis.bim filesize  =',i12,' bytes')", {run.indexSpace});
  Clock(-10, unit);
}

void ShowIndexedRecord(std::int32_t Ut, int srUnit, std::int64_t r) {
  std::array<std::uint8_t, kSrBytes> bytes{};
  SrRecord sr{};
  Text<42> label{};
  io::ReadRecord(srUnit, r, bytes);
  UnpackSr(bytes.data(), sr);
  io::WriteText(label.begin(), 42, "('MinStepSolver @L502: Sr(',i10,'):')", {r});
  PrintSRrec(sr, Ut, View(label), 42);
  if (io::Traces(Ut)) io::WriteList(Ut);
}

// The distance table and the state list, record by record through the files.
void ListAndDistancesFromFiles(const SearchRecord& run, std::int32_t Ut, int listUnit, int disUnit, int srUnit,
                               io::Xxh3Stream& distanceSum) {
  const int rrUnit = Unit(kRrUnit);
  io::Open(rrUnit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::Read, kRrBytes));
  std::vector<std::uint8_t> rrBlock = RecordBlock(static_cast<std::size_t>(kBlock * kRrBytes));
  std::vector<std::uint8_t> disBlock = RecordBlock(static_cast<std::size_t>(kBlock));
  std::array<std::uint8_t, kSrBytes> bytes{};
  std::array<char, kMaxMoves> moves{};
  SrRecord sr{};
  std::int64_t found = 0;
  const std::int64_t limit = ListLimit();
  PassBar bar{run.indexSpace};
  for (std::int64_t first = 1; first <= run.indexSpace; first += kBlock) {
    const std::int64_t n = std::min(kBlock, run.indexSpace - first + 1);
    io::ReadRecords(rrUnit, first, std::span<std::uint8_t>(rrBlock.data(), static_cast<std::size_t>(n * kRrBytes)));
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t k = first + j;
      bar.UpTo(k);
      const std::int64_t r = io::GetLESigned(rrBlock.data() + j * kRrBytes, kRrBytes);
      std::int8_t distance = -1;
      if (r != 0) {
        ++found;
        if (k < 10) ShowIndexedRecord(Ut, srUnit, r);
        io::ReadRecord(srUnit, r, bytes);
        UnpackSr(bytes.data(), sr);
        distance = sr.Mused;
        if (found <= limit) {
          const int m = std::clamp<int>(sr.Mused, 0, kMaxMoves);
          for (int q = 1; q <= m; ++q) moves[static_cast<std::size_t>(q - 1)] = CSYMBOL(sr.MC[q]);
          WriteListLine(listUnit, sr.H8, sr.cVAsymb.begin(), sr.nS8, m, moves.data());
        }
      }
      disBlock[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(distance);
    }
    const std::span<const std::uint8_t> distances(disBlock.data(), static_cast<std::size_t>(n));
    io::WriteRecords(disUnit, first, distances);
    distanceSum.Add(distances);
  }
  io::Close(rrUnit);
}

// The distance table and the state list from the tables in memory, a block
// of indices at a time: its parts made in parallel, then written in order
// while the next block is made. False, before anything is shown or written,
// when the memory of the state list's line data cannot be had.
//
// The lines of a block take as much memory as they are long; where a member
// cannot have it, that block and the rest are made on the calling thread, a
// few hundred indices at a time in a piece of fixed size, and written as
// they are made: the same lines.
bool ListAndDistancesFromTables(SearchRecord& run, std::int32_t Ut, Team& team, PassBuffers& buffers, int listUnit,
                                int disUnit, int srUnit, io::Xxh3Stream& distanceSum) {
  const unsigned M = team.size();
  // The listed states were kept as the levels were found: the lines come
  // from there. Otherwise from the line data gathered from the search file.
  const bool fromLevels = run.stateList.Complete(run.lastLevel);
  ListSlots slots;
  const ExportWorking& working = buffers.working;
  if (!fromLevels && !slots.Take(run, std::min(M, working.gatherers), working.gatherBlock)) return false;
  const std::int64_t indexBlock = working.indexBlock;
  // No line is longer: a member's lines take no more than its part of a
  // block times this, and are given that room once.
  const auto lineBytes = static_cast<std::size_t>(ListLineBytes(std::clamp(run.lastLevel, 0, kMaxMoves)));
  struct Output {
    AlignedBytes* distance;
    std::vector<std::string> lines;
    std::int64_t first = 0, count = 0;
  };
  Output outputs[2] = {{&buffers.distances[0], {}, 0, 0}, {&buffers.distances[1], {}, 0, 0}};
  std::vector<char> shortOf;  // per member: its lines could not have their memory
  std::string piece;
  try {
    for (Output& o : outputs) o.lines.resize(M);
    shortOf.assign(M, 0);
    piece.reserve(kPieceIndices * kLineMost);
  } catch (const std::bad_alloc&) {
    SayRecordByRecord(kPieceIndices * kLineMost, "for the lines of " + Name(Ein.cRrAsciiOut));
    return false;
  }

  // The first records by index are shown on the report; the bar's first
  // step comes before them, as in a pass that goes index by index.
  PassBar bar{run.indexSpace};
  bar.UpTo(1);
  for (std::int64_t k = 1; k < 10 && k <= run.indexSpace; ++k) {
    const std::int64_t r = run.tables.record[static_cast<std::size_t>(k - 1)];
    if (r != 0) ShowIndexedRecord(Ut, srUnit, r);
  }
  if (!fromLevels) GatherListSlots(run, team, slots);
  const std::uint32_t* rank = run.tables.record.data();
  const ListStore& kept = run.stateList;

  // Indices [begin, end) of the block from `first`: their distances, and
  // their lines appended to `text`.
  auto make = [&](std::int64_t first, std::size_t begin, std::size_t end, std::uint8_t* distance, std::string& text) {
    const std::uint8_t* level = run.tables.distance.data() + (first - 1);
    if (fromLevels) {
      const std::uint32_t* record = rank + (first - 1);
      // Where each level's entries stand at the first index of the part.
      std::array<std::int64_t, kMaxLevel + 1> at{};
      const int last = std::clamp(run.lastLevel, 0, kMaxLevel);
      for (int L = 0; L <= last; ++L)
        at[static_cast<std::size_t>(L)] = kept.LowerBound(L, first + static_cast<std::int64_t>(begin));
      const std::int64_t cut = kept.Cut();
      for (std::size_t j = begin; j < end; ++j) {
        distance[j] = static_cast<std::uint8_t>(level[j] - 1);
        const std::int64_t k = first + static_cast<std::int64_t>(j);
        const std::int64_t r = record[j];
        const int L = level[j] - 1;
        if (r == 0 || L < 0 || L > last || k > cut) continue;
        std::int64_t& e = at[static_cast<std::size_t>(L)];
        if (e >= kept.Count(L)) continue;
        const std::uint8_t* entry = kept.Entry(L, e);
        if (ListStore::IndexOf(entry) != k) continue;
        ++e;
        AppendEntryLine(run, text, k, L, r, entry);
      }
      return;
    }
    for (std::size_t j = begin; j < end; ++j) {
      // Stored as level + 1, so that an index never reached reads 0 - 1 = -1.
      distance[j] = static_cast<std::uint8_t>(level[j] - 1);
      const std::uint32_t rk = rank[first - 1 + static_cast<std::int64_t>(j)];
      if (rk != 0) AppendSlotLine(text, first + static_cast<std::int64_t>(j), slots.At(rk));
    }
  };

  const int pastCache = OpenPastCache(io::StagedOrFinal(Name(Ein.cRrtoDisBinary)), O_WRONLY);
  Preallocate(pastCache, run.indexSpace);
  auto writeDistances = [&](const Output& o) {
    const std::span<const std::uint8_t> distances(o.distance->data(), static_cast<std::size_t>(o.count));
    if (!WritePastCache(pastCache, distances.data(), distances.size(), o.first - 1)) {
      io::WriteRecords(disUnit, o.first, distances);
    }
    distanceSum.Add(distances);
  };
  int current = 0;
  auto writePending = [&] {
    Output& o = outputs[1 - current];
    if (o.count == 0) return;
    writeDistances(o);
    for (const std::string& text : o.lines) io::WriteLines(listUnit, text);
    io::StartWriteBack(listUnit);
    o.count = 0;
  };
  bool onThisThread = false;
  for (std::int64_t first = 1; first <= run.indexSpace; first += indexBlock) {
    const std::int64_t n = std::min(indexBlock, run.indexSpace - first + 1);
    Output& o = outputs[current];
    if (!onThisThread) {
      team.Run(
          [&](unsigned m) {
            const Share part = ShareOf(static_cast<std::size_t>(n), m, M);
            std::string& text = o.lines[m];
            text.clear();
            try {
              text.reserve(std::min(part.end - part.begin, static_cast<std::size_t>(ListedCount(run))) * lineBytes);
              make(first, part.begin, part.end, o.distance->data(), text);
            } catch (const std::bad_alloc&) {
              shortOf[m] = 1;
            }
          },
          writePending);
      for (char& c : shortOf) onThisThread = onThisThread || c != 0;
      if (onThisThread) {
        // The block before is written; what every line took goes back.
        for (Output& each : outputs)
          for (std::string& text : each.lines) std::string().swap(text);
        io::ErrorLine("the export cannot obtain the memory of the state list's lines on " + std::to_string(M) +
                      " threads; it makes them on one thread from index " + std::to_string(first) + " on");
      }
    }
    if (onThisThread) {
      for (std::size_t j = 0; j < static_cast<std::size_t>(n); j += kPieceIndices) {
        piece.clear();
        make(first, j, std::min<std::size_t>(j + kPieceIndices, static_cast<std::size_t>(n)), o.distance->data(),
             piece);
        io::WriteLines(listUnit, piece);
      }
      o.first = first;
      o.count = n;
      writeDistances(o);
      io::StartWriteBack(listUnit);
      o.count = 0;
      bar.UpTo(first + n - 1);
      continue;
    }
    o.first = first;
    o.count = n;
    bar.UpTo(first + n - 1);
    current = 1 - current;
  }
  writePending();
  if (pastCache >= 0) close(pastCache);
  return true;
}

}  // namespace

namespace result_export {

void ExportListAndDistances(SearchRecord& run, std::int32_t Ut, bool inMemory, Team* team, PassBuffers* buffers,
                            io::Xxh3Stream& distanceSum) {
  ListAndDistancesOpening(run, io::kConsoleOut);
  if (ReportIsFile(Ut)) {
    ListAndDistancesOpening(run, Ut);
    FlushUt();
  }
  const int listUnit = Unit(kOutUnit);
  const int disUnit = Unit(kDisUnit);
  const int srUnit = Unit(kSrUnit);
  OpenStateList(listUnit);
  OpenDistanceTable(disUnit);
  ListHeadLines(run, listUnit);
  if (!inMemory || !ListAndDistancesFromTables(run, Ut, *team, *buffers, listUnit, disUnit, srUnit, distanceSum)) {
    ListAndDistancesFromFiles(run, Ut, listUnit, disUnit, srUnit, distanceSum);
  }
  FlushUt();
  io::WriteList(io::kConsoleOut);
  ListTailLines(run, listUnit);
  io::Close(listUnit);
  io::Close(disUnit);
  io::Close(srUnit);
}

}  // namespace result_export
}  // namespace zq
