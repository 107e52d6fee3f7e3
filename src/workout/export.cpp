#include "workout/export.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/print_sr.h"
#include "io/checksum.h"
#include "io/io.h"
#include "io/staging.h"
#include "services/beamer.h"
#include "services/clock.h"
#include "services/report.h"
#include "services/memory_budget.h"
#include "services/threads.h"
#include "symbols/symbols.h"
#include "workout/bitlog.h"
#include "workout/direct_io.h"
#include "workout/level_store.h"
#include "workout/search_run.h"
#include "workout/search_state.h"
#include "workout/team.h"

namespace zq {

namespace {

// The run being exported: the record the search handed to the call at hand.
SearchRecord* handed = nullptr;
SearchRecord& Rec() { return *handed; }
struct Using {
  SearchRecord* before;
  explicit Using(SearchRecord& run) : before(handed) { handed = &run; }
  ~Using() { handed = before; }
  Using(const Using&) = delete;
  Using& operator=(const Using&) = delete;
};

using units::kDisUnit;
using units::kOutUnit;
using units::kRrUnit;
using units::kSrUnit;
using units::ReportIsFile;
constexpr int kRrBytes = 8;
constexpr std::int64_t kBarEvery = 5000;
constexpr std::int64_t kMaxListed = 4'000'000;  // lines of the state list
constexpr std::int64_t kBlock = 65536;          // records moved per call on the record-by-record path
// Indices per block of the in-memory passes: each block is made in parallel
// parts and written while the next one is made.
constexpr std::int64_t kIndexBlock = std::int64_t{1} << 20;
// Writes in flight at once when a block of the record table goes to the disk.
constexpr unsigned kWriters = 4;

// What a test or a benchmark may change about the export.
struct ExportSettings {
  std::int64_t budgetBytes = -1;  // -1: not set, use the default
  std::int64_t listLimit = kMaxListed;
};
ExportSettings settings;

void Clock(std::int32_t nClock, std::int32_t unit) {
  double dSec = 0.0;
  RunSec(nClock, dSec, unit);
}

void Clocks10And0(std::int32_t unit) {
  Clock(10, unit);
  Clock(0, unit);
}

int Unit(int n) { return io::JobUnit(n); }

std::string Name(const Text<60>& field) { return std::string(Trim(field)); }

io::OpenSpec Direct(io::Status status, io::Action action, std::int64_t recl) {
  return {status, io::Access::Direct, action, recl};
}

// Each result file is opened in one place, named after it.
void OpenEinFile(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cEinBinary)), Direct(io::Status::Replace, io::Action::Write, kEinBytes));
}
void OpenRrtoSrForWriting(int unit, io::Action action) {
  io::Open(unit, io::StageFile(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Replace, action, kRrBytes));
}
void OpenStateList(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cRrAsciiOut)), {io::Status::Replace, io::Access::Sequential, io::Action::Write});
}
void OpenDistanceTable(int unit) {
  io::Open(unit, io::StageFile(Name(Ein.cRrtoDisBinary)), Direct(io::Status::Replace, io::Action::Write, 1));
}

// A 64-bit record value as the file holds it: little-endian bytes.
void PutRecordValue(std::uint8_t* dst, std::int64_t v) { io::PutLE(dst, static_cast<std::uint64_t>(v), kRrBytes); }

// The bar of a pass over `total` steps: drawn at the steps whose remainder
// by 5000 is 1, in order, however the work itself is cut into blocks.
struct PassBar {
  std::int64_t total;
  std::int64_t next = 1;
  void UpTo(std::int64_t step) {
    for (; next <= step && next <= total; next += kBarEvery) BeamerL(next, total);
  }
};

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
void ListSearchFile(std::int32_t Ut) {
  const int unit = Unit(kSrUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cSrBinary)), Direct(io::Status::Old, io::Action::Read, kSrBytes));
  std::array<std::uint8_t, kSrBytes> bytes{};
  SrRecord sr{};
  Text<42> label{};

  io::Write(io::kConsoleOut, "(/'The first three Sr() records are:')");
  // With fewer than three records only those that exist are listed.
  for (std::int64_t k = 1; k <= std::min<std::int64_t>(3, Rec().found); ++k) {
    io::WriteText(label.begin(), 42, "('MinStepSolver @L362: Sr(',i1,'):')", {k});
    io::ReadRecord(unit, k, bytes);
    UnpackSr(bytes.data(), sr);
    ShowRecord(Ut, sr, label);
  }

  io::Write(io::kConsoleOut, "(/'The last three Sr() records are:')");
  for (std::int64_t k = Rec().found - 2; k <= Rec().found; ++k) {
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

void ForecastBlock(std::int32_t unit) {
  const double clear = static_cast<double>(Rec().indexSpace) / 78654.469;
  const double fill = static_cast<double>(Rec().found) / 72208.006;
  io::Write(unit, "(/'Export the -RrtoSr.bim file:')");
  Clock(-10, unit);
  io::Write(unit, "('nRaccum8  (clear)     =',i12)", {Rec().indexSpace});
  io::Write(unit, "('    if @78654.469/sec =',f16.3,' sec')", {clear});
  io::Write(unit, "('Sfound8   (write)     =',i12)", {Rec().found});
  io::Write(unit, "('    if @72208.006/sec =',f16.3,' sec')", {fill});
  io::Write(unit, "(' ^ sum                =',f16.3,' sec')", {clear + fill});
  io::Write(unit, "('Rr-to-Sr.bim filesize =',i12,' bytes')", {Rec().indexSpace * kRrBytes});
}

// The opening of the record table: its forecast and its clearing bar. On
// the record-by-record path every record of "-RrtoSr.bim" must exist before
// the scattered writes, and reads 0 until written: the file is created and
// its last record written, and the system reads the hole before it as
// zeros. In memory the table is written whole, once, when it is populated.
void ClearRrtoSr(std::int32_t Ut, bool inMemory) {
  if (io::Traces(Ut)) {
    ForecastBlock(Ut);
    FlushUt();
  }
  ForecastBlock(io::kConsoleOut);
  io::Write(io::kConsoleOut, "('Clear the -RrtoSr.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Clear the -RrtoSr.bim file:')");

  if (!inMemory) {
    const int unit = Unit(kOutUnit);
    OpenRrtoSrForWriting(unit, io::Action::ReadWrite);
    const std::array<std::uint8_t, kRrBytes> zero{};
    if (Rec().indexSpace >= 1) io::WriteRecord(unit, Rec().indexSpace, zero);
    io::Close(unit);
  }
  PassBar bar{Rec().indexSpace};
  bar.UpTo(Rec().indexSpace);
  io::WriteList(io::kConsoleOut);

  Clocks10And0(io::kConsoleOut);
  if (io::Traces(Ut)) {
    io::Write(Ut, "('Initializing Rr-to-Sr.bim:     completed')");
    Clock(10, Ut);
  }
  FlushUt();
}

std::int64_t DefaultBudget() { return RunMemoryBudget(); }

// The visited log's words for an index space of R states.
std::int64_t LogBytes(std::int64_t R) { return (std::max<std::int64_t>(R, 0) / kBitsPerWord + 1) * 8; }

int SlotMoves() { return std::clamp(Rec().lastLevel, 0, kMaxMoves); }
std::int64_t ListedCount() { return std::clamp<std::int64_t>(Rec().found, 0, settings.listLimit); }

// Memory of the in-memory passes: the two index tables, 5 bytes per index,
// and the line data of the listed states.
bool TablesFit() {
  const std::int64_t tables = Rec().indexSpace * 5;
  const std::int64_t slots = ListedCount() * (1 + 12 + 4 + SlotMoves());
  return Rec().indexSpace >= 1 && Rec().indexSpace <= 0x7FFFFFFF && tables + slots <= Rec().budget;
}

// The few fields the passes need, read straight from a record's bytes.
struct RecordView {
  const std::uint8_t* p;
  std::int64_t nS8() const { return io::GetLESigned(p + sr_bytes::kNS8, 8); }
  std::int64_t H8() const { return io::GetLESigned(p + sr_bytes::kH8, 8); }
  int Mused() const { return static_cast<std::int8_t>(p[sr_bytes::kMused]); }
  int MC(int j) const { return static_cast<std::int8_t>(p[sr_bytes::kMC + j]); }
  const char* cVAsymb() const { return reinterpret_cast<const char*>(p + sr_bytes::kLetters + 1); }
};

RecordView At(const std::uint8_t* records, std::int64_t j) { return RecordView{records + j * kSrBytes}; }

// A block of `bytes` for the record-by-record passes: the least the export
// can work with, so that without it the run ends.
std::vector<std::uint8_t> RecordBlock(std::size_t bytes) {
  try {
    return std::vector<std::uint8_t>(bytes);
  } catch (const std::bad_alloc&) {
    io::NoMemory("the export", bytes, "for its blocks of records");
  }
}

// Said when the export takes the record-by-record way for want of memory.
void SayRecordByRecord(std::uint64_t bytes, std::string_view purpose) {
  io::ErrorLine(io::MemoryLine("the export", bytes, purpose) + "; it goes record by record through the files instead");
}

// The buffers of the in-memory passes, taken before the first of them: a
// block of the record table and of the distances, each twice (one made
// while the other is written).
struct PassBuffers {
  AlignedBytes records[2];
  AlignedBytes distances[2];
  bool Take() {
    const auto n = static_cast<std::size_t>(std::min(kIndexBlock, Rec().indexSpace));
    try {
      for (AlignedBytes& b : records) b.Reserve(n * kRrBytes);
      for (AlignedBytes& b : distances) b.Reserve(n);
    } catch (const std::bad_alloc&) {
      SayRecordByRecord(2 * n * (kRrBytes + 1), "for its blocks of indices");
      return false;
    }
    return true;
  }
};

// Reads "-Sr.bim" from start to end in blocks; visit(first, count, records)
// for each block of `count` records numbered from `first`.
template <typename Visit>
void EachSearchBlock(Visit visit) {
  const int unit = Unit(kSrUnit);
  std::vector<std::uint8_t> block = RecordBlock(static_cast<std::size_t>(kBlock * kSrBytes));
  for (std::int64_t first = 1; first <= Rec().found; first += kBlock) {
    const std::int64_t n = std::min(kBlock, Rec().found - first + 1);
    io::ReadRecords(unit, first, std::span<std::uint8_t>(block.data(), static_cast<std::size_t>(n * kSrBytes)));
    visit(first, n, block.data());
  }
}

[[noreturn]] void BadRecord(std::int64_t n, std::int64_t h) {
  io::Stop("Export: record " + std::to_string(n) + " of " + Name(Ein.cSrBinary) + " holds the state index " +
           std::to_string(h) + ", outside 1.." + std::to_string(Rec().indexSpace) + ".");
}

// The index tables from "-Sr.bim", for an export that runs without the
// search that would have filled them (false when they do not fit).
bool LoadFoundTables() {
  Rec().tables.Release();
  if (!TablesFit()) return false;
  const auto size = static_cast<std::size_t>(Rec().indexSpace);
  if (!Rec().tables.record.Allocate(size) || !Rec().tables.distance.Allocate(size)) {
    Rec().tables.Release();
    SayRecordByRecord(size * 5, "for its index tables");
    return false;
  }
  EachSearchBlock([&](std::int64_t first, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      const RecordView sr = At(records, j);
      const std::int64_t h = sr.H8();
      if (h < 1 || h > Rec().indexSpace) BadRecord(first + j, h);
      Rec().tables.Note(h, sr.nS8(), sr.Mused());
    }
  });
  Rec().tables.complete = true;
  return true;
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

// Record %H8 of "-RrtoSr.bim" receives the record number of every found
// state, record by record through the files.
void FillRrtoSrFromFiles(std::int32_t Ut) {
  PopulateOpening(Ut);
  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::ReadWrite, kRrBytes));
  std::array<std::uint8_t, kRrBytes> value{};
  EachSearchBlock([&](std::int64_t first, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t n = first + j;
      if (n % kBarEvery == 1) BeamerL(n, Rec().found);
      const RecordView sr = At(records, j);
      const std::int64_t h = sr.H8();
      if (h < 1 || h > Rec().indexSpace) BadRecord(n, h);
      PutRecordValue(value.data(), sr.nS8());
      io::WriteRecord(unit, h, value);
    }
  });
  io::Close(unit);
  PopulateClosing(Ut);
}

// "-RrtoSr.bim" from the table in memory: blocks converted in parallel parts
// and written in order, each while the next is converted. Its bar runs over
// the found states, in proportion to the indices written.
void FillRrtoSrFromTable(std::int32_t Ut, Team& team, PassBuffers& passBuffers) {
  PopulateOpening(Ut);
  const int unit = Unit(kOutUnit);
  OpenRrtoSrForWriting(unit, io::Action::Write);
  const int pastCache = OpenPastCache(io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), O_WRONLY);
  Preallocate(pastCache, Rec().indexSpace * kRrBytes);
  Team writers(kWriters);
  AlignedBytes (&buffers)[2] = passBuffers.records;
  PassBar bar{Rec().found};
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
  for (std::int64_t first = 1; first <= Rec().indexSpace; first += kIndexBlock) {
    const std::int64_t n = std::min(kIndexBlock, Rec().indexSpace - first + 1);
    std::uint8_t* out = buffers[current].data();
    team.Run(
        [&](unsigned m) {
          const Share part = ShareOf(static_cast<std::size_t>(n), m, team.size());
          const std::uint32_t* record = Rec().tables.record.data() + (first - 1);
          for (std::size_t j = part.begin; j < part.end; ++j) PutRecordValue(out + j * kRrBytes, record[j]);
        },
        writePending);
    bar.UpTo(Rec().found * (first + n - 1) / Rec().indexSpace);
    pendingFirst = first;
    pendingCount = n;
    current = 1 - current;
  }
  writePending();
  if (pastCache >= 0) close(pastCache);
  bar.UpTo(Rec().found);
  io::Close(unit);
  PopulateClosing(Ut);
}

void ListLineFallback(int unit, std::int64_t k, const char* cVAsymb12, std::int64_t r, int mused, const char* moves) {
  static const io::Layout& kLine = io::GetLayout("(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))");
  const std::array<io::Item, 5> items{k, io::Item::Text(cVAsymb12, 12), r, mused,
                                      io::Item::Chars(std::string_view(moves, static_cast<std::size_t>(mused)))};
  io::Write(unit, kLine, items);
}

void ListHeadLines(int unit) {
  io::Write(unit, "(:,79a1)", {io::Item::Chars(Trim(Ein.cRrAsciiOut))});
  io::Write(unit, "(2i3,'    ',\\)", {Rec().copies.RubSize, Rec().copies.Vtot});
  const std::int32_t Vtot = std::clamp(Rec().copies.Vtot, 0, 27);
  for (int i = 1; i <= Vtot; ++i) io::Write(unit, "(i3,\\)", {Rec().copies.V[i]});
  io::Write(unit, "('  RubSize, Vtot, V(1:Vtot)')");
  io::Write(unit, "(i11,i21,i3,'  Rtot,Stot,Mtot')", {Rec().indexSpace, Rec().found, Rec().lastLevel});
}

void ListTailLines(int unit) {
  static const io::Layout& kRow = io::GetLayout("(i4,3i11,2f20.3)");
  io::Write(unit, "(/'nSeq,      n1st,     nLast,     count',15x,'Level    <sec>       Run')");
  for (int p = 0; p <= Rec().lastLevel; ++p) {
    const LevelRow& row = Rec().levels[p];
    const std::array<io::Item, 6> items{row.nSeq, row.n1st, row.nLast, row.count, Rec().times[p].level,
                                        Rec().times[p].run - Rec().times[0].run};
    io::Write(unit, kRow, items);
  }
  io::Write(unit, "('     Allocated:',i11,'   ...Rr()`s address space size')", {Rec().indexSpace});
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only), in found order, completed.')");
  Clocks10And0(unit);
  Text<22> stamp{};
  SampleClock(stamp);
  io::Write(unit, "(a22)", {io::Item::Text(stamp.begin(), 22)});
}

void ListAndDistancesOpening(std::int32_t unit) {
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only) as -RrAscii.txt (<= 4.e6)')");
  io::Write(unit, "('& Export the -RrToDis.bim file:')");
  io::Write(unit, "('-RrToDis.bim filesize  =',i12,' bytes')", {Rec().indexSpace});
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
void ListAndDistancesFromFiles(std::int32_t Ut, int listUnit, int disUnit, int srUnit) {
  const int rrUnit = Unit(kRrUnit);
  io::Open(rrUnit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::Read, kRrBytes));
  std::vector<std::uint8_t> rrBlock = RecordBlock(static_cast<std::size_t>(kBlock * kRrBytes));
  std::vector<std::uint8_t> disBlock = RecordBlock(static_cast<std::size_t>(kBlock));
  std::array<std::uint8_t, kSrBytes> bytes{};
  std::array<char, kMaxMoves> moves{};
  SrRecord sr{};
  std::int64_t found = 0;
  PassBar bar{Rec().indexSpace};
  for (std::int64_t first = 1; first <= Rec().indexSpace; first += kBlock) {
    const std::int64_t n = std::min(kBlock, Rec().indexSpace - first + 1);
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
        if (found <= settings.listLimit) {
          const int m = std::clamp<int>(sr.Mused, 0, kMaxMoves);
          for (int q = 1; q <= m; ++q) moves[static_cast<std::size_t>(q - 1)] = CSYMBOL(sr.MC[q]);
          ListLineFallback(listUnit, sr.H8, sr.cVAsymb.begin(), sr.nS8, m, moves.data());
        }
      }
      disBlock[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(distance);
    }
    io::WriteRecords(disUnit, first, std::span<const std::uint8_t>(disBlock.data(), static_cast<std::size_t>(n)));
  }
  io::Close(rrUnit);
}

// A number right-aligned in a field of `width`, or asterisks when it does not fit.
char* PutInteger(char* p, std::int64_t v, int width) {
  char digits[24];
  int n = 0;
  const bool negative = v < 0;
  std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) digits[n++] = '-';
  if (n > width) {
    std::memset(p, '*', static_cast<std::size_t>(width));
    return p + width;
  }
  std::memset(p, ' ', static_cast<std::size_t>(width - n));
  p += width - n;
  while (n > 0) *p++ = digits[--n];
  return p;
}

// Records ahead of the one at hand whose table places are asked for early.
constexpr std::int64_t kAhead = 16;

// The line data of one listed state, kept by its rank in index order, and
// the memory its gathering works in: a block of records per member, and a
// mark per block of the search file.
struct ListSlots {
  int moves = 0;  // move characters per slot
  int width = 0;  // bytes per slot: %Mused, 12 letters, the record number (4), the moves
  BigArray<char> bytes;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::uint8_t> wanted;
  std::vector<std::int64_t> base;
  char* At(std::int64_t rank) { return bytes.data() + (rank - 1) * width; }

  // False, said on the error stream, when the memory cannot be had.
  bool Take(unsigned members) {
    moves = SlotMoves();
    width = 1 + 12 + 4 + moves;
    const std::int64_t listed = ListedCount();
    const auto slotBytes = static_cast<std::size_t>(listed * width);
    const auto blockBytes = static_cast<std::size_t>(kBlock * kSrBytes);
    if (listed == 0) return true;
    if (!bytes.Allocate(slotBytes)) {
      SayRecordByRecord(slotBytes, "for the lines of " + Name(Ein.cRrAsciiOut));
      return false;
    }
    try {
      blocks.resize(members);
      for (std::vector<std::uint8_t>& b : blocks) b.resize(blockBytes);
      wanted.assign(static_cast<std::size_t>((Rec().found + kBlock - 1) / kBlock), 0);
      base.assign(members + 1, 0);
    } catch (const std::bad_alloc&) {
      bytes.Release();
      blocks.clear();
      SayRecordByRecord(members * blockBytes, "for the blocks of records its " + std::to_string(members) +
                                                  " threads read the lines from");
      return false;
    }
    return true;
  }
};

// The state list's line data, in one parallel pass over "-Sr.bim": the
// record table is turned into ranks among the found states (it is in the
// file by now), and each listed record drops its line data into the slot of
// its rank. Blocks of records that hold no listed state are not read.
void GatherListSlots(Team& team, ListSlots& slots) {
  const std::int64_t listed = ListedCount();
  if (listed == 0) return;
  const unsigned M = team.size();
  std::uint32_t* rank = Rec().tables.record.data();
  const auto R = static_cast<std::size_t>(Rec().indexSpace);

  // Ranks: found states counted per part, then numbered from each part's start.
  std::vector<std::int64_t>& base = slots.base;
  team.Run([&](unsigned m) {
    const Share part = ShareOf(R, m, M);
    std::int64_t n = 0;
    for (std::size_t k = part.begin; k < part.end; ++k) n += rank[k] != 0;
    base[m + 1] = n;
  });
  for (unsigned m = 0; m < M; ++m) base[m + 1] += base[m];
  // Which blocks of records hold a listed state.
  const std::int64_t blocks = (Rec().found + kBlock - 1) / kBlock;
  std::vector<std::uint8_t>& wanted = slots.wanted;
  team.Run([&](unsigned m) {
    const Share part = ShareOf(R, m, M);
    std::int64_t rk = base[m];
    for (std::size_t k = part.begin; k < part.end; ++k) {
      if (rank[k] == 0) continue;
      ++rk;
      if (rk <= listed) {
        // Distinct threads may mark one block: a relaxed store of the same value.
        std::atomic_ref<std::uint8_t>(wanted[(rank[k] - 1) / kBlock]).store(1, std::memory_order_relaxed);
      }
      rank[k] = rk <= listed ? static_cast<std::uint32_t>(rk) : 0;
    }
  });

  const std::string name = io::StagedOrFinal(Name(Ein.cSrBinary));
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) io::Abort("open failed on " + name + ": " + std::strerror(errno), 2);
  std::atomic<std::int64_t> nextBlock{0};
  std::atomic<bool> failed{false};
  team.Run([&](unsigned member) {
    std::vector<std::uint8_t>& block = slots.blocks[member];
    for (std::int64_t b = nextBlock.fetch_add(1); b < blocks; b = nextBlock.fetch_add(1)) {
      if (!wanted[static_cast<std::size_t>(b)]) continue;
      const std::int64_t first = b * kBlock + 1;
      const std::int64_t n = std::min(kBlock, Rec().found - first + 1);
      const auto bytes = static_cast<std::size_t>(n * kSrBytes);
      std::size_t got = 0;
      while (got < bytes) {
        const ssize_t r = pread(fd, block.data() + got, bytes - got, static_cast<off_t>((first - 1) * kSrBytes + got));
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
      }
      if (got < bytes) {
        failed = true;
        return;
      }
      auto rankOf = [&](std::int64_t j) -> const std::uint32_t* {
        const std::int64_t h = At(block.data(), j).H8();
        return h >= 1 && h <= Rec().indexSpace ? &rank[h - 1] : nullptr;
      };
      for (std::int64_t j = 0; j < n; ++j) {
        // Ranks and slots lie at scattered places: ask for the rank of a
        // record two steps ahead, and for the slot of one a step ahead.
        if (j + 2 * kAhead < n) {
          if (const std::uint32_t* q = rankOf(j + 2 * kAhead)) __builtin_prefetch(q);
        }
        if (j + kAhead < n) {
          if (const std::uint32_t* q = rankOf(j + kAhead); q != nullptr && *q != 0) {
            __builtin_prefetch(slots.At(*q), 1);
          }
        }
        const RecordView sr = At(block.data(), j);
        const std::int64_t h = sr.H8();
        if (h < 1 || h > Rec().indexSpace) continue;  // the tables were made from these records
        const std::uint32_t rk = rank[h - 1];
        if (rk == 0) continue;
        char* slot = slots.At(rk);
        const int m = std::clamp(sr.Mused(), 0, slots.moves);
        slot[0] = static_cast<char>(m);
        std::memcpy(slot + 1, sr.cVAsymb(), 12);
        io::PutLE(reinterpret_cast<std::uint8_t*>(slot + 13), static_cast<std::uint64_t>(sr.nS8()), 4);
        for (int q = 1; q <= m; ++q) slot[16 + q] = CSYMBOL(sr.MC(q));
      }
    }
  });
  close(fd);
  if (failed) io::Abort("read failed on " + name + ": its records cannot be read back", 2);
}

}  // namespace

void AppendStateListLine(std::string& out, std::int64_t k, const char* letters, std::int64_t r, int mused,
                         const char* moves) {
  const int m = std::clamp(mused, 0, kMaxMoves);
  char line[128];
  char* p = PutInteger(line, k, 11);
  *p++ = ' ';
  std::memcpy(p, letters, 12);
  p += 12;
  *p++ = ' ';
  p = PutInteger(p, r, 11);
  *p++ = ' ';
  p = PutInteger(p, m, 2);
  *p++ = ' ';
  for (int q = 0; q < m; ++q) {
    if (q > 0 && q % 22 == 0) *p++ = '\n';
    *p++ = ' ';
    *p++ = moves[q];
  }
  // The group's blank before a next move it does not find, unless the
  // group has just ended.
  if (m % 22 != 0) *p++ = ' ';
  *p++ = '\n';
  out.append(line, static_cast<std::size_t>(p - line));
}

namespace {

void AppendListLine(std::string& out, std::int64_t k, const char* slot) {
  AppendStateListLine(out, k, slot + 1,
                      static_cast<std::int64_t>(io::GetLE(reinterpret_cast<const std::uint8_t*>(slot + 13), 4)),
                      static_cast<unsigned char>(slot[0]), slot + 17);
}

// The line of index k, record r, from its entry of level L in the state
// list's store.
void AppendEntryLine(std::string& out, std::int64_t k, int L, std::int64_t r, const std::uint8_t* entry) {
  char letters[12];
  Rec().frontier.Letters(entry + 4 + L, letters);
  char moves[kMaxMoves];
  for (int q = 0; q < L; ++q) moves[q] = CSYMBOL(static_cast<std::int8_t>(entry[4 + q]));
  AppendStateListLine(out, k, letters, r, L, moves);
}

// The most characters one line of the state list takes (AppendStateListLine).
constexpr std::size_t kLineMost = 128;
// Indices whose lines are made at a time when the lines go one piece at a
// time on the calling thread.
constexpr std::size_t kPieceIndices = 256;

// The distance table and the state list from the tables in memory, a block
// of indices at a time: its parts made in parallel, then written in order
// while the next block is made. False, before anything is shown or written,
// when the memory of the state list's line data cannot be had.
//
// The lines of a block take as much memory as they are long; where a member
// cannot have it, that block and the rest are made on the calling thread, a
// few hundred indices at a time in a piece of fixed size, and written as
// they are made: the same lines.
bool ListAndDistancesFromTables(std::int32_t Ut, Team& team, PassBuffers& buffers, int listUnit, int disUnit,
                                int srUnit) {
  const unsigned M = team.size();
  // The listed states were kept as the levels were found: the lines come
  // from there. Otherwise from the line data gathered from the search file.
  const bool fromLevels = Rec().stateList.Complete(Rec().lastLevel);
  ListSlots slots;
  if (!fromLevels && !slots.Take(M)) return false;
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
  PassBar bar{Rec().indexSpace};
  bar.UpTo(1);
  for (std::int64_t k = 1; k < 10 && k <= Rec().indexSpace; ++k) {
    const std::int64_t r = Rec().tables.record[static_cast<std::size_t>(k - 1)];
    if (r != 0) ShowIndexedRecord(Ut, srUnit, r);
  }
  if (!fromLevels) GatherListSlots(team, slots);
  const std::uint32_t* rank = Rec().tables.record.data();

  // Indices [begin, end) of the block from `first`: their distances, and
  // their lines appended to `text`.
  auto make = [&](std::int64_t first, std::size_t begin, std::size_t end, std::uint8_t* distance, std::string& text) {
    const std::uint8_t* level = Rec().tables.distance.data() + (first - 1);
    if (fromLevels) {
      const std::uint32_t* record = rank + (first - 1);
      // Where each level's entries stand at the first index of the part.
      std::array<std::int64_t, kMaxLevel + 1> at{};
      const int last = std::clamp(Rec().lastLevel, 0, kMaxLevel);
      for (int L = 0; L <= last; ++L)
        at[static_cast<std::size_t>(L)] = Rec().stateList.LowerBound(L, first + static_cast<std::int64_t>(begin));
      const std::int64_t cut = Rec().stateList.Cut();
      for (std::size_t j = begin; j < end; ++j) {
        distance[j] = static_cast<std::uint8_t>(level[j] - 1);
        const std::int64_t k = first + static_cast<std::int64_t>(j);
        const std::int64_t r = record[j];
        const int L = level[j] - 1;
        if (r == 0 || L < 0 || L > last || k > cut) continue;
        std::int64_t& e = at[static_cast<std::size_t>(L)];
        if (e >= Rec().stateList.Count(L)) continue;
        const std::uint8_t* entry = Rec().stateList.Entry(L, e);
        if (ListStore::IndexOf(entry) != k) continue;
        ++e;
        AppendEntryLine(text, k, L, r, entry);
      }
      return;
    }
    for (std::size_t j = begin; j < end; ++j) {
      // Stored as level + 1, so that an index never reached reads 0 - 1 = -1.
      distance[j] = static_cast<std::uint8_t>(level[j] - 1);
      const std::uint32_t rk = rank[first - 1 + static_cast<std::int64_t>(j)];
      if (rk != 0) AppendListLine(text, first + static_cast<std::int64_t>(j), slots.At(rk));
    }
  };

  const int pastCache = OpenPastCache(io::StagedOrFinal(Name(Ein.cRrtoDisBinary)), O_WRONLY);
  Preallocate(pastCache, Rec().indexSpace);
  auto writeDistances = [&](const Output& o) {
    const std::span<const std::uint8_t> distances(o.distance->data(), static_cast<std::size_t>(o.count));
    if (!WritePastCache(pastCache, distances.data(), distances.size(), o.first - 1)) {
      io::WriteRecords(disUnit, o.first, distances);
    }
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
  for (std::int64_t first = 1; first <= Rec().indexSpace; first += kIndexBlock) {
    const std::int64_t n = std::min(kIndexBlock, Rec().indexSpace - first + 1);
    Output& o = outputs[current];
    if (!onThisThread) {
      team.Run(
          [&](unsigned m) {
            const Share part = ShareOf(static_cast<std::size_t>(n), m, M);
            std::string& text = o.lines[m];
            text.clear();
            try {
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

// One pass over every index: the distance table and the state list.
void ExportListAndDistances(std::int32_t Ut, bool inMemory, Team* team, PassBuffers* buffers) {
  ListAndDistancesOpening(io::kConsoleOut);
  if (ReportIsFile(Ut)) {
    ListAndDistancesOpening(Ut);
    FlushUt();
  }
  const int listUnit = Unit(kOutUnit);
  const int disUnit = Unit(kDisUnit);
  const int srUnit = Unit(kSrUnit);
  OpenStateList(listUnit);
  OpenDistanceTable(disUnit);
  ListHeadLines(listUnit);
  if (!inMemory || !ListAndDistancesFromTables(Ut, *team, *buffers, listUnit, disUnit, srUnit)) {
    ListAndDistancesFromFiles(Ut, listUnit, disUnit, srUnit);
  }
  FlushUt();
  io::WriteList(io::kConsoleOut);
  ListTailLines(listUnit);
  io::Close(listUnit);
  io::Close(disUnit);
  io::Close(srUnit);
}

void Completion(std::int32_t unit, std::int32_t Ut) {
  io::Write(unit, "('Export Rr(1:Sfound8) & RrToDis completed.  iP =',i3)", {Ut});
  Clocks10And0(unit);
}

}  // namespace

void SetExportMemoryBudget(std::int64_t bytes) { settings.budgetBytes = bytes; }
std::int64_t ExportMemoryBudget() { return settings.budgetBytes >= 0 ? settings.budgetBytes : DefaultBudget(); }
void SetExportListLimit(std::int64_t lines) { settings.listLimit = std::clamp<std::int64_t>(lines, 0, kMaxListed); }

namespace {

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

namespace {
// The most the state list's line data can take.
std::int64_t ListShare() {
  return std::min<std::int64_t>(settings.listLimit, std::max<std::int64_t>(Rec().indexSpace, 0)) * (4 + kMaxMoves + 20);
}
}  // namespace

std::int64_t StateListShare(SearchRecord& run) {
  const Using using_(run);
  return Rec().tables.kept() ? ListShare() : 0; }

std::int64_t FrontierShare(SearchRecord& run) {
  const Using using_(run);
  const std::int64_t tables = Rec().tables.kept() ? Rec().indexSpace * 5 + ListShare() : 0;
  return std::max<std::int64_t>(0, Rec().budget - LogBytes(Rec().indexSpace) - tables);
}

void StartStateList(SearchRecord& run) {
  const Using using_(run);
  Rec().stateList.Release();
  if (Rec().tables.kept()) Rec().stateList.Start(settings.listLimit, Rec().copies.Vtot, Rec().indexSpace);
}

void SayMemoryWay(SearchRecord& run) {
  const Using using_(run);
  const std::int64_t budget = Rec().budget;
  // Where it came from, unless a test or a benchmark set it.
  const std::string whose = settings.budgetBytes >= 0 ? ""
                            : MemoryBudgetIsSet()     ? " (ZQ_MEMORY)"
                                                      : " (half the available memory)";
  const int spilled = Rec().frontier.SpilledAt();
  std::string way;
  if (!Rec().tables.kept()) {
    const std::int64_t R = Rec().indexSpace;
    way = "is below the " + io::MemorySize(static_cast<std::uint64_t>(LogBytes(R) + R * 5 + ListShare())) +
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

void KeepFoundTables(SearchRecord& run) {
  const Using using_(run);
  Rec().tables.Release();
  // The list's share is not known yet: the tables alone must fit, with
  // room for the most lines a list can have.
  const std::int64_t lines = ListShare();
  const std::int64_t R = Rec().indexSpace;
  if (R < 1 || R > 0x7FFFFFFF || LogBytes(R) + R * 5 + lines > Rec().budget) return;
  const auto size = static_cast<std::size_t>(Rec().indexSpace);
  if (!Rec().tables.record.Allocate(size) || !Rec().tables.distance.Allocate(size)) {
    Rec().tables.Release();
    io::ErrorLine(io::MemoryLine("the search", size * 5, "for its index tables") +
                  "; the export makes them from the files");
    return;
  }
  Team team(RunThreads());
  TouchPages(team, Rec().tables.record);
  TouchPages(team, Rec().tables.distance);
}

// The sums file of the set: every result file's size, and the checksums of
// the zone record and its distance table, taken from the staged files now
// that they are whole. It goes into place with them, before the record.
std::string WriteResultSums() {
  const std::string name = io::SumsFileName(Trim(Ein.NameRoot));
  std::vector<io::FileSum> files;
  for (const Text<60>* field : {&Ein.cSrBinary, &Ein.cRrtoSrBinary, &Ein.cRrAsciiOut, &Ein.cRrtoDisBinary, &Ein.cEinBinary}) {
    const std::string staged = io::StagedOrFinal(Name(*field));
    const bool zoneFile = field == &Ein.cRrtoDisBinary || field == &Ein.cEinBinary;
    io::FileSum f;
    std::string err;
    if (!io::SumFile(staged, zoneFile, f, err))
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

void ExportResults(std::int32_t Ut_, SearchRecord& run) {
  const Using using_(run);
  ExportEin(Ut_);
  ListSearchFile(Ut_);
  PassBuffers buffers;
  const FoundTables& found = Rec().tables;
  const bool inMemory = ((found.complete && found.kept() && found.record.size() == static_cast<std::size_t>(Rec().indexSpace)) ||
                         LoadFoundTables()) &&
                        buffers.Take();
  if (!inMemory) Rec().tables.Release();
  ClearRrtoSr(Ut_, inMemory);
  if (inMemory) {
    Team team(RunThreads());
    FillRrtoSrFromTable(Ut_, team, buffers);
    ExportListAndDistances(Ut_, true, &team, &buffers);
  } else {
    FillRrtoSrFromFiles(Ut_);
    ExportListAndDistances(Ut_, false, nullptr, nullptr);
  }
  Rec().tables.Release();
  Rec().frontier.Release();
  Rec().stateList.Release();
  // Every file is whole: into place, the record that names the others last.
  const std::string sums = WriteResultSums();
  io::CommitStaged({Name(Ein.cSrBinary), Name(Ein.cRrtoSrBinary), Name(Ein.cRrAsciiOut), Name(Ein.cRrtoDisBinary),
                    sums, Name(Ein.cEinBinary)});
  Completion(io::kConsoleOut, Ut_);
  if (ReportIsFile(Ut_)) {
    Completion(Ut_, Ut_);
    FlushUt();
  }
}

}  // namespace zq
