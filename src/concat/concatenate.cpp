#include "concat/concatenate.h"

#include <string>

#include "io/io.h"
#include "services/report.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

struct ConcatTables {
  Arr<Arr<std::int32_t, 0, 27>, 1, 24> nlav{};        // nlav[a][L]
  Arr<Arr<std::int32_t, 1, 24>, 1, 24> aoutaaprev{};  // aoutaaprev[aNext][aPrev]
};

// The two tables, read at the first call, and the working vectors, kept
// between calls only to keep the call free of stack clearing of 27-entry
// arrays; every call starts by clearing them.
struct ConcatState {
  ConcatTables tables{};
  bool read = false;
  Arr<std::int32_t, 1, 27> NVAprev{};
  Arr<std::int32_t, 1, 27> VAnextmod{};
  Arr<std::int32_t, 1, 20> VAnewL{};
};
ConcatState gConcat;

[[noreturn]] void BadData(const char* file, const std::string& where, const std::string& what,
                          const io::LinePlace* at = nullptr) {
  io::DataFault(file, where, what, at);
}

std::string Str(long long v) { return std::to_string(v); }

// The attitude products form the group of the cube's 24 turns: attitude 1 is
// the identity, every turn is undone by exactly one other (each row and each
// column holds every attitude once), and doing three turns does not depend
// on how they are grouped. "" when all hold, else what is wrong, with the
// row (aNext) concerned.
std::string GroupFault(const ConcatTables& t, int& row) {
  for (int a = 1; a <= 24; ++a) {
    row = a;
    for (int b = 1; b <= 24; ++b) {
      if (t.aoutaaprev[1][b] != b || t.aoutaaprev[b][1] != b) {
        row = t.aoutaaprev[1][b] != b ? 1 : b;
        return "attitude 1 is not the identity: attitude " + Str(b) + " followed by 1 or 1 followed by it is not " + Str(b);
      }
    }
    bool inRow[25] = {}, inColumn[25] = {};
    for (int b = 1; b <= 24; ++b) {
      const int r = t.aoutaaprev[a][b], c = t.aoutaaprev[b][a];
      if (inRow[r]) return "attitude " + Str(r) + " appears twice in this line: one turn has no single undoing";
      if (inColumn[c]) {
        row = b;
        return "attitude " + Str(c) + " appears twice in column " + Str(a) + ": one turn has no single undoing";
      }
      inRow[r] = inColumn[c] = true;
    }
  }
  for (int x = 1; x <= 24; ++x)
    for (int y = 1; y <= 24; ++y)
      for (int z = 1; z <= 24; ++z) {
        const int left = t.aoutaaprev[t.aoutaaprev[x][y]][z];
        const int right = t.aoutaaprev[x][t.aoutaaprev[y][z]];
        if (left != right) {
          row = x;
          return "turns " + Str(z) + ", then " + Str(y) + ", then " + Str(x) + " give " + Str(left) + " or " + Str(right) +
                 " depending on how they are grouped";
        }
      }
  return {};
}

// The location table moves with the turns: a cell turned by aPrev and then by
// aNext stands where aNext takes the place aPrev put it, and attitude 1 leaves
// every cell at home. "" when that holds, else what is wrong, with the home
// location concerned.
std::string LocationFault(const ConcatTables& t, int& home) {
  for (int L = 1; L <= 27; ++L) {
    home = L;
    if (t.nlav[1][L] != L) return "attitude 1 puts home location " + Str(L) + " at location " + Str(t.nlav[1][L]);
  }
  for (int L = 1; L <= 27; ++L) {
    home = L;
    for (int aPrev = 1; aPrev <= 24; ++aPrev)
      for (int aNext = 1; aNext <= 24; ++aNext) {
        const int both = t.nlav[t.aoutaaprev[aNext][aPrev]][L];
        const int stepwise = t.nlav[aNext][t.nlav[aPrev][L]];
        if (both != stepwise)
          return "attitude " + Str(aPrev) + " followed by " + Str(aNext) + " (" + Str(t.aoutaaprev[aNext][aPrev]) +
                 " in Data-AttConcat.txt) puts it at location " + Str(both) + ", the two turns one after the other at " +
                 Str(stepwise);
      }
  }
  return {};
}

// Opens one table file and passes over its three header lines.
int OpenTable(const char* file) {
  const int unit = io::JobUnit(units::kDataUnit);
  io::IoStatus st;
  if (!io::Open(unit, file, {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st))
    io::Abort(std::string(file) + " cannot be opened for reading: " + st.message + io::kDataFileHint);
  if (!io::SkipLines(unit, "(//)", &st)) {
    io::Close(unit);
    io::Abort(std::string(file) + " ends within its three header lines");
  }
  return unit;
}

io::LinePlace ReadRow(int unit, const char* file, const std::string& where, std::int32_t (&row)[24]) {
  // A slash ends a free-format read and leaves the rest of the row as it was:
  // cleared, such a row fails the range check instead of repeating the row before.
  for (std::int32_t& v : row) v = 0;
  io::IoStatus st;
  const bool ok = io::ReadInts(unit, row, 24, &st);
  io::LinePlace at = io::LastLineRead(unit);
  if (!ok)
    BadData(file, where, st.eof ? std::string("the file ends before its 24 numbers") : "unreadable: " + st.message, &at);
  return at;
}

// A table file: rows first..last, each the line "for <row> r" of 24 numbers,
// one per attitude c, each in 1..hi. A value out of range is named as
// "<value> v <link> c".
struct TableFile {
  const char* name;
  const char* row;
  int first, last;
  const char* value;
  const char* link;
  int hi;
};
constexpr TableFile kLocationFile{"Data-nLAV.txt", "home location", 0, 27, "location", "for attitude", 27};
constexpr TableFile kProductFile{"Data-AttConcat.txt", "attitude", 1, 24, "attitude", "after attitude", 24};

std::string LineName(const TableFile& f, int r) { return std::string("line for ") + f.row + " " + Str(r); }

// Reads every row of the file, checks each value's range and hands it to
// store(r, c, v); lines[r] is where row r was read.
template <typename Store>
void ReadTableFile(const TableFile& f, io::LinePlace* lines, Store store) {
  std::int32_t row[24];
  const int unit = OpenTable(f.name);
  for (int r = f.first; r <= f.last; ++r) {
    const std::string where = LineName(f, r);
    lines[r] = ReadRow(unit, f.name, where, row);
    for (int c = 1; c <= 24; ++c) {
      const std::int32_t v = row[c - 1];
      if (v < 1 || v > f.hi)
        BadData(f.name, where,
                std::string(f.value) + " " + Str(v) + " " + f.link + " " + Str(c) + " outside 1.." + Str(f.hi),
                &lines[r]);
      store(r, c, v);
    }
  }
  io::Close(unit);
}

// Both files are read into a fresh copy that replaces the tables only when
// every value has passed its range check.
void ReadTables(std::int32_t nUnit) {
  if (io::Traces(nUnit)) {
    io::Write(nUnit, "(/'Concatenate:    Concat@L40'/)");
    io::Write(nUnit, "( 'Import Data-nLAV.txt:')");
  }
  static ConcatTables fresh;
  fresh = ConcatTables{};
  static io::LinePlace nlavLines[28], attLines[25];  // where each line's values were read

  ReadTableFile(kLocationFile, nlavLines, [](int L, int a, std::int32_t loc) { fresh.nlav[a][L] = loc; });
  if (io::Traces(nUnit)) io::Write(nUnit, "( 'Import Data-AttConcat.txt:')");
  ReadTableFile(kProductFile, attLines,
                [](int aNext, int aPrev, std::int32_t a) { fresh.aoutaaprev[aNext][aPrev] = a; });

  int at = 0;
  std::string fault = GroupFault(fresh, at);
  if (!fault.empty()) BadData(kProductFile.name, LineName(kProductFile, at), fault, &attLines[at]);
  fault = LocationFault(fresh, at);
  if (!fault.empty()) BadData(kLocationFile.name, LineName(kLocationFile, at), fault, &nlavLines[at]);
  gConcat.tables = fresh;
  gConcat.read = true;
}

[[noreturn]] void BadAttitude(const char* which, int i, std::int32_t a) {
  io::Stop("Concatenate: attitude " + std::to_string(a) + " of " + which + " at home location " +
           std::to_string(i) + " outside 0..24");
}

// One vector as numbers, then (when `letters`) as attitude letters.
template <typename Vec>
void TraceVector(std::int32_t nUnit, const char* layout, const Vec& v, int N, bool letters) {
  std::int32_t num[20];
  char sym[20];
  for (int i = 1; i <= N; ++i) {
    num[i - 1] = v[i];
    sym[i - 1] = ASYMBOL(v[i]);
  }
  const auto n = static_cast<std::size_t>(N);
  io::Write(nUnit, layout, {io::Item::Ints(num, n)});
  if (letters) io::Write(nUnit, "('     \"     :',:,20(2x,a1))", {io::Item::Chars(std::string_view(sym, n))});
}

void Trace(std::int32_t nUnit, int N, const AttVec& VAnext, const AttVec& VAprev) {
  io::Write(nUnit, "(/'Concatenate in previous`s order: ----------')");
  std::int32_t nums[20];
  for (int i = 1; i <= N; ++i) nums[i - 1] = i;
  io::Write(nUnit, "( 'nV         :',:,20i3     )", {io::Item::Ints(nums, static_cast<std::size_t>(N))});
  TraceVector(nUnit, "(/'A VAprev   :',:,20i3,'  :previous')", VAprev, N, true);
  TraceVector(nUnit, "(/'A VAnext   :',:,20i3,'  :pre-morph')", VAnext, N, true);
  TraceVector(nUnit, "(/'n nVAprev  :',:,20i3,'  :morph')", gConcat.NVAprev, N, false);
  TraceVector(nUnit, "(/'A VAnextmod:',:,20i3,'  :post-morphed')", gConcat.VAnextmod, N, true);
  TraceVector(nUnit, "(/'A VAnew    :',:,20i3 ,'  :concatenation')", gConcat.VAnewL, N, true);
}

}  // namespace

void Concatenate(std::int32_t N, AttVec& VAnew, const AttVec& VAnext, const AttVec& VAprev,
                 std::int32_t nUnit) {
  if (!gConcat.read) ReadTables(nUnit);
  if (N < 0 || N > 20) io::Stop("Concatenate: N = " + std::to_string(N) + " outside 1..20");

  gConcat.VAnewL.fill(0);
  gConcat.NVAprev.fill(0);
  if (nUnit == Us) io::WriteList(Us);

  for (int i = 1; i <= N; ++i) {
    const std::int32_t aPrev = VAprev[i];
    if (aPrev == 0) {
      gConcat.VAnextmod[i] = 0;
      continue;
    }
    if (aPrev < 0 || aPrev > 24) BadAttitude("the state done first", i, aPrev);
    const std::int32_t loc = gConcat.tables.nlav[aPrev][i];  // where cell i stands after VAprev
    gConcat.NVAprev[i] = loc;
    const std::int32_t aNext = VAnext[loc];  // the turn VAnext gives that location
    gConcat.VAnextmod[i] = aNext;
    if (aNext == 0) continue;
    if (aNext < 0 || aNext > 24) BadAttitude("the state done second", loc, aNext);
    gConcat.VAnewL[i] = gConcat.tables.aoutaaprev[aNext][aPrev];
  }

  if (io::Traces(nUnit)) Trace(nUnit, N, VAnext, VAprev);
  for (int i = 1; i <= N; ++i) VAnew[i] = gConcat.VAnewL[i];
}

std::int32_t NLAV(int a, int L) {
  if (!gConcat.read) ReadTables(0);
  return gConcat.tables.nlav[a][L];
}

std::int32_t AOUTAAPREV(int aNext, int aPrev) {
  if (!gConcat.read) ReadTables(0);
  return gConcat.tables.aoutaaprev[aNext][aPrev];
}

void ResetConcatenate() {
  gConcat.tables = ConcatTables{};
  gConcat.read = false;
}

}  // namespace zq
