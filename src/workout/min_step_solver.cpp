// The search itself: the first-call import, the seed, the search file, the
// level loop and its closing. The export of the result files follows in
// export.cpp.
#include "workout/min_step_solver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "config/ein.h"
#include "config/print_erec.h"
#include "emulator/emulator.h"
#include "emulator/indexer.h"
#include "emulator/print_sr.h"
#include "io/background_sync.h"
#include "io/io.h"
#include "io/staging.h"
#include "services/beamer.h"
#include "services/clock.h"
#include "services/report.h"
#include "services/threads.h"
#include "symbols/symbols.h"
#include "workout/bitlog.h"
#include "workout/expand.h"
#include "workout/fast_expand.h"
#include "workout/level_store.h"
#include "workout/export.h"
#include "workout/parallel_level.h"
#include "workout/search_run.h"
#include "workout/search_state.h"
#include "workout/team.h"

namespace zq {

namespace {

using units::kSrUnit;
using units::ReportIsFile;
// The record numbers of the result files are 32-bit, and the visited log
// holds n8max bits: the tighter of the two limits the index space.
constexpr std::int64_t kMaxIndexSpace = 2'147'483'647;

// How the level loop makes children. The first parents of a search go both
// ways, through EmulatorRC and the Indexer and through the search's own
// tables, and the two must agree to the last field before the tables alone
// are trusted; any difference sends the rest of the search the long way.
enum class Expansion { Checking, Fast, Reference };
constexpr std::int64_t kCheckedParents = 1024;

// What the search keeps between its calls (the first call's copies of the
// configuration, which every later call takes too) and between the steps of
// a call (the loop's working records and its move and index tables).
struct SearchRun {
  bool firstCall = true;
  Text<64> cReadingText{};  // shown by the first-call line; nothing fills it
  SearchCopies copies{};
  SrRecord Srseed{};
  SrRecord SRin{};
  Expansion expansion = Expansion::Checking;
  std::int64_t checkedParents = 0;
  ExpansionTables tables;
  Children fastChildren;
};
SearchRun run;
// The team threads read the tables while a run that fails on this thread
// ends the process: ending it must not take anything from under them.
static_assert(std::is_trivially_destructible_v<SearchRun>);

bool SameChild(const SrRecord& reference, const SrRecord& fast, int Vtot) {
  if (reference.H8 != fast.H8 || reference.Mused != fast.Mused || reference.MC != fast.MC) return false;
  for (int n = 1; n <= Vtot; ++n) {
    if (reference.VA[n] != fast.VA[n] || reference.cVAsymb[n] != fast.cVAsymb[n]) return false;
  }
  return true;
}

// The children of SRin into `children` the long way, compared with the
// tables' while they are on trial; `found` records are stored so far.
void MakeChildren(std::int32_t Ctot, std::int64_t found, SrRecord* children) {
  ExpandParent(run.SRin, Ctot, children, found);
  if (run.expansion == Expansion::Reference) return;
  // The tables need the move table, which the first EmulatorRC call reads.
  if (run.checkedParents == 0 && !BuildExpansionTables(run.tables)) {
    run.expansion = Expansion::Reference;
    return;
  }
  ExpandFast(run.tables, run.SRin, run.fastChildren);
  SrRecord fast{};
  for (std::int32_t i = 0; i < Ctot; ++i) {
    ChildRecord(run.tables, run.SRin, run.fastChildren, i, fast, found);
    if (!SameChild(children[i], fast, run.tables.Vtot)) {
      io::Write(io::kConsoleOut, "('MinStepSolver: the search''s own move and index tables disagree with the',"
                                 "' emulator and the indexer; the search goes on through them.')");
      run.expansion = Expansion::Reference;
      return;
    }
  }
  if (++run.checkedParents == kCheckedParents) run.expansion = Expansion::Fast;
}

// What the search shows and copies at its first call of the run.
void FirstCallImport(std::int32_t Ut) {
  io::Write(io::kConsoleOut, "('ReadYourNml(): reading ',:,79a1)", {io::Item::Chars(Trim(run.cReadingText))});
  for (int i = 1; i <= 8; ++i) Ein.cVAtest[i] = ASYMBOL(Ein.VA[i]);
  PrintErec(Ein, io::kConsoleOut, "MinStepSolver: Ein% inputs", 26);
  if (io::Traces(Ut)) PrintErec(Ein, Ut, "MinStepSolver: Ein% inputs", 26);

  SetText(run.copies.cTitle, Trim(Ein.cTitle));
  SetText(run.copies.cSummaryOut, Trim(Ein.cSummaryOut));
  SetText(run.copies.cRrAsciiOut, Trim(Ein.cRrAsciiOut));
  run.copies.iType = Ein.iType;
  run.copies.RubSize = Ein.RubSize;
  run.copies.Vtot = std::clamp(Ein.Vtot, 0, 27);
  run.copies.V.fill(0);
  for (int i = 1; i <= run.copies.Vtot; ++i) run.copies.V[i] = Ein.V[i];
  run.copies.Ctot = std::clamp(Ein.Ctot, 0, 18);
  run.copies.C.fill(0);
  for (int i = 1; i <= run.copies.Ctot; ++i) run.copies.C[i] = Ein.C[i];
  run.copies.Mmax = Ein.Mmax;
  run.copies.Vtotshow = Ein.Vtotshow;
  FlushUt();
  run.firstCall = false;
}

// A record holds 30 moves, so no level above 30 can be stored.
std::int32_t LevelLimit(std::int32_t Ut) {
  const std::int32_t Mmax = Ein.Mmax;
  if (Mmax > kMaxMoves) {
    static constexpr const char* kCap =
        "('MinStepSolver: Ein%Mmax =',i11,' is above 30, the most moves a record holds;',"
        "' the search stops at level 30.')";
    io::Write(io::kConsoleOut, kCap, {Mmax});
    if (ReportIsFile(Ut)) io::Write(Ut, kCap, {Mmax});
    return kMaxMoves;
  }
  return std::max(Mmax, 0);
}

[[noreturn]] void StopSearch(std::int32_t Ut, const std::string& message) {
  if (ReportIsFile(Ut)) {
    io::Write(Ut, "(a)", {message});
    FlushUt();
  }
  io::Stop(message);
}

// The seed, the solved state, becomes record 1.
void PlantSeed(SearchRecord& rec, std::int32_t Ut) {
  rec.levels[0] = {0, 1, 1, 1};
  rec.lastLevel = 0;
  run.expansion = Expansion::Checking;
  run.checkedParents = 0;
  const std::int32_t Vtot = std::clamp(rec.copies.Vtot, 0, 20);

  run.Srseed = SrRecord{};
  run.Srseed.nS8 = 1;
  run.Srseed.H8 = 1;
  run.Srseed.Mused = 0;
  run.Srseed.MC[1] = 0;
  for (int j = 2; j <= kMaxMoves; ++j) run.Srseed.MC[j] = -1;
  run.Srseed.Vtot = static_cast<std::int8_t>(Vtot);
  run.Srseed.VA.fill(-1);
  SetText(run.Srseed.cVAsymb, "");
  for (int i = 1; i <= Vtot; ++i) {
    run.Srseed.VA[i] = 1;
    run.Srseed.cVAsymb[i] = ASYMBOL(1);
  }
  // The seed carries the cell layout and the move count, so that "-Sr.bim"
  // can be read without the configuration.
  for (int i = 1; i <= Vtot; ++i) run.Srseed.MC[i + 1] = static_cast<std::int8_t>(rec.copies.V[i]);
  run.Srseed.MC[29] = static_cast<std::int8_t>(rec.copies.Ctot);
  rec.found = 1;

  Indexer(0, run.Srseed, Ut);

  if (io::Traces(Ut)) {
    io::Write(Ut, "(' n, RVbase(n)%nAloc(1:24):')");
    io::Write(Ut, "( 5x,'a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r',\\)");
    io::Write(Ut, "(  '  s  t  u  v  w  x')");
    for (int n = 1; n <= Vtot; ++n) {
      std::array<std::int32_t, 25> row{};
      row[0] = n;
      for (int a = 1; a <= 24; ++a) row[static_cast<std::size_t>(a)] = RVbase[n].nAloc[a];
      io::Write(Ut, "(i2,': ',i2, 23(',',i2) )", {io::Item::Ints(row.data(), row.size())});
    }
    io::WriteList(Ut);
  }

  Rtot8 = nRaccum8;
  rec.indexSpace = nRaccum8;
  run.Srseed.H8 = index8;
  PrintSRrec(run.Srseed, Ut, "MinStepSolver: Srseed% results @L146:", 37);
  if (ReportIsFile(Ut)) FlushUt();

  // Refuse an index space the visited log and the result files cannot
  // address before anything is written, rather than halting half-way.
  if (nRaccum8 < 1 || nRaccum8 > kMaxIndexSpace) {
    StopSearch(Ut, "MinStepSolver: an index space of " + std::to_string(nRaccum8) +
                       " states is outside 1..2147483647, the range the visited log and the result files address;"
                       " the search is not run.");
  }
  if (run.Srseed.H8 < 1 || run.Srseed.H8 > nRaccum8) {
    StopSearch(Ut, "MinStepSolver: the solved state indexes to " + std::to_string(run.Srseed.H8) + ", outside 1.." +
                       std::to_string(nRaccum8) + " (is a cell at home in a withheld location?); the search is not run.");
  }

  std::int32_t flag = 0;
  BitLog(1, run.Srseed.H8, flag, 0);
  rec.budget = ExportMemoryBudget();
  KeepFoundTables(rec);
  StartStateList(rec);
  if (rec.tables.kept()) rec.tables.Note(run.Srseed.H8, 1, 0);
  if (io::Traces(Ut)) io::WriteList(Ut);
  PrintSRrec(run.Srseed, Ut, "MinStepSolver @L153: Srseed%", 28);
  run.Srseed.H8 = Indexer(0, run.Srseed, 0);
  FlushUt();
}

void SearchFileLines(std::int32_t unit, std::int64_t filesize, const char* sizeLayout) {
  double dSec = 0.0;
  io::Write(unit, "(/'Set up Sr as a direct access file:  Unit=',i2)", {kSrUnit});
  RunSec(-10, dSec, unit);
  io::Write(unit, "('nRaccum8         =',i25         )", {nRaccum8});
  io::Write(unit, "('c_sizeof(Srtry)  =',i25         )", {kSrBytes});
  io::Write(unit, sizeLayout, {filesize});
}

// The search file, and the clocks of the loop.
void OpenSearchFile(SearchRecord& rec, std::int32_t Ut, double& levelRate, double& runRate) {
  // The product is taken as the 64-bit hardware does it: a wrapped,
  // negative size means the file could not be addressed.
  const auto filesize = static_cast<std::int64_t>(static_cast<std::uint64_t>(rec.indexSpace) * std::uint64_t{kSrBytes});
  SearchFileLines(io::kConsoleOut, filesize, "('Sr.bim filesize <=',i26         )");
  if (ReportIsFile(Ut)) {
    SearchFileLines(Ut, filesize, "('Sr.bim filesize <=',i25         )");
    if (filesize < 0) {
      io::Write(Ut, "(/'Sr.bim filesize <0: is unopenable, @L174, Will halt.')");
      FlushUt();
    }
  }
  if (filesize < 0) io::Stop("Sr.bim is unopenable when <0, @L178.");

  const int unit = io::JobUnit(kSrUnit);
  io::Open(unit, io::StageFile(Trim(Ein.cSrBinary)), {io::Status::Replace, io::Access::Direct, io::Action::ReadWrite, kSrBytes});
  std::array<std::uint8_t, kSrBytes> bytes{};
  PackSr(run.Srseed, bytes.data());
  io::WriteRecord(unit, 1, bytes);
  // The seed is level 0 of the frontier.
  std::array<char, 32> letters{};
  for (int a = 0; a < 32; ++a) letters[static_cast<std::size_t>(a)] = ASYMBOL(a <= 24 ? a : -1);
  const std::int32_t Vtot = std::clamp(rec.copies.Vtot, 0, 20);
  SettleLevelLoopWorking(rec);
  rec.frontier.Start(Vtot, bytes.data(), letters.data(), FrontierShare(rec));
  if (rec.frontier.Open(0, 1, 1)) {
    std::uint8_t* slot = rec.frontier.Slot(0, 1);
    for (int i = 1; i <= Vtot; ++i) slot[i - 1] = static_cast<std::uint8_t>(run.Srseed.VA[i]);
    rec.frontier.Grow(0, 1);
  }

  run.SRin = SrRecord{};
  for (int p = -1; p <= kMaxLevel; ++p) rec.times[p] = {};
  double dSec = 0.0;
  RunSec(-1, dSec, 0);
  rec.times[-1].run = dSec;
  levelRate = 30000.0;
  runRate = 30000.0;
  if (io::Traces(Ut)) io::Write(Ut, "(/17x,'***** MinStepSolver() @L196: commencing loop... *****'/)");
}

void LevelTable(const SearchRecord& rec, std::int32_t unit, const char* header, std::int32_t L, double levelRate,
                double levelEstimate,
                double runRate, double runEstimate) {
  static const io::Layout& kRow = io::GetLayout("(i4,3i12,2f19.3)");
  io::Write(unit, header);
  for (int p = 0; p <= L; ++p) {
    const LevelRow& r = rec.levels[p];
    const std::array<io::Item, 6> row{r.nSeq, r.n1st, r.nLast, r.count, rec.times[p].level,
                                      rec.times[p].run - rec.times[0].run};
    io::Write(unit, kRow, row);
  }
  io::Write(unit, "(/i4,6x,i18,f16.3,'/sec      est.=',f19.3)", {L + 1, rec.levels[L].count, levelRate, levelEstimate});
  io::Write(unit, "( 7x,'if real:',i13,f16.3,'/sec      est.=',f19.3)", {rec.indexSpace, runRate, runEstimate});
  Text<22> stamp{};
  SampleClock(stamp);
  io::Write(unit, "(56x,a22)", {io::Item::Text(stamp.begin(), 22)});
}

// A child's index must lie in the index space: the files are addressed by it.
void CheckIndex(const SearchRecord& rec, std::int32_t Ut, std::int64_t h) {
  if (h < 1) {
    std::int32_t flag = 0;
    BitLog(1, h, flag, 0);  // halts with the log's own message
  }
  StopSearch(Ut, "MinStepSolver: a state indexes to " + std::to_string(h) + ", beyond the index space of " +
                     std::to_string(rec.indexSpace) + " states; the data files disagree with each other.");
}

// The parents of one level in record order: from the frontier where it holds
// their level (each in short form), else read back from the search file a
// block at a time (each as its 88 bytes).
struct ParentReader {
  const LevelStore& frontier;
  int unit;
  std::int32_t L;
  bool held;
  std::int64_t next;  // record number of the next parent
  std::int64_t last;
  std::vector<std::uint8_t>& block;
  std::int64_t blockFirst = 0, blockCount = 0;

  bool More() const { return next <= last; }
  // The bytes of parent `next`, which then moves on: the frontier's own, or
  // a copy in `keep` (the next read may refill the block).
  const std::uint8_t* Take(std::uint8_t (&keep)[kSrBytes]) {
    if (held) return frontier.Record(L, next++);
    if (next >= blockFirst + blockCount) {
      blockFirst = next;
      blockCount = std::min(static_cast<std::int64_t>(block.size() / kSrBytes), last - next + 1);
      io::ReadRecords(unit, blockFirst,
                      std::span<std::uint8_t>(block.data(), static_cast<std::size_t>(blockCount * kSrBytes)));
    }
    std::memcpy(keep, block.data() + (next - blockFirst) * kSrBytes, kSrBytes);
    ++next;
    return keep;
  }
  // Its attitudes VA(1:Vtot).
  const std::int8_t* Attitudes(const std::uint8_t* parent) const {
    return reinterpret_cast<const std::int8_t*>(held ? parent + L : parent + sr_bytes::kVA + 1);
  }
  // The whole record of parent n. The frontier does not keep a parent's
  // index, which no child takes over (each child's is its own): it reads 0.
  void Whole(const std::uint8_t* parent, std::int64_t n, SrRecord& out) const {
    if (!held) {
      UnpackSr(parent, out);
      return;
    }
    UnpackSr(frontier.seed(), out);
    out.nS8 = n;
    out.H8 = 0;
    out.Mused = static_cast<std::int8_t>(L);
    for (int q = 1; q <= L; ++q) out.MC[q] = static_cast<std::int8_t>(parent[q - 1]);
    for (int k = 1; k <= frontier.Stride(L) - L; ++k) {
      out.VA[k] = static_cast<std::int8_t>(parent[L + k - 1]);
      out.cVAsymb[k] = ASYMBOL(out.VA[k]);
    }
  }
  // The 88 bytes of its child i, numbered nS8, of index h.
  void Child(const ExpansionTables& t, const std::uint8_t* parent, int i, std::int64_t nS8, std::int64_t h,
             std::uint8_t* child) const {
    if (held) {
      ChildBytesFromShort(t, frontier.seed(), parent, L, parent + L, i, nS8, h, child);
    } else {
      ChildBytes(t, parent, i, nS8, h, child);
    }
  }
};

// New records, appended to the search file a block at a time, and kept in
// the frontier while it keeps them (`keep`).
struct NewRecords {
  SearchRecord& rec;
  int unit;
  std::vector<std::uint8_t>& block;
  bool keep = false;
  std::int64_t pending = 0;  // records in the block, not yet written
  std::int64_t first = 0;    // record number of the first of them

  // Where the next record's 88 bytes go; it is numbered rec.found + 1.
  std::uint8_t* Place() {
    if (pending == 0) first = rec.found + 1;
    return block.data() + pending * kSrBytes;
  }
  // The record made at Place(), of level L and index h, is stored.
  void Stored(std::int64_t h, int L) {
    ++rec.found;
    const std::uint8_t* bytes = block.data() + pending * kSrBytes;
    if (rec.tables.kept()) rec.tables.Note(h, rec.found, L);
    keep = keep && rec.frontier.Grow(L, rec.found);
    if (keep) {
      std::uint8_t* slot = rec.frontier.Slot(L, rec.found);
      const int vtot = rec.frontier.Stride(L) - L;
      std::memcpy(slot, bytes + sr_bytes::kMC + 1, static_cast<std::size_t>(L));
      std::memcpy(slot + L, bytes + sr_bytes::kVA + 1, static_cast<std::size_t>(vtot));
    }
    if (++pending == static_cast<std::int64_t>(block.size() / kSrBytes)) Flush();
  }
  void Add(SrRecord& child) {
    child.nS8 = rec.found + 1;
    PackSr(child, Place());
    Stored(child.H8, child.Mused);
  }
  void Flush() {
    if (pending == 0) return;
    io::WriteRecords(unit, first,
                     std::span<const std::uint8_t>(block.data(), static_cast<std::size_t>(pending * kSrBytes)));
    pending = 0;
  }
};

// The bar of a level: drawn at the positions whose remainder by count/80 is 1.
struct LevelBar {
  std::int64_t n1st, count, step;
  void At(std::int64_t cursor) const {
    if (step == 0) return;
    const std::int64_t position = cursor - n1st + 1;
    if (position % step == 1) BeamerL(position, count);
  }
  // The same for every cursor first..last, in order.
  void Over(std::int64_t first, std::int64_t last) const {
    if (step <= 1) return;  // a remainder by 1 is never 1
    std::int64_t position = first - n1st + 1;
    position += (1 - position % step + step) % step;
    for (; position <= last - n1st + 1; position += step) BeamerL(position, count);
  }
};

// A child's index must lie in the index space before it addresses the log.
inline std::int32_t TestAndSet(const SearchRecord& rec, std::int32_t Ut, std::int64_t h) {
  if (static_cast<std::uint64_t>(h - 1) >= static_cast<std::uint64_t>(rec.indexSpace)) CheckIndex(rec, Ut, h);
  std::int32_t flag = 0;
  BitLog(1, h, flag, 0);
  return flag;
}

// Every parent of level L with every move of the list, on this thread:
// parents in increasing record order and moves in increasing number, so that
// a state reached several ways is stored for the first of them.
// `from`: the first parent to expand (a level the team began is finished here).
void ExpandLevel(SearchRecord& rec, std::int32_t Ut, std::int32_t L, std::int64_t from,
                 std::vector<std::uint8_t>& parents,
                 std::vector<std::uint8_t>& news) {
  const int unit = io::JobUnit(kSrUnit);
  const LevelRow level = rec.levels[L];
  const std::int32_t Ctot = std::clamp(rec.copies.Ctot, 0, kMaxChildren);
  const LevelBar bar{level.n1st, level.count, level.count > 80 ? level.count / 80 : 0};
  // The parents from memory where their level is held, else from the file.
  const bool held = rec.frontier.Held(L);
  if (!held) rec.frontier.Release();  // no longer kept: the levels so far are of no use
  ParentReader reader{rec.frontier, unit, L, held, from, level.nLast, parents};
  // A level begun by the team is no longer kept: its first children are not in memory.
  const std::int64_t bound = std::min(rec.indexSpace - rec.found, level.count * Ctot);
  NewRecords out{rec, unit, news, from == level.n1st && rec.frontier.Open(L + 1, rec.found + 1, bound)};

  // While the two ways are compared, or when the long way is in force.
  std::array<SrRecord, kMaxChildren> children{};
  std::uint8_t copy[2][kSrBytes];
  while (reader.More() && run.expansion != Expansion::Fast) {
    bar.At(reader.next);
    const std::int64_t n = reader.next;
    reader.Whole(reader.Take(copy[0]), n, run.SRin);
    MakeChildren(Ctot, rec.found, children.data());
    for (std::int32_t i = 0; i < Ctot; ++i) {
      if (TestAndSet(rec, Ut, children[static_cast<std::size_t>(i)].H8) == 1) out.Add(children[static_cast<std::size_t>(i)]);
    }
  }

  // The tables alone, one parent ahead: the children of the next parent are
  // made, and their log words asked for, before the current parent's
  // children are tested, so that the memory waits overlap the work.
  std::array<const std::uint8_t*, 2> parent{};
  std::array<Children, 2> kids{};
  auto expand = [&](int slot) {
    bar.At(reader.next);
    parent[static_cast<std::size_t>(slot)] = reader.Take(copy[slot]);
    Children& k = kids[static_cast<std::size_t>(slot)];
    ExpandFast(run.tables, reader.Attitudes(parent[static_cast<std::size_t>(slot)]), k);
    for (std::int32_t i = 0; i < Ctot; ++i) BitLogPrefetch(k.index[i]);
  };
  int slot = 0;
  bool have = reader.More();
  if (have) expand(slot);
  while (have) {
    have = reader.More();
    if (have) expand(1 - slot);
    const std::uint8_t* p = parent[static_cast<std::size_t>(slot)];
    const Children& k = kids[static_cast<std::size_t>(slot)];
    for (std::int32_t i = 0; i < Ctot; ++i) {
      if (TestAndSet(rec, Ut, k.index[i]) != 1) continue;
      reader.Child(run.tables, p, i, rec.found + 1, k.index[i], out.Place());
      out.Stored(k.index[i], L + 1);
    }
    slot = 1 - slot;
  }
  out.Flush();
}

// The level loop's team on as many of `threads` threads as memory allows,
// fewer (down to one, then `threads` is 1 and there is no team) where the
// buffers or the threads of more cannot be had.
std::unique_ptr<ParallelLevels> StartTeam(SearchRecord& rec, unsigned& threads) {
  while (threads > 1) {
    std::string why;
    try {
      return std::make_unique<ParallelLevels>(threads, run.tables, rec,
                                              io::StagedOrFinal(Trim(Ein.cSrBinary)));
    } catch (const std::bad_alloc&) {
      why = "its buffers";
    } catch (const std::system_error& e) {
      why = std::string("its threads (") + e.what() + ")";
    }
    const unsigned fewer = threads / 2;
    io::ErrorLine("the level loop on " + std::to_string(threads) + " threads cannot obtain " + why +
                  "; it continues " + (fewer > 1 ? "on " + std::to_string(fewer) + " threads" : "on one thread"));
    threads = fewer;
  }
  threads = 1;
  return nullptr;
}

// Level L on the team from parent `from` on; where memory runs short
// part-way, the rest of the level on fewer threads, or on this thread
// (then `team` is gone and the search file's unit open again).
void ExpandOnTeam(SearchRecord& rec, std::int32_t Ut, std::int32_t L, std::unique_ptr<ParallelLevels>& team,
                  unsigned& threads,
                  std::vector<std::uint8_t>& parents, std::vector<std::uint8_t>& news) {
  const LevelRow level = rec.levels[L];
  const LevelBar bar{level.n1st, level.count, level.count > 80 ? level.count / 80 : 0};
  std::int64_t from = level.n1st;
  while (team) {
    const ParallelLevels::Outcome done =
        team->Expand(L, level, from, [&](std::int64_t first, std::int64_t last) { bar.Over(first, last); });
    if (done.bad) CheckIndex(rec, Ut, *done.bad);
    if (done.shortAt == 0) return;
    // The records so far are whole in the file; the levels kept in memory
    // are dropped (the export takes its lines from the files), and the
    // level goes on where the team left it.
    from = done.shortAt;
    team->Finish();
    team.reset();
    rec.frontier.Release();
    const unsigned fewer = threads / 2;
    io::ErrorLine("the level loop on " + std::to_string(threads) + " threads cannot obtain the memory of level " +
                  std::to_string(L) + "'s parents from record " + std::to_string(from) + " on; it continues " +
                  (fewer > 1 ? "on " + std::to_string(fewer) + " threads" : "on one thread"));
    threads = fewer;
    if (threads > 1) team = StartTeam(rec, threads);
  }
  io::Open(io::JobUnit(kSrUnit), io::StagedOrFinal(Trim(Ein.cSrBinary)),
           {io::Status::Old, io::Access::Direct, io::Action::ReadWrite, kSrBytes});
  ExpandLevel(rec, Ut, L, from, parents, news);
}

// Level by level until the limit, an empty level or a level that adds
// nothing. With more than one thread, once the search's own tables have
// passed their trial, the levels go to the team, which stores the same
// records in the same order.
void LevelLoop(SearchRecord& rec, std::int32_t Ut, std::int32_t Mmax, double& levelRate, double& runRate) {
  // Parents are read, and new children written, a block of records at a time.
  const auto blockBytes = static_cast<std::size_t>(std::max<std::int64_t>(rec.loopWorking.recordBlock, 1) * kSrBytes);
  std::vector<std::uint8_t> parents, news;
  for (;;) {
    try {
      parents.resize(blockBytes);
      news.resize(blockBytes);
      break;
    } catch (const std::bad_alloc&) {
      // The index tables are the export's, which can make them from the
      // files: they give way first.
      if (!rec.tables.kept()) io::NoMemory("the level loop", 2 * blockBytes, "for its blocks of records");
      io::ErrorLine(io::MemoryLine("the level loop", 2 * blockBytes, "for its blocks of records") +
                    "; it gives up the index tables, which the export makes from the files");
      rec.tables.Release();
    }
  }
  double levelEstimate = 0.0;
  double runEstimate = 0.0;
  // The team where the budget leaves room for its batches, else one thread.
  unsigned threads = rec.loopWorking.team ? RunThreads() : 1;
  std::unique_ptr<ParallelLevels> team;
  bool teamStarted = false;
  std::int32_t L = 0;
  Team listTeam(threads);
  for (;;) {
    // Level L is whole: the state list takes its states while it is in memory.
    rec.stateList.AddLevel(L, rec.frontier, rec.tables, BitLogWords(), listTeam);
    double dSec = 0.0;
    RunSec(1, dSec, 0);
    rec.times[L].run = dSec;
    rec.times[L].level = dSec - rec.times[L - 1].run;

    if (L >= 2) {
      const double runTime = rec.times[L].run;
      if (rec.levels[L].nLast > 0 && runTime > 0) runRate = static_cast<double>(rec.levels[L].nLast) / runTime;
      runEstimate = static_cast<double>(rec.indexSpace) / runRate;
      const double levelTime = rec.times[L].level;
      if (rec.levels[L - 1].count > 0 && levelTime > 0) levelRate = static_cast<double>(rec.levels[L - 1].count) / levelTime;
      levelEstimate = static_cast<double>(rec.levels[L].count) / levelRate;
      LevelTable(rec, io::kConsoleOut, "(/' nSeq,      n1st,      nLast,      count',14x,'Level    <sec>      Run')", L,
                 levelRate, levelEstimate, runRate, runEstimate);
      if (ReportIsFile(Ut)) {
        LevelTable(rec, Ut, "(/'nSeq,       n1st,      nLast,      count',14x,'Level    <sec>     Run')", L, levelRate,
                   levelEstimate, runRate, runEstimate);
        FlushUt();
      }
    }

    if (L + 1 > Mmax) {
      if (ReportIsFile(Ut)) io::Write(Ut, "(/'@L253: Exceeded Ein%Mmax. Reporting results...')");
      break;
    }
    if (rec.levels[L].count == 0) break;
    RunSec(-10, dSec, 0);

    if (threads > 1 && run.expansion == Expansion::Fast && !teamStarted) {
      // The team reads and writes the search file through descriptors of
      // its own: the unit hands over what it holds and is opened again once
      // the levels are done (or the team gives way to this thread).
      teamStarted = true;
      io::Close(io::JobUnit(kSrUnit));
      team = StartTeam(rec, threads);
      if (!team) {
        io::Open(io::JobUnit(kSrUnit), io::StagedOrFinal(Trim(Ein.cSrBinary)),
                 {io::Status::Old, io::Access::Direct, io::Action::ReadWrite, kSrBytes});
      }
    }
    if (team) {
      ExpandOnTeam(rec, Ut, L, team, threads, parents, news);
    } else {
      ExpandLevel(rec, Ut, L, rec.levels[L].n1st, parents, news);
      // The level's records on their way to the disk while the next is made,
      // which on one thread takes longer than the disk needs (the team,
      // which writes as fast as the disk takes the bytes, asks once its
      // levels are done).
      io::SyncInBackground(io::StagedOrFinal(Trim(Ein.cSrBinary)));
    }
    FlushUt();
    // A flush that failed ends the run now rather than at the commit.
    std::string failedFile, why;
    if (!io::FirstSyncFailure(failedFile, why)) io::Abort("flushing to the disk failed on " + failedFile + ": " + why, 2);

    if (rec.levels[L].nLast >= rec.found) {
      io::Write(io::kConsoleOut, "(/'@L312: Novel Results exhausted; drop through.')");
      break;
    }
    rec.levels[L + 1] = {L + 1, rec.levels[L].nLast + 1, rec.found, rec.found - rec.levels[L].nLast};
    ++L;
  }
  if (team) {
    team->Finish();
    team.reset();
    io::Open(io::JobUnit(kSrUnit), io::StagedOrFinal(Trim(Ein.cSrBinary)),
             {io::Status::Old, io::Access::Direct, io::Action::ReadWrite, kSrBytes});
  }
  rec.lastLevel = L;
}

// Release the log, close the search file, put the results into Ein.
void CloseSearch(SearchRecord& rec, std::int32_t Ut) {
  io::Write(io::kConsoleOut, "('90 @L320:: will deallocate BitLog...')");
  std::int32_t flag = 0;
  BitLog(3, 1000002, flag, Ut);
  io::Close(io::JobUnit(kSrUnit));
  rec.tables.complete = rec.tables.kept();

  Ein.Einsize = kEinBytes;
  Ein.Zonebimsize = rec.indexSpace;
  Ein.ZoneFound = rec.found;
  if (Ein.nZ >= 1 && Ein.nZ <= 9) {
    // The record names its own distance table as zone nZ's table.
    Ein.cZrFilename[Ein.nZ] = Ein.cRrtoDisBinary;
    Ein.Vsizez.fill(0);
    const std::int32_t Vtot = std::clamp(Ein.Vtot, 0, 20);
    for (int n = 1; n <= Vtot; ++n) Ein.Vsizez[n] = RV[n].nAavail;
  }
  Ein.Mtot = rec.lastLevel;
  PrintErec(Ein, Ut, "MinStepSolver @L340: Ein% output", 32);
}

}  // namespace

void MinStepSolver(std::int32_t& Ut_) {
  // Every result file is named after the root: without one there is nowhere
  // to put the results.
  if (Trim(Ein.NameRoot).empty()) {
    StopSearch(Ut_, "MinStepSolver: Ein%NameRoot is empty, so the result files have no names; the search is not run.");
  }
  if (run.firstCall) FirstCallImport(Ut_);
  // The record of this run, handed to each step. It is given up once the
  // export is done, and never on the way out of a run that fails: the
  // process then ends without unwinding this frame, so the record (its index
  // tables and its frontier) stays whole for the team threads, which may
  // still be at work.
  const auto owned = std::make_unique<SearchRecord>();
  SearchRecord& rec = *owned;
  rec.copies = run.copies;
  const std::int32_t Mmax = LevelLimit(Ut_);

  PlantSeed(rec, Ut_);
  double levelRate = 0.0;
  double runRate = 0.0;
  OpenSearchFile(rec, Ut_, levelRate, runRate);
  LevelLoop(rec, Ut_, Mmax, levelRate, runRate);
  CloseSearch(rec, Ut_);
  SayMemoryWay(rec);
  ExportResults(Ut_, rec);
}

}  // namespace zq
