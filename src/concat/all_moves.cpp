#include "concat/all_moves.h"

#include <string>

#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

// The table of single moves, built at the first call, and the working copy
// of the state a call starts from.
struct AllMovesState {
  Arr<AttVec, -18, 18> VALL{};
  bool built = false;
  AttVec VAprev{};
};
AllMovesState gAllMoves;

// What a side's turns (kMoveSides, in the same order) do on the solved
// puzzle: the locations of the side, and the attitude its -90, +90 and 180
// turns give each of them.
struct SideTurns {
  std::int32_t attitudes[3];
  std::int32_t locations[8];
};
constexpr SideTurns kSideTurns[6] = {
    {{2, 3, 8}, {1, 3, 5, 7, 10, 13, 15, 18}},    // X -
    {{2, 3, 8}, {2, 4, 6, 8, 11, 14, 16, 19}},    // X +
    {{4, 5, 9}, {1, 2, 5, 6, 9, 13, 14, 17}},     // Y -
    {{4, 5, 9}, {3, 4, 7, 8, 12, 15, 16, 20}},    // Y +
    {{6, 7, 10}, {1, 2, 3, 4, 9, 10, 11, 12}},    // Z -
    {{6, 7, 10}, {5, 6, 7, 8, 17, 18, 19, 20}},   // Z +
};

void PrintColumn(std::int32_t nUnit, const char* layout, int m) {
  char sym[20];
  for (int i = 1; i <= 20; ++i) sym[i - 1] = ASYMBOL(gAllMoves.VALL[m][i]);
  const char c = CSYMBOL(m < 0 ? -m : m);
  io::Write(nUnit, layout, {io::Item::Text(&c, 1), io::Item::Chars(std::string_view(sym, 20))});
}

void Build(std::int32_t nUnit) {
  if (io::Traces(nUnit)) io::Write(nUnit, "(/'AllMoves():    Concat@L134'/)");
  for (AttVec& col : gAllMoves.VALL) {
    col.fill(0);
    for (int i = 1; i <= 20; ++i) col[i] = 1;
  }
  for (int s = 0; s < 6; ++s)
    for (int k = 0; k < 3; ++k)
      for (int L : kSideTurns[s].locations) gAllMoves.VALL[kMoveSides[s].codes[k]][L] = kSideTurns[s].attitudes[k];
  for (int m = 1; m <= kTurns; ++m) gAllMoves.VALL[-m] = gAllMoves.VALL[NCINV(m)];

  if (io::Traces(nUnit)) {
    for (int m = -18; m <= 18; ++m) {
      if (m == -18) io::Write(nUnit, "(/'Undo moves from the right/solved side:')");
      if (m < 0) PrintColumn(nUnit, "('-',a1,2x,20a1)", m);
      if (m == 0) {
        io::Write(nUnit, "(/'No change:   VAout=VAprevin')");
        PrintColumn(nUnit, "(' ',a1,2x,20a1)", 0);
      }
      if (m == 1) io::Write(nUnit, "(/'Add moves to the  left/scrambled side:')");
      if (m > 0) PrintColumn(nUnit, "('+',a1,2x,20a1)", m);
    }
  }
  gAllMoves.built = true;
}

}  // namespace

void AllMoves(std::int32_t N, AttVec& VAout, const AttVec& VAprevin, std::int32_t nCin, std::int32_t nUnit) {
  if (!gAllMoves.built) Build(nUnit);
  if (N < 0 || N > 20) io::Stop("AllMoves: N = " + std::to_string(N) + " outside 1..20");

  gAllMoves.VAprev.fill(0);
  for (int i = 1; i <= N; ++i) gAllMoves.VAprev[i] = VAprevin[i];

  if (nCin < -18 || nCin > 18) io::Stop("Concat@L204  Allmoves: nCin out of range. Halt");
  if (nCin < 0) {
    // The inverse of move |nCin| first, then the state: a state that began with
    // move |nCin| loses it at its solved end.
    Concatenate(N, VAout, gAllMoves.VAprev, gAllMoves.VALL[nCin], 0);
  } else {
    Concatenate(N, VAout, gAllMoves.VALL[nCin], gAllMoves.VAprev, 0);
  }

  if (io::Traces(nUnit)) {
    char sym[20];
    for (int i = 1; i <= N; ++i) sym[i - 1] = ASYMBOL(VAout[i]);
    io::Write(nUnit, "( i2,2x,:,20(2x,a1))",
              {io::Item(nCin), io::Item::Chars(std::string_view(sym, static_cast<std::size_t>(N)))});
  }
}

const AttVec& VALL(int m) {
  if (!gAllMoves.built) Build(0);
  return gAllMoves.VALL[m];
}

void ResetAllMoves() {
  for (AttVec& col : gAllMoves.VALL) col.fill(0);
  gAllMoves.built = false;
}

}  // namespace zq
