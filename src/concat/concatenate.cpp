#include "concat/concatenate.h"

#include <string>

#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

struct ConcatTables {
  Arr<Arr<std::int32_t, 0, 27>, 1, 24> nlav{};        // nlav[a][L]
  Arr<Arr<std::int32_t, 1, 24>, 1, 24> aoutaaprev{};  // aoutaaprev[aNext][aPrev]
};

ConcatTables gTables{};
bool gTablesRead = false;

// Working vectors, kept between calls only to keep the call free of stack
// clearing of 27-entry arrays; every call starts by clearing them.
Arr<std::int32_t, 1, 27> NVAprev{};
Arr<std::int32_t, 1, 27> VAnextmod{};
Arr<std::int32_t, 1, 20> VAnewL{};

[[noreturn]] void BadData(const char* file, const std::string& where, const std::string& what) {
  io::Abort(std::string(file) + ", " + where + ": " + what);
}

// Opens one table file and passes over its three header lines.
int OpenTable(const char* file) {
  const int unit = io::JobUnit(11);
  io::IoStatus st;
  if (!io::Open(unit, file, {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st))
    io::Abort(std::string(file) + " cannot be opened for reading: " + st.message + io::kDataFileHint);
  if (!io::SkipLines(unit, "(//)", &st)) {
    io::Close(unit);
    io::Abort(std::string(file) + " ends within its three header lines");
  }
  return unit;
}

void ReadRow(int unit, const char* file, const std::string& where, std::int32_t (&row)[24]) {
  // A slash ends a free-format read and leaves the rest of the row as it was:
  // cleared, such a row fails the range check instead of repeating the row before.
  for (std::int32_t& v : row) v = 0;
  io::IoStatus st;
  if (!io::ReadInts(unit, row, 24, &st)) {
    io::Close(unit);
    BadData(file, where, st.eof ? std::string("the file ends before its 24 numbers") : "unreadable: " + st.message);
  }
}

// Both files are read into a fresh copy that replaces the tables only when
// every value has passed its range check.
void ReadTables(std::int32_t nUnit) {
  if (nUnit > 5) {
    io::Write(nUnit, "(/'Concatenate:    Concat@L40'/)");
    io::Write(nUnit, "( 'Import Data-nLAV.txt:')");
  }
  static ConcatTables fresh;
  fresh = ConcatTables{};
  std::int32_t row[24];

  const char* nlavFile = "Data-nLAV.txt";
  int unit = OpenTable(nlavFile);
  for (int L = 0; L <= 27; ++L) {
    const std::string where = "line for home location " + std::to_string(L);
    ReadRow(unit, nlavFile, where, row);
    for (int a = 1; a <= 24; ++a) {
      const std::int32_t loc = row[a - 1];
      if (loc < 1 || loc > 27) {
        io::Close(unit);
        BadData(nlavFile, where, "location " + std::to_string(loc) + " for attitude " + std::to_string(a) +
                                     " outside 1..27");
      }
      fresh.nlav[a][L] = loc;
    }
  }
  io::Close(unit);

  if (nUnit > 5) io::Write(nUnit, "( 'Import Data-AttConcat.txt:')");
  const char* attFile = "Data-AttConcat.txt";
  unit = OpenTable(attFile);
  for (int aNext = 1; aNext <= 24; ++aNext) {
    const std::string where = "line for attitude " + std::to_string(aNext);
    ReadRow(unit, attFile, where, row);
    for (int aPrev = 1; aPrev <= 24; ++aPrev) {
      const std::int32_t a = row[aPrev - 1];
      if (a < 1 || a > 24) {
        io::Close(unit);
        BadData(attFile, where, "attitude " + std::to_string(a) + " after attitude " + std::to_string(aPrev) +
                                    " outside 1..24");
      }
      fresh.aoutaaprev[aNext][aPrev] = a;
    }
  }
  io::Close(unit);
  gTables = fresh;
  gTablesRead = true;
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
  TraceVector(nUnit, "(/'n nVAprev  :',:,20i3,'  :morph')", NVAprev, N, false);
  TraceVector(nUnit, "(/'A VAnextmod:',:,20i3,'  :post-morphed')", VAnextmod, N, true);
  TraceVector(nUnit, "(/'A VAnew    :',:,20i3 ,'  :concatenation')", VAnewL, N, true);
}

}  // namespace

void Concatenate(std::int32_t N, AttVec& VAnew, const AttVec& VAnext, const AttVec& VAprev,
                 std::int32_t nUnit) {
  if (!gTablesRead) ReadTables(nUnit);
  if (N < 0 || N > 20) io::Stop("Concatenate: N = " + std::to_string(N) + " outside 1..20");

  VAnewL.fill(0);
  NVAprev.fill(0);
  if (nUnit == 6) io::WriteList(6);

  for (int i = 1; i <= N; ++i) {
    const std::int32_t aPrev = VAprev[i];
    if (aPrev == 0) {
      VAnextmod[i] = 0;
      continue;
    }
    if (aPrev < 0 || aPrev > 24) BadAttitude("the state done first", i, aPrev);
    const std::int32_t loc = gTables.nlav[aPrev][i];  // where cell i stands after VAprev
    NVAprev[i] = loc;
    const std::int32_t aNext = VAnext[loc];  // the turn VAnext gives that location
    VAnextmod[i] = aNext;
    if (aNext == 0) continue;
    if (aNext < 0 || aNext > 24) BadAttitude("the state done second", loc, aNext);
    VAnewL[i] = gTables.aoutaaprev[aNext][aPrev];
  }

  if (nUnit > 5) Trace(nUnit, N, VAnext, VAprev);
  for (int i = 1; i <= N; ++i) VAnew[i] = VAnewL[i];
}

std::int32_t NLAV(int a, int L) {
  if (!gTablesRead) ReadTables(0);
  return gTables.nlav[a][L];
}

std::int32_t AOUTAAPREV(int aNext, int aPrev) {
  if (!gTablesRead) ReadTables(0);
  return gTables.aoutaaprev[aNext][aPrev];
}

void ResetConcatenate() {
  gTables = ConcatTables{};
  gTablesRead = false;
}

}  // namespace zq
