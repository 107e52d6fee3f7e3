// The export's sequence: "-Ein.bim" and the listing of the search file's
// first and last records here; the record table (index_tables), then the
// distance table and the state list in one pass (distance_table,
// state_list); then the sums file, and every file into place.
#include "workout/export.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "config/ein.h"
#include "emulator/print_sr.h"
#include "io/background_sync.h"
#include "io/checksum.h"
#include "io/io.h"
#include "io/staging.h"
#include "services/beamer.h"
#include "services/clock.h"
#include "services/memory_budget.h"
#include "services/report.h"
#include "services/threads.h"
#include "workout/bitlog.h"
#include "workout/distance_table.h"
#include "workout/export_common.h"
#include "workout/index_tables.h"
#include "workout/search_run.h"
#include "workout/state_list.h"
#include "workout/team.h"
#include "workout/working_memory.h"

namespace zq {

namespace {

using namespace result_export;

// What a test or a benchmark may change about the export.
struct ExportSettings {
  std::int64_t budgetBytes = -1;  // -1: not set, use the default
  std::int64_t listLimit = kMaxListed;
};
ExportSettings settings;

std::int64_t DefaultBudget() { return RunMemoryBudget(); }

void OpenEinFile(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cEinBinary)), Direct(io::Status::Replace, io::Action::Write, kEinBytes));
}

// The configuration record with the search's results.
void ExportEin(std::int32_t Ut) {
  io::Write(io::kConsoleOut, "('Export the -Ein.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Export the -Ein.bim file:')");
  const int unit = Unit(kOutUnit);
  OpenEinFile(unit);
  std::array<std::uint8_t, kEinBytes> bytes{};
  PackEin(Ein, bytes.data());
  io::WriteRecord(unit, 1, bytes);
  io::Close(unit);
  if (ReportIsFile(Ut)) {
    io::Write(Ut, "('Population of -Ein.bim:    completed.')");
    Clocks10And0(Ut);
    FlushUt();
  }
}

void ShowRecord(std::int32_t Ut, const SrRecord& sr, const Text<42>& label) {
  PrintSRrec(sr, io::kConsoleOut, View(label), 42);
  io::WriteList(io::kConsoleOut);
  if (ReportIsFile(Ut)) {
    PrintSRrec(sr, Ut, View(label), 42);
    FlushUt();
    io::WriteList(Ut);
  }
}

// The first three and the last three records of the search file.
void ListSearchFile(const SearchRecord& run, std::int32_t Ut) {
  const int unit = Unit(kSrUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cSrBinary)), Direct(io::Status::Old, io::Action::Read, kSrBytes));
  std::array<std::uint8_t, kSrBytes> bytes{};
  SrRecord sr{};
  Text<42> label{};

  io::Write(io::kConsoleOut, "(/'The first three Sr() records are:')");
  // With fewer than three records only those that exist are listed.
  for (std::int64_t k = 1; k <= std::min<std::int64_t>(3, run.found); ++k) {
    io::WriteText(label.begin(), 42, "('MinStepSolver @L362: Sr(',i1,'):')", {k});
    io::ReadRecord(unit, k, bytes);
    UnpackSr(bytes.data(), sr);
    ShowRecord(Ut, sr, label);
  }

  io::Write(io::kConsoleOut, "(/'The last three Sr() records are:')");
  for (std::int64_t k = run.found - 2; k <= run.found; ++k) {
    io::WriteText(label.begin(), 42, "('MinStepSolver @L373: Sr(',i15,'):')", {k});
    io::IoStatus st;
    if (!io::ReadRecord(unit, k, bytes, &st)) {
      io::Pause("Error ZQ3-RC-Workout@L384: Exporting the last 3 records.");
      break;
    }
    UnpackSr(bytes.data(), sr);
    ShowRecord(Ut, sr, label);
  }
}

// The sums file of the set: every result file's size, and the checksums of
// the zone record and its distance table, taken from the staged files now
// that they are whole (the distance table's as the pass wrote it, when the
// file holds just those bytes). It goes into place with them, before the
// record.
std::string WriteResultSums(const io::Xxh3Stream& distanceSum) {
  const std::string name = io::SumsFileName(Trim(Ein.NameRoot));
  std::vector<io::FileSum> files;
  for (const Text<60>* field : {&Ein.cSrBinary, &Ein.cRrtoSrBinary, &Ein.cRrAsciiOut, &Ein.cRrtoDisBinary, &Ein.cEinBinary}) {
    const std::string staged = io::StagedOrFinal(Name(*field));
    const bool zoneFile = field == &Ein.cRrtoDisBinary || field == &Ein.cEinBinary;
    io::FileSum f;
    std::string err;
    bool taken = false;
    if (field == &Ein.cRrtoDisBinary && io::SumFile(staged, false, f, err) && f.size == distanceSum.bytes()) {
      f.hashed = true;
      f.xxh3 = distanceSum.Sum();
      taken = true;
    }
    if (!taken && !io::SumFile(staged, zoneFile, f, err))
      io::Abort("the sizes and checksums of the result files cannot be taken: " + staged + ": " + err, 2);
    f.name = std::string(io::BaseName(Name(*field)));
    files.push_back(std::move(f));
  }
  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StageFile(name), {io::Status::Replace, io::Access::Sequential, io::Action::Write});
  io::WriteLines(unit, io::SumsText(Trim(Ein.NameRoot), files));
  io::Close(unit);
  return name;
}

void Completion(std::int32_t unit, std::int32_t Ut) {
  io::Write(unit, "('Export Rr(1:Sfound8) & RrToDis completed.  iP =',i3)", {Ut});
  Clocks10And0(unit);
}

}  // namespace

namespace result_export {

std::int64_t ListLimit() { return settings.listLimit; }

void Clock(std::int32_t nClock, std::int32_t unit) {
  double dSec = 0.0;
  RunSec(nClock, dSec, unit);
}

void Clocks10And0(std::int32_t unit) {
  Clock(10, unit);
  Clock(0, unit);
}

std::int64_t LogBytes(std::int64_t R) { return (std::max<std::int64_t>(R, 0) / kBitsPerWord + 1) * 8; }

void PassBar::UpTo(std::int64_t step) {
  for (; next <= step && next <= total; next += kBarEvery) BeamerL(next, total);
}

std::vector<std::uint8_t> RecordBlock(std::size_t bytes) {
  try {
    return std::vector<std::uint8_t>(bytes);
  } catch (const std::bad_alloc&) {
    io::NoMemory("the export", bytes, "for its blocks of records");
  }
}

void SayRecordByRecord(std::uint64_t bytes, std::string_view purpose) {
  io::ErrorLine(io::MemoryLine("the export", bytes, purpose) + "; it goes record by record through the files instead");
}

bool PassBuffers::Take(std::int64_t indexSpace) {
  const auto n = static_cast<std::size_t>(std::min(working.indexBlock, indexSpace));
  try {
    for (AlignedBytes& b : records) b.Reserve(n * kRrBytes);
    for (AlignedBytes& b : distances) b.Reserve(n);
  } catch (const std::bad_alloc&) {
    SayRecordByRecord(2 * n * (kRrBytes + 1), "for its blocks of indices");
    return false;
  }
  return true;
}

}  // namespace result_export

void SetExportMemoryBudget(std::int64_t bytes) { settings.budgetBytes = bytes; }
std::int64_t ExportMemoryBudget() { return settings.budgetBytes >= 0 ? settings.budgetBytes : DefaultBudget(); }
void SetExportListLimit(std::int64_t lines) { settings.listLimit = std::clamp<std::int64_t>(lines, 0, kMaxListed); }

namespace {

// What the budget leaves the level loop beside the visited log, the index
// tables and the state list's share.
std::int64_t LevelLoopAllowance(const SearchRecord& run) {
  const std::int64_t tables = run.tables.kept() ? run.indexSpace * 5 + ListShare(run) : 0;
  return std::max<std::int64_t>(0, run.budget - LogBytes(run.indexSpace) - tables);
}

}  // namespace

void SettleLevelLoopWorking(SearchRecord& run) {
  run.loopWorking = LevelLoopWorkingWithin(LevelLoopAllowance(run), RunThreads(), run.copies.Ctot, run.indexSpace);
}

std::int64_t FrontierShare(SearchRecord& run) {
  const std::int64_t working = LevelLoopWorkingBytes(run.loopWorking, RunThreads(), run.copies.Ctot, run.indexSpace);
  return std::max<std::int64_t>(0, LevelLoopAllowance(run) - working);
}

void SayMemoryWay(SearchRecord& run) {
  const std::int64_t budget = run.budget;
  // Where it came from, unless a test or a benchmark set it.
  const std::string whose = settings.budgetBytes >= 0 ? ""
                            : MemoryBudgetIsSet()     ? " (ZQ_MEMORY)"
                                                      : " (half the available memory)";
  const int spilled = run.frontier.SpilledAt();
  std::string way;
  if (!run.tables.kept()) {
    way = "is below the " + io::MemorySize(static_cast<std::uint64_t>(KeptTablesNeed(run))) +
          " of the index tables and the state list: the export goes record by record through the files";
    if (spilled >= 0) way += ", and the search reads its parents back from the search file from level " + std::to_string(spilled) + " on";
  } else if (spilled >= 0) {
    way = "cannot hold level " + std::to_string(spilled) +
          "'s records: the search reads its parents back from the search file from there on, and the export the"
          " state list's records";
  } else {
    return;  // everything was kept in memory
  }
  io::ErrorLine("the memory budget of " + io::MemorySize(static_cast<std::uint64_t>(budget)) + whose + " " + way);
}

namespace {

// Asks for the staged file of `field`, whole now, to be flushed to the disk
// while the export goes on.
void SyncWhole(const Text<60>& field) {
  const std::string name = Name(field);
  if (!name.empty()) io::SyncInBackground(io::StagedOrFinal(name));
}

}  // namespace

void ExportResults(std::int32_t Ut_, SearchRecord& run) {
  SyncWhole(Ein.cSrBinary);
  // The levels of the frontier are of no use to the export: their memory
  // goes back before its passes take theirs.
  run.frontier.Release();
  ExportEin(Ut_);
  SyncWhole(Ein.cEinBinary);
  ListSearchFile(run, Ut_);
  PassBuffers buffers;
  const bool inMemory = TablesInMemory(run, buffers);
  ClearRrtoSr(run, Ut_, inMemory);
  io::Xxh3Stream distanceSum;
  if (inMemory) {
    Team team(RunThreads());
    FillRrtoSrFromTable(run, Ut_, team, buffers);
    SyncWhole(Ein.cRrtoSrBinary);
    ExportListAndDistances(run, Ut_, true, &team, &buffers, distanceSum);
  } else {
    FillRrtoSrFromFiles(run, Ut_);
    SyncWhole(Ein.cRrtoSrBinary);
    ExportListAndDistances(run, Ut_, false, nullptr, nullptr, distanceSum);
  }
  SyncWhole(Ein.cRrtoDisBinary);
  SyncWhole(Ein.cRrAsciiOut);
  run.tables.Release();
  run.stateList.Release();
  // Every file is whole: into place, the record that names the others last.
  const std::string sums = WriteResultSums(distanceSum);
  io::CommitStaged({Name(Ein.cSrBinary), Name(Ein.cRrtoSrBinary), Name(Ein.cRrAsciiOut), Name(Ein.cRrtoDisBinary),
                    sums, Name(Ein.cEinBinary)});
  Completion(io::kConsoleOut, Ut_);
  if (ReportIsFile(Ut_)) {
    Completion(Ut_, Ut_);
    FlushUt();
  }
}

}  // namespace zq
