#include "workout/index_tables.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>

#include "io/staging.h"
#include "services/beamer.h"
#include "services/report.h"
#include "services/threads.h"
#include "workout/direct_io.h"
#include "workout/export.h"
#include "workout/export_common.h"
#include "workout/search_run.h"
#include "workout/search_state.h"
#include "workout/state_list.h"
#include "workout/team.h"
#include "workout/working_memory.h"

namespace zq {

namespace {

using namespace result_export;

// Writes in flight at once when a block of the record table goes to the disk.
constexpr unsigned kWriters = 4;

void OpenRrtoSrForWriting(int unit, io::Action action) {
  io::Open(unit, io::StageFile(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Replace, action, kRrBytes));
}

// A 64-bit record value as the file holds it: little-endian bytes.
void PutRecordValue(std::uint8_t* dst, std::int64_t v) { io::PutLE(dst, static_cast<std::uint64_t>(v), kRrBytes); }

// Reads "-Sr.bim" from start to end in blocks; visit(first, count, records)
// for each block of `count` records numbered from `first`.
template <typename Visit>
void EachSearchBlock(std::int64_t found, Visit visit) {
  const int unit = Unit(kSrUnit);
  std::vector<std::uint8_t> block = RecordBlock(static_cast<std::size_t>(kBlock * kSrBytes));
  for (std::int64_t first = 1; first <= found; first += kBlock) {
    const std::int64_t n = std::min(kBlock, found - first + 1);
    io::ReadRecords(unit, first, std::span<std::uint8_t>(block.data(), static_cast<std::size_t>(n * kSrBytes)));
    visit(first, n, block.data());
  }
}

[[noreturn]] void BadRecord(const SearchRecord& run, std::int64_t n, std::int64_t h) {
  io::Stop("Export: record " + std::to_string(n) + " of " + Name(Ein.cSrBinary) + " holds the state index " +
           std::to_string(h) + ", outside 1.." + std::to_string(run.indexSpace) + ".");
}

// Memory of the in-memory passes: the two index tables, 5 bytes per index,
// the line data of the listed states and the least the passes work in.
bool TablesFit(const SearchRecord& run) {
  const std::int64_t tables = run.indexSpace * 5;
  return run.indexSpace >= 1 && run.indexSpace <= 0x7FFFFFFF &&
         tables + ListSlotBytes(run) + ExportFloorBytes(RunThreads(), run.indexSpace) <= run.budget;
}

// How the passes work: the largest way whose working memory fits what the
// budget leaves beside the index tables and the state list's states (kept
// as the levels were found, or their line data gathered from the files).
ExportWorking PassWorking(const SearchRecord& run) {
  const bool gathering = !run.stateList.Complete(run.lastLevel);
  const std::int64_t list = gathering ? ListSlotBytes(run) : ListShare(run);
  const std::int64_t allowance = std::max<std::int64_t>(0, run.budget - run.indexSpace * 5 - list);
  const ExportShape zone{run.indexSpace, run.found, ListedCount(run), std::clamp(run.lastLevel, 0, kMaxMoves),
                         gathering};
  return ExportWorkingWithin(allowance, RunThreads(), zone);
}

// The index tables from "-Sr.bim", for an export that runs without the
// search that would have filled them (false when they do not fit).
bool LoadFoundTables(SearchRecord& run) {
  run.tables.Release();
  if (!TablesFit(run)) return false;
  const auto size = static_cast<std::size_t>(run.indexSpace);
  if (!run.tables.record.Allocate(size) || !run.tables.distance.Allocate(size)) {
    run.tables.Release();
    SayRecordByRecord(size * 5, "for its index tables");
    return false;
  }
  EachSearchBlock(run.found, [&](std::int64_t first, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      const RecordView sr = At(records, j);
      const std::int64_t h = sr.H8();
      if (h < 1 || h > run.indexSpace) BadRecord(run, first + j, h);
      run.tables.Note(h, sr.nS8(), sr.Mused());
    }
  });
  run.tables.complete = true;
  return true;
}

void ForecastBlock(const SearchRecord& run, std::int32_t unit) {
  const double clear = static_cast<double>(run.indexSpace) / 78654.469;
  const double fill = static_cast<double>(run.found) / 72208.006;
  io::Write(unit, "(/'Export the -RrtoSr.bim file:')");
  Clock(-10, unit);
  io::Write(unit, "('nRaccum8  (clear)     =',i12)", {run.indexSpace});
  io::Write(unit, "('    if @78654.469/sec =',f16.3,' sec')", {clear});
  io::Write(unit, "('Sfound8   (write)     =',i12)", {run.found});
  io::Write(unit, "('    if @72208.006/sec =',f16.3,' sec')", {fill});
  io::Write(unit, "(' ^ sum                =',f16.3,' sec')", {clear + fill});
  io::Write(unit, "('Rr-to-Sr.bim filesize =',i12,' bytes')", {run.indexSpace * kRrBytes});
}

void PopulateOpening(std::int32_t Ut) {
  io::Write(io::kConsoleOut, "('Populate the -RrtoSr.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Populate the -RrtoSr.bim file:')");
}

void PopulateClosing(std::int32_t Ut) {
  io::WriteList(io::kConsoleOut);
  if (ReportIsFile(Ut)) {
    io::Write(Ut, "('Population of Rr-to-Sr.bim:    completed.')");
    Clocks10And0(Ut);
    FlushUt();
  }
  Clocks10And0(io::kConsoleOut);
}

// Every page of a table, written once by the team: the export reads every
// index of both tables whatever the search finds, and the first write of a
// page costs its clearing (2 MB at a time on huge pages), which the threads
// share here instead of the first levels of the loop paying it page by page.
template <typename T>
void TouchPages(Team& team, BigArray<T>& table) {
  constexpr std::size_t kChunk = std::size_t{1} << 21;  // one huge page
  constexpr std::size_t kPage = 4096;
  auto* const bytes = reinterpret_cast<std::uint8_t*>(table.data());
  const std::size_t size = table.size() * sizeof(T);
  const std::size_t chunks = (size + kChunk - 1) / kChunk;
  team.Run([&](unsigned m) {
    const Share part = ShareOf(chunks, m, team.size());
    if (part.begin == part.end) return;
    const std::size_t begin = part.begin * kChunk, end = std::min(size, part.end * kChunk);
#ifdef MADV_POPULATE_WRITE
    if (madvise(bytes + begin, end - begin, MADV_POPULATE_WRITE) == 0) return;
#endif
    for (std::size_t b = begin; b < end; b += kPage) reinterpret_cast<volatile std::uint8_t*>(bytes)[b] = 0;
  });
}

}  // namespace

namespace result_export {

bool TablesInMemory(SearchRecord& run, PassBuffers& buffers) {
  const FoundTables& found = run.tables;
  buffers.working = PassWorking(run);
  const bool inMemory =
      ((found.complete && found.kept() && found.record.size() == static_cast<std::size_t>(run.indexSpace)) ||
       LoadFoundTables(run)) &&
      buffers.Take(run.indexSpace);
  if (!inMemory) run.tables.Release();
  return inMemory;
}

// On the record-by-record path every record of "-RrtoSr.bim" must exist
// before the scattered writes, and reads 0 until written: the file is
// created and its last record written, and the system reads the hole before
// it as zeros. In memory the table is written whole, once, when it is
// populated.
void ClearRrtoSr(const SearchRecord& run, std::int32_t Ut, bool inMemory) {
  if (io::Traces(Ut)) {
    ForecastBlock(run, Ut);
    FlushUt();
  }
  ForecastBlock(run, io::kConsoleOut);
  io::Write(io::kConsoleOut, "('Clear the -RrtoSr.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Clear the -RrtoSr.bim file:')");

  if (!inMemory) {
    const int unit = Unit(kOutUnit);
    OpenRrtoSrForWriting(unit, io::Action::ReadWrite);
    const std::array<std::uint8_t, kRrBytes> zero{};
    if (run.indexSpace >= 1) io::WriteRecord(unit, run.indexSpace, zero);
    io::Close(unit);
  }
  PassBar bar{run.indexSpace};
  bar.UpTo(run.indexSpace);
  io::WriteList(io::kConsoleOut);

  Clocks10And0(io::kConsoleOut);
  if (io::Traces(Ut)) {
    io::Write(Ut, "('Initializing Rr-to-Sr.bim:     completed')");
    Clock(10, Ut);
  }
  FlushUt();
}

void FillRrtoSrFromFiles(const SearchRecord& run, std::int32_t Ut) {
  PopulateOpening(Ut);
  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::ReadWrite, kRrBytes));
  std::array<std::uint8_t, kRrBytes> value{};
  EachSearchBlock(run.found, [&](std::int64_t first, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t n = first + j;
      if (n % kBarEvery == 1) BeamerL(n, run.found);
      const RecordView sr = At(records, j);
      const std::int64_t h = sr.H8();
      if (h < 1 || h > run.indexSpace) BadRecord(run, n, h);
      PutRecordValue(value.data(), sr.nS8());
      io::WriteRecord(unit, h, value);
    }
  });
  io::Close(unit);
  PopulateClosing(Ut);
}

// Blocks converted in parallel parts and written in order, each while the
// next is converted. Its bar runs over the found states, in proportion to
// the indices written.
void FillRrtoSrFromTable(const SearchRecord& run, std::int32_t Ut, Team& team, PassBuffers& passBuffers) {
  PopulateOpening(Ut);
  const int unit = Unit(kOutUnit);
  OpenRrtoSrForWriting(unit, io::Action::Write);
  const int pastCache = OpenPastCache(io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), O_WRONLY);
  Preallocate(pastCache, run.indexSpace * kRrBytes);
  Team writers(kWriters);
  AlignedBytes (&buffers)[2] = passBuffers.records;
  PassBar bar{run.found};
  std::int64_t pendingFirst = 0, pendingCount = 0;
  int current = 0;
  auto writePending = [&] {
    if (pendingCount == 0) return;
    const std::span<const std::uint8_t> bytes(buffers[1 - current].data(),
                                              static_cast<std::size_t>(pendingCount * kRrBytes));
    if (!WritePastCacheInParts(writers, pastCache, bytes.data(), bytes.size(), (pendingFirst - 1) * kRrBytes)) {
      io::WriteRecords(unit, pendingFirst, bytes);
    }
    pendingCount = 0;
  };
  const std::int64_t indexBlock = passBuffers.working.indexBlock;
  for (std::int64_t first = 1; first <= run.indexSpace; first += indexBlock) {
    const std::int64_t n = std::min(indexBlock, run.indexSpace - first + 1);
    std::uint8_t* out = buffers[current].data();
    team.Run(
        [&](unsigned m) {
          const Share part = ShareOf(static_cast<std::size_t>(n), m, team.size());
          const std::uint32_t* record = run.tables.record.data() + (first - 1);
          for (std::size_t j = part.begin; j < part.end; ++j) PutRecordValue(out + j * kRrBytes, record[j]);
        },
        writePending);
    bar.UpTo(run.found * (first + n - 1) / run.indexSpace);
    pendingFirst = first;
    pendingCount = n;
    current = 1 - current;
  }
  writePending();
  if (pastCache >= 0) close(pastCache);
  bar.UpTo(run.found);
  io::Close(unit);
  PopulateClosing(Ut);
}

}  // namespace result_export

std::int64_t KeptTablesNeed(const SearchRecord& run) {
  const std::int64_t R = run.indexSpace;
  const unsigned threads = RunThreads();
  const std::int64_t loop = result_export::LogBytes(R) + LevelLoopFloorBytes(threads, run.copies.Ctot, R);
  return R * 5 + result_export::ListShare(run) + std::max(loop, ExportFloorBytes(threads, R));
}

void KeepFoundTables(SearchRecord& run) {
  run.tables.Release();
  // The list's share is not known yet: the tables alone must fit, with
  // room for the most lines a list can have and the least working memory
  // of the level loop and of the export.
  const std::int64_t R = run.indexSpace;
  if (R < 1 || R > 0x7FFFFFFF || KeptTablesNeed(run) > run.budget) return;
  const auto size = static_cast<std::size_t>(run.indexSpace);
  if (!run.tables.record.Allocate(size) || !run.tables.distance.Allocate(size)) {
    run.tables.Release();
    io::ErrorLine(io::MemoryLine("the search", size * 5, "for its index tables") +
                  "; the export makes them from the files");
    return;
  }
  Team team(RunThreads());
  TouchPages(team, run.tables.record);
  TouchPages(team, run.tables.distance);
}

}  // namespace zq
