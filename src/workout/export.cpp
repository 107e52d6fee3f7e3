#include "workout/export.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "config/ein.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/print_sr.h"
#include "io/io.h"
#include "io/staging.h"
#include "services/beamer.h"
#include "services/clock.h"
#include "services/report.h"
#include "symbols/symbols.h"
#include "workout/search_state.h"

namespace zq {

namespace {

constexpr int kSrUnit = 18;
constexpr int kRrUnit = 14;     // "-RrtoSr.bim" while it is read back
constexpr int kOutUnit = 16;    // "-Ein.bim", "-RrtoSr.bim" while written, "-RrAscii.txt"
constexpr int kDisUnit = 17;    // "-RrToDis.bim"
constexpr int kRrBytes = 8;
constexpr std::int64_t kBarEvery = 5000;
constexpr std::int64_t kMaxListed = 4'000'000;  // lines of the state list
constexpr std::int64_t kBlock = 65536;          // records moved per call in the passes

std::int64_t budgetBytes = -1;  // -1: not set, use the default
std::int64_t listLimit = kMaxListed;

bool ReportIsFile(std::int32_t Ut) { return Ut > 6; }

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

// A 64-bit record value as the file holds it: little-endian bytes.
void PutRecordValue(std::uint8_t* dst, std::int64_t v) { io::PutLE(dst, static_cast<std::uint64_t>(v), kRrBytes); }

// E1: the configuration record with the search's results.
void ExportEin(std::int32_t Ut) {
  io::Write(io::kConsoleOut, "('Export the -Ein.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Export the -Ein.bim file:')");
  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StageFile(Name(Ein.cEinBinary)), Direct(io::Status::Replace, io::Action::Write, kEinBytes));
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

// E2: the first three and the last three records of the search file.
void ListSearchFile(std::int32_t Ut) {
  const int unit = Unit(kSrUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cSrBinary)), Direct(io::Status::Old, io::Action::Read, kSrBytes));
  std::array<std::uint8_t, kSrBytes> bytes{};
  SrRecord sr{};
  Text<42> label{};

  io::Write(io::kConsoleOut, "(/'The first three Sr() records are:')");
  // With fewer than three records only those that exist are listed.
  for (std::int64_t k = 1; k <= std::min<std::int64_t>(3, Sfound8); ++k) {
    io::WriteText(label.begin(), 42, "('MinStepSolver @L362: Sr(',i1,'):')", {k});
    io::ReadRecord(unit, k, bytes);
    UnpackSr(bytes.data(), sr);
    ShowRecord(Ut, sr, label);
  }

  io::Write(io::kConsoleOut, "(/'The last three Sr() records are:')");
  for (std::int64_t k = Sfound8 - 2; k <= Sfound8; ++k) {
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
  const double clear = static_cast<double>(nRaccum8) / 78654.469;
  const double fill = static_cast<double>(Sfound8) / 72208.006;
  io::Write(unit, "(/'Export the -RrtoSr.bim file:')");
  Clock(-10, unit);
  io::Write(unit, "('nRaccum8  (clear)     =',i12)", {nRaccum8});
  io::Write(unit, "('    if @78654.469/sec =',f16.3,' sec')", {clear});
  io::Write(unit, "('Sfound8   (write)     =',i12)", {Sfound8});
  io::Write(unit, "('    if @72208.006/sec =',f16.3,' sec')", {fill});
  io::Write(unit, "(' ^ sum                =',f16.3,' sec')", {clear + fill});
  io::Write(unit, "('Rr-to-Sr.bim filesize =',i12,' bytes')", {nRaccum8 * kRrBytes});
}

// E3: every record of "-RrtoSr.bim" exists and holds 0, written in blocks
// that start where the bar is drawn (k modulo 5000 equal to 1).
void ClearRrtoSr(std::int32_t Ut) {
  if (Ut > 5) {
    ForecastBlock(Ut);
    FlushUt();
  }
  ForecastBlock(io::kConsoleOut);
  io::Write(io::kConsoleOut, "('Clear the -RrtoSr.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Clear the -RrtoSr.bim file:')");

  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StageFile(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Replace, io::Action::Write, kRrBytes));
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kBarEvery * kRrBytes), 0);
  for (std::int64_t k = 1; k <= nRaccum8; k += kBarEvery) {
    BeamerL(k, nRaccum8);
    const std::int64_t n = std::min(kBarEvery, nRaccum8 - k + 1);
    io::WriteRecords(unit, k, std::span<const std::uint8_t>(zeros.data(), static_cast<std::size_t>(n * kRrBytes)));
  }
  io::WriteList(io::kConsoleOut);
  io::Close(unit);

  Clocks10And0(io::kConsoleOut);
  if (Ut > 5) {
    io::Write(Ut, "('Initializing Rr-to-Sr.bim:     completed')");
    Clock(10, Ut);
  }
  FlushUt();
}

// A large table of its own pages: zero until written, on huge pages where
// the system offers them (the passes touch it at random, and a 4 KiB page
// per touch would make every access a TLB miss), and returned whole.
template <typename T>
class BigArray {
 public:
  BigArray() = default;
  BigArray(const BigArray&) = delete;
  BigArray& operator=(const BigArray&) = delete;
  ~BigArray() { Release(); }

  // False when the memory cannot be had.
  bool Allocate(std::size_t count) {
    Release();
    if (count == 0) return true;
    const std::size_t bytes = count * sizeof(T);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    madvise(p, bytes, MADV_HUGEPAGE);  // a hint; without it the table still works
    data_ = static_cast<T*>(p);
    size_ = count;
    return true;
  }
  void Release() {
    if (data_ != nullptr) munmap(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }
  T& operator[](std::size_t i) { return data_[i]; }
  T* data() { return data_; }
  std::size_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// The two index-ordered tables, when they are kept in memory.
struct IndexTables {
  bool inMemory = false;
  BigArray<std::int64_t> record;   // record[k-1]: "-Sr.bim" record of index k, 0 if none
  BigArray<std::int8_t> distance;  // distance[k-1]: its level, -1 if none
};

std::int64_t DefaultBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize / 4;
}

// Line data of the state list, one fixed slot per listed state in index
// order: %Mused, the first 12 attitude letters, the move characters.
struct ListSlots {
  int width = 0;  // bytes per slot
  int moves = 0;  // move characters per slot
  BigArray<char> bytes;
};

int SlotMoves() { return std::clamp(LastLevel, 0, kMaxMoves); }
std::int64_t ListedCount() { return std::clamp<std::int64_t>(Sfound8, 0, listLimit); }

bool TablesFit() {
  const std::int64_t budget = ExportMemoryBudget();
  const std::int64_t tables = nRaccum8 * (kRrBytes + 1);
  const std::int64_t slots = ListedCount() * (1 + 12 + SlotMoves());
  return tables + slots <= budget;
}

// The few fields the passes need, read straight from a record's bytes
// (offsets of the SR record: %nS8 0, %H8 8, %Mused 16, %MC 17, %cVAsymb 48).
struct RecordView {
  const std::uint8_t* p;
  std::int64_t nS8() const { return io::GetLESigned(p, 8); }
  std::int64_t H8() const { return io::GetLESigned(p + 8, 8); }
  int Mused() const { return static_cast<std::int8_t>(p[16]); }
  int MC(int j) const { return static_cast<std::int8_t>(p[16 + j]); }
  const char* cVAsymb() const { return reinterpret_cast<const char*>(p + 48); }
};

// Reads "-Sr.bim" from start to end in blocks; visit(first, count, records)
// for each block of `count` records numbered from `first`.
template <typename Visit>
void EachSearchBlock(Visit visit) {
  const int unit = Unit(kSrUnit);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock * kSrBytes));
  for (std::int64_t first = 1; first <= Sfound8; first += kBlock) {
    const std::int64_t n = std::min(kBlock, Sfound8 - first + 1);
    io::ReadRecords(unit, first, std::span<std::uint8_t>(block.data(), static_cast<std::size_t>(n * kSrBytes)));
    visit(first, n, block.data());
  }
}

RecordView At(const std::uint8_t* records, std::int64_t j) { return RecordView{records + j * kSrBytes}; }

// The table passes touch their tables at scattered places: asking for the
// place of a record this many records ahead hides most of the wait.
constexpr std::int64_t kAhead = 16;

[[noreturn]] void BadRecord(std::int64_t n, std::int64_t h) {
  io::Stop("Export: record " + std::to_string(n) + " of " + Name(Ein.cSrBinary) + " holds the state index " +
           std::to_string(h) + ", outside 1.." + std::to_string(nRaccum8) + ".");
}

// E4: record %H8 of "-RrtoSr.bim" receives the record number of every found state.
void FillRrtoSr(std::int32_t Ut, IndexTables& tables) {
  io::Write(io::kConsoleOut, "('Populate the -RrtoSr.bim file:')");
  if (ReportIsFile(Ut)) io::Write(Ut, "('Populate the -RrtoSr.bim file:')");

  const int unit = Unit(kOutUnit);
  io::Open(unit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::ReadWrite, kRrBytes));
  tables.inMemory = TablesFit();
  if (tables.inMemory) {
    const auto size = static_cast<std::size_t>(nRaccum8);
    tables.inMemory = tables.record.Allocate(size) && tables.distance.Allocate(size);
    if (tables.inMemory) std::memset(tables.distance.data(), 0xFF, size);
    else tables.record.Release();
  }
  std::array<std::uint8_t, kRrBytes> value{};
  EachSearchBlock([&](std::int64_t first, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      const std::int64_t n = first + j;
      if (n % kBarEvery == 1) BeamerL(n, Sfound8);
      const RecordView sr = At(records, j);
      const std::int64_t h = sr.H8();
      if (h < 1 || h > nRaccum8) BadRecord(n, h);
      if (tables.inMemory) {
        if (j + kAhead < count) {
          const std::int64_t ahead = At(records, j + kAhead).H8();
          if (ahead >= 1 && ahead <= nRaccum8) {
            __builtin_prefetch(&tables.record[static_cast<std::size_t>(ahead - 1)], 1);
            __builtin_prefetch(&tables.distance[static_cast<std::size_t>(ahead - 1)], 1);
          }
        }
        tables.record[static_cast<std::size_t>(h - 1)] = sr.nS8();
        tables.distance[static_cast<std::size_t>(h - 1)] = static_cast<std::int8_t>(sr.Mused());
      } else {
        PutRecordValue(value.data(), sr.nS8());
        io::WriteRecord(unit, h, value);
      }
    }
  });
  if (tables.inMemory) {
    // The table is the whole file: written in large blocks over the zeros.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock * kRrBytes));
    for (std::int64_t first = 1; first <= nRaccum8; first += kBlock) {
      const std::int64_t n = std::min(kBlock, nRaccum8 - first + 1);
      for (std::int64_t j = 0; j < n; ++j) {
        PutRecordValue(block.data() + j * kRrBytes, tables.record[static_cast<std::size_t>(first + j - 1)]);
      }
      io::WriteRecords(unit, first, std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(n * kRrBytes)));
    }
  }
  io::WriteList(io::kConsoleOut);
  io::Close(unit);

  if (ReportIsFile(Ut)) {
    io::Write(Ut, "('Population of Rr-to-Sr.bim:    completed.')");
    Clocks10And0(Ut);
    FlushUt();
  }
  Clocks10And0(io::kConsoleOut);
}

// The state list's lines in index order, gathered in one pass over "-Sr.bim":
// the table of record numbers is turned into ranks among the found states
// (it is in the file by now), and each listed record drops its line data
// into the slot of its rank.
void GatherListSlots(IndexTables& tables, ListSlots& slots) {
  slots.moves = SlotMoves();
  slots.width = 1 + 12 + slots.moves;
  const std::int64_t listed = ListedCount();
  if (!slots.bytes.Allocate(static_cast<std::size_t>(listed * slots.width))) {
    io::Stop("Export: cannot obtain memory for the lines of " + Name(Ein.cRrAsciiOut) + ".");
  }
  std::int64_t rank = 0;
  for (std::size_t k = 0; k < tables.record.size(); ++k) tables.record[k] = tables.record[k] != 0 ? ++rank : 0;
  auto slotOf = [&](std::int64_t rk) { return slots.bytes.data() + (rk - 1) * slots.width; };
  EachSearchBlock([&](std::int64_t, std::int64_t count, const std::uint8_t* records) {
    for (std::int64_t j = 0; j < count; ++j) {
      // Two steps ahead: the rank of a later record, then the slot of a nearer one.
      if (j + 2 * kAhead < count) {
        __builtin_prefetch(&tables.record[static_cast<std::size_t>(At(records, j + 2 * kAhead).H8() - 1)]);
      }
      if (j + kAhead < count) {
        const std::int64_t rk = tables.record[static_cast<std::size_t>(At(records, j + kAhead).H8() - 1)];
        if (rk >= 1 && rk <= listed) __builtin_prefetch(slotOf(rk), 1);
      }
      const RecordView sr = At(records, j);
      const std::int64_t rk = tables.record[static_cast<std::size_t>(sr.H8() - 1)];
      if (rk < 1 || rk > listed) continue;
      char* slot = slotOf(rk);
      const int m = std::clamp(sr.Mused(), 0, slots.moves);
      slot[0] = static_cast<char>(m);
      std::memcpy(slot + 1, sr.cVAsymb(), 12);
      for (int q = 1; q <= m; ++q) slot[12 + q] = CSYMBOL(sr.MC(q));
    }
  });
  tables.record.Release();
}

void WriteListLine(int unit, std::int64_t k, const char* cVAsymb12, std::int64_t r, int mused, const char* moves) {
  static const io::Layout& kLine = io::GetLayout("(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))");
  const std::array<io::Item, 5> items{k, io::Item::Text(cVAsymb12, 12), r, mused,
                                      io::Item::Chars(std::string_view(moves, static_cast<std::size_t>(mused)))};
  io::Write(unit, kLine, items);
}

void ListHeadLines(int unit) {
  io::Write(unit, "(:,79a1)", {io::Item::Chars(Trim(Ein.cRrAsciiOut))});
  io::Write(unit, "(2i3,'    ',\\)", {Copies.RubSize, Copies.Vtot});
  const std::int32_t Vtot = std::clamp(Copies.Vtot, 0, 27);
  for (int i = 1; i <= Vtot; ++i) io::Write(unit, "(i3,\\)", {Copies.V[i]});
  io::Write(unit, "('  RubSize, Vtot, V(1:Vtot)')");
  io::Write(unit, "(i11,i21,i3,'  Rtot,Stot,Mtot')", {nRaccum8, Sfound8, LastLevel});
}

void ListTailLines(int unit) {
  static const io::Layout& kRow = io::GetLayout("(i4,3i11,2f20.3)");
  io::Write(unit, "(/'nSeq,      n1st,     nLast,     count',15x,'Level    <sec>       Run')");
  for (int p = 0; p <= LastLevel; ++p) {
    const LevelRow& row = NSEQS[p];
    const std::array<io::Item, 6> items{row.nSeq, row.n1st, row.nLast, row.count, RSECS0010[p].level,
                                        RSECS0010[p].run - RSECS0010[0].run};
    io::Write(unit, kRow, items);
  }
  io::Write(unit, "('     Allocated:',i11,'   ...Rr()`s address space size')", {nRaccum8});
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only), in found order, completed.')");
  Clocks10And0(unit);
  Text<22> stamp{};
  SampleClock(stamp);
  io::Write(unit, "(a22)", {io::Item::Text(stamp.begin(), 22)});
}

void E5Opening(std::int32_t unit) {
  io::Write(unit, "(/'Export Rr(1:Sfound8) (founds only) as -RrAscii.txt (<= 4.e6)')");
  io::Write(unit, "('& Export the -RrToDis.bim file:')");
  io::Write(unit, "('-RrToDis.bim filesize  =',i12,' bytes')", {nRaccum8});
  Clock(-10, unit);
}

// E5: one pass over every index: the distance table and the state list.
void ExportListAndDistances(std::int32_t Ut, IndexTables& tables) {
  E5Opening(io::kConsoleOut);
  if (ReportIsFile(Ut)) {
    E5Opening(Ut);
    FlushUt();
  }
  const int rrUnit = Unit(kRrUnit);
  const int listUnit = Unit(kOutUnit);
  const int disUnit = Unit(kDisUnit);
  const int srUnit = Unit(kSrUnit);
  io::Open(rrUnit, io::StagedOrFinal(Name(Ein.cRrtoSrBinary)), Direct(io::Status::Old, io::Action::Read, kRrBytes));
  io::Open(listUnit, io::StageFile(Name(Ein.cRrAsciiOut)), {io::Status::Replace, io::Access::Sequential, io::Action::Write});
  io::Open(disUnit, io::StageFile(Name(Ein.cRrtoDisBinary)), Direct(io::Status::Replace, io::Action::Write, 1));
  ListHeadLines(listUnit);

  ListSlots slots;
  if (tables.inMemory) GatherListSlots(tables, slots);

  std::vector<std::uint8_t> rrBlock(static_cast<std::size_t>(kBlock * kRrBytes));
  std::vector<std::uint8_t> disBlock(static_cast<std::size_t>(kBlock));
  std::array<std::uint8_t, kSrBytes> bytes{};
  std::array<char, kMaxMoves> moves{};
  SrRecord sr{};
  Text<42> label{};
  std::int64_t found = 0;
  std::int64_t nextBar = 1;  // the bar is drawn at k modulo 5000 equal to 1
  for (std::int64_t first = 1; first <= nRaccum8; first += kBlock) {
    const std::int64_t n = std::min(kBlock, nRaccum8 - first + 1);
    io::ReadRecords(rrUnit, first, std::span<std::uint8_t>(rrBlock.data(), static_cast<std::size_t>(n * kRrBytes)));
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t k = first + j;
      if (k == nextBar) {
        BeamerL(k, nRaccum8);
        nextBar += kBarEvery;
      }
      const std::int64_t r = io::GetLESigned(rrBlock.data() + j * kRrBytes, kRrBytes);
      std::int8_t distance = -1;
      if (r != 0) {
        ++found;
        const bool listed = found <= listLimit;
        if (k < 10 || !tables.inMemory) {
          io::ReadRecord(srUnit, r, bytes);
          UnpackSr(bytes.data(), sr);
        }
        if (k < 10) {
          io::WriteText(label.begin(), 42, "('MinStepSolver @L502: Sr(',i10,'):')", {r});
          PrintSRrec(sr, Ut, View(label), 42);
          if (Ut > 5) io::WriteList(Ut);
        }
        if (tables.inMemory) {
          distance = tables.distance[static_cast<std::size_t>(k - 1)];
          if (listed) {
            const char* slot = slots.bytes.data() + (found - 1) * slots.width;
            WriteListLine(listUnit, k, slot + 1, r, slot[0], slot + 13);
          }
        } else {
          distance = sr.Mused;
          if (listed) {
            const int m = std::clamp<int>(sr.Mused, 0, kMaxMoves);
            for (int q = 1; q <= m; ++q) moves[static_cast<std::size_t>(q - 1)] = CSYMBOL(sr.MC[q]);
            WriteListLine(listUnit, sr.H8, sr.cVAsymb.begin(), sr.nS8, m, moves.data());
          }
        }
      }
      disBlock[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(distance);
    }
    io::WriteRecords(disUnit, first, std::span<const std::uint8_t>(disBlock.data(), static_cast<std::size_t>(n)));
  }
  FlushUt();
  io::WriteList(io::kConsoleOut);
  ListTailLines(listUnit);
  io::Close(listUnit);
  io::Close(disUnit);
  io::Close(rrUnit);
  io::Close(srUnit);
}

void Completion(std::int32_t unit, std::int32_t Ut) {
  io::Write(unit, "('Export Rr(1:Sfound8) & RrToDis completed.  iP =',i3)", {Ut});
  Clocks10And0(unit);
}

}  // namespace

void SetExportMemoryBudget(std::int64_t bytes) { budgetBytes = bytes; }
std::int64_t ExportMemoryBudget() { return budgetBytes >= 0 ? budgetBytes : DefaultBudget(); }
void SetExportListLimit(std::int64_t lines) { listLimit = std::clamp<std::int64_t>(lines, 0, kMaxListed); }

void ExportResults(std::int32_t Ut_) {
  ExportEin(Ut_);
  ListSearchFile(Ut_);
  ClearRrtoSr(Ut_);
  IndexTables tables;
  FillRrtoSr(Ut_, tables);
  ExportListAndDistances(Ut_, tables);
  // Every file is whole: into place, the record that names the others last.
  io::CommitStaged({Name(Ein.cSrBinary), Name(Ein.cRrtoSrBinary), Name(Ein.cRrAsciiOut), Name(Ein.cRrtoDisBinary),
                    Name(Ein.cEinBinary)});
  Completion(io::kConsoleOut, Ut_);
  if (ReportIsFile(Ut_)) {
    Completion(Ut_, Ut_);
    FlushUt();
  }
}

}  // namespace zq
