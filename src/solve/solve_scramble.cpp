#include "solve/solve_scramble.h"

#include <span>
#include <string>

#include "concat/all_moves.h"
#include "concat/compute_order.h"
#include "concat/concatenate.h"
#include "concat/zones.h"
#include "config/ein.h"
#include "config/print_erec.h"
#include "emulator/emulator.h"
#include "emulator/reachable.h"
#include "io/io.h"
#include "services/report.h"
#include "solve/atod.h"
#include "solve/move_entry.h"
#include "symbols/arr.h"
#include "symbols/moves.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

constexpr int kListRoom = 1022;  // moves the scramble record's list can hold

// The dialogue's state, kept from one call to the next: the scramble record,
// whose Mtotvis / MCvis grow with every move, and the working vectors of the
// state and of the candidate it shows.
struct Dialogue {
  bool imported = false;
  EinRecord scramble{};
  std::int32_t movesNotListed = 0;  // moves applied once the list was full

  std::int8_t VtotL = 0;
  AttVec VAin{};
  AttVec VAout{};
  Text<20> cVAin{};
  Text<20> cVAout{};
  Arr<std::int32_t, 0, 9> iDiscord{};
  Arr<std::int32_t, 0, 9> nOrder{};
  // Per candidate move, the zone-1 and the combined Discord. Never cleared: a
  // move that is not evaluated keeps the value it last had.
  Arr<std::int32_t, -18, 18> iDSCD01{};
  Arr<std::int32_t, -18, 18> iDSCD18{};
};
Dialogue gDialogue;

// The 2x2x2 turns only its minus sides; the plus-side moves are neither
// evaluated nor accepted.
bool Excluded(int m) { return Work.RubSize == 2 && OnPlusSide(m); }

int ZonesInUse() { return Ztot < 0 ? 0 : (Ztot > kZones ? kZones : Ztot); }

io::Item Letters(const Text<20>& t) { return io::Item::Text(t.begin(), 20); }

void SetLetters(Text<20>& t, const AttVec& v, int from, int to) {
  for (int i = from; i <= to; ++i) t[i] = ASYMBOL(v[i]);
}

// A display block goes to the screen and, when the report is a file, there too.
template <typename F>
void Display(std::int32_t Ut_, F&& block) {
  block(Us);
  if (Ut_ >= units::kReportFileFrom) block(Ut_);
}

void Instructions(std::int32_t u) {
  PrintErec(Ein, u, "SolveScramble input @L236", 25);
  io::Write(u, "(/,50('|') ,//, 'Move = 0 closes this program.')");
  io::Write(u, "(/,'Negatives of Move Sequence values will deconstruct the scramble')");
  io::Write(u, "(  'to solved by post-multiplication.',/ )");
  io::Write(u, "(  'Otherwise, pick any move that reduces the Discord of a Zone, &' )");
  io::Write(u, "(  'thus the 2x2x2 RC will solve in a mimimum number of moves.',/   )");
  io::Write(u, "(  'Move#0 shows the individual zone Discord(s) and order(s).'      )");
  io::Write(u, "(  '          Order: the number of self-concatenations to solved.',/)");
  io::Write(u, "(  'For 2x2x2`s: now = ____ is only Zone:[1,2,3,4,5,6,7]'           )");
  io::Write(u, "(  'For 3x3x3`s: now = ____  is Zone#1  followed by'                )");
  io::Write(u, "(  '             now = ____  the sum of Zone#2 & #3',/              )");
  io::Write(u, "(50('|'),/,'Previous move [-18:18] =  0'                            )");
}

// The 2-character token of one listed move.
void MoveToken(std::int8_t m, char (&token)[2]) {
  if (m > 0) {
    token[0] = '+';
    token[1] = CSYMBOL(m);
  } else if (m < 0) {
    token[0] = '-';
    token[1] = CSYMBOL(-static_cast<int>(m));
  } else {
    token[0] = ' ';  // no move: a configured list may hold one
    token[1] = '0';
  }
}

void ScrambleLines(std::int32_t u) {
  io::Write(u, "('The current scramble, pre-mult`s on left, post-mults on right:')");
  const int n = gDialogue.scramble.Mtotvis < 0 ? 0 : (gDialogue.scramble.Mtotvis > kListRoom ? kListRoom : gDialogue.scramble.Mtotvis);
  io::Write(u, "('Moves:(',i2,':1)  =   ',\\)", {io::Item(n)});
  const io::Layout& plain = io::GetLayout("(a2,      ',',\\)");
  const io::Layout& wrap = io::GetLayout("(a2,/,17x,',',\\)");
  for (int j = n; j >= 1; --j) {
    char token[2];
    MoveToken(gDialogue.scramble.MCvis[j], token);
    io::Write(u, j % 20 == 0 ? wrap : plain, {io::Item::Text(token, 2)});
  }
  io::WriteList(u);
  if (gDialogue.movesNotListed > 0)
    io::Write(u, "('Moves: the list is full; ',i6,' later move(s) applied, not listed')", {io::Item(gDialogue.movesNotListed)});

  if (Work.RubSize == 2) {
    io::Write(u, "('Ztot = ',i1,13x,'Discord:     Order:'     )", {io::Item(Ztot)});
    io::Write(u, "('Move#  Attitudes:    Zone#: ',\\        )");
  } else if (Work.RubSize == 3) {
    io::Write(u, "('Ztot = ',i1,21x,'Discord:          Order:')", {io::Item(Ztot)});
    io::Write(u, "('Move#  Attitudes:     Zone#:',\\        )");
  }
  for (int k = 1; k <= ZonesInUse(); ++k) io::Write(u, "(i4,\\  )", {io::Item(Z[k])});
  io::Write(u, "('    :',\\)");
  for (int k = 1; k <= ZonesInUse(); ++k) io::Write(u, "(i5,\\)", {io::Item(Z[k])});
  io::WriteList(u);
}

// Column k of the table shows zone Z(k), the zone its header names.
std::int32_t ZoneValue(const Arr<std::int32_t, 0, 9>& v, int k, std::int32_t none) {
  const int z = Z[k];
  return z >= 1 && z <= kZones ? v[z] : none;
}

void CandidateRow(std::int32_t u, int m) {
  if (m == 0) io::WriteList(u);
  const char c = CSYMBOL(m < 0 ? -m : m);
  const char* layout = m < 0 ? "(i3,1x,'-',a1,1x,a20,\\)" : m == 0 ? "(i3,1x,' ',a1,1x,a20,\\)" : "(i3,1x,'+',a1,1x,a20,\\)";
  io::Write(u, layout, {io::Item(m), io::Item::Text(&c, 1), Letters(gDialogue.cVAout)});
  io::Write(u, "(' ',\\)");
  for (int k = 1; k <= ZonesInUse(); ++k) io::Write(u, "(i4,\\)", {io::Item(ZoneValue(gDialogue.iDiscord, k, -1))});
  io::Write(u, "('     ',\\)");
  for (int k = 1; k <= ZonesInUse(); ++k) io::Write(u, "(i5,\\)", {io::Item(ZoneValue(gDialogue.nOrder, k, 0))});
  io::WriteList(u);
  if (m == 0) io::WriteList(u);
}

// The three lines X, Y, Z of one Discord block: per axis the pre-multiplies
// (the three codes of its minus side, then of its plus side), then the same
// as post-multiplies; the Y line ends with the value of no move ("now").
void DiscordBlock(std::int32_t u, const Arr<std::int32_t, -18, 18>& d, const char* firstLine, const char* secondLine) {
  const char* layouts[3] = {firstLine, secondLine, "( '   Z:  ',3i4,3x,3i4,4x,3i4,3x,3i4)"};
  for (int r = 0; r < 3; ++r) {
    std::int32_t values[13];
    for (int k = 0; k < 6; ++k) {
      const std::int32_t code = kMoveSides[2 * r + k / 3].codes[k % 3];
      values[k] = d[code];
      values[6 + k] = d[-code];
    }
    values[12] = d[0];
    io::Write(u, layouts[r], {io::Item::Ints(values, r == 1 ? 13 : 12)});
  }
}

void Summary(std::int32_t u) {
  io::Item maxima[kZones] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const int zones = ZonesInUse();
  for (int k = 1; k <= zones; ++k) {
    const int z = Z[k];
    maxima[k - 1] = io::Item(z >= 1 && z <= kZones ? EinW[z].Mtot : 0);
  }
  io::Write(u, "(24x,'max:',:,10i4)", std::span<const io::Item>(maxima, static_cast<std::size_t>(zones)));
  io::Write(u, "(8x,'Pre-multiplies:',15x,'Post-multiplies:')");
  io::Write(u, "('Move#`s:','  1   2  13D     3   4  14E',\\ )");
  io::Write(u, "(        4x,' -1  -2 -13     -3  -4 -14'    )");
  io::Write(u, "(        8x,'  5   6  15F     7   8  16G',\\ )");
  io::Write(u, "(        4x,' -5  -6 -15     -7  -8 -16'    )");
  io::Write(u, "(        8x,'  9  10A 17H    11B 12C 18I',\\ )");
  io::Write(u, "(        4x,' -9 -10 -17    -11 -12 -18'    )");
  io::Write(u, "('   -:   -90 +90 180 +: -90 +90 180',\\     )");
  io::Write(u, "(  ' -:  -90 +90 180 +: -90 +90 180'        )");
  DiscordBlock(u, gDialogue.iDSCD01, "( '   X:  ',3i4,3x,3i4,4x,3i4,3x,3i4,' :Z#1')",
               "( '   Y:  ',3i4,3x,3i4,4x,3i4,3x,3i4,'  now =',i5)");
  if (Work.RubSize != 2) {
    io::Write(u, "( 3x,2(5x,11('-'),4x,11('-')) )");
    DiscordBlock(u, gDialogue.iDSCD18, "( '   X:  ',3i4,3x,3i4,4x,3i4,3x,3i4,' :Z#2+Z#3')",
                 "( '   Y:  ',3i4,3x,3i4,4x,3i4,3x,3i4,'  now =',i5)");
  }
}

void CandidateTable(std::int32_t Ut_) {
  for (int m = -18; m <= 18; ++m) {
    if (Excluded(m)) continue;
    gDialogue.VtotL = static_cast<std::int8_t>(Work.Vtot);
    gDialogue.VAout = gDialogue.VAin;
    gDialogue.cVAout = gDialogue.cVAin;
    if (m != 0) {
      AllMoves(gDialogue.VtotL, gDialogue.VAout, gDialogue.VAout, m, 0);
      SetLetters(gDialogue.cVAout, gDialogue.VAout, 1, gDialogue.VtotL);
    }
    gDialogue.nOrder.fill(1);
    AtoD(gDialogue.VtotL, gDialogue.VAout, gDialogue.iDiscord, 0);
    ComputeOrder(gDialogue.VtotL, gDialogue.VAout, gDialogue.nOrder, 0);
    gDialogue.iDSCD18[m] = gDialogue.iDiscord[0];
    gDialogue.iDSCD01[m] = gDialogue.iDiscord[1];

    const bool last = Work.RubSize == 3 ? m == kTurns : Work.RubSize == 2 ? m == kLastPocketTurn : true;
    Display(Ut_, [&](std::int32_t u) {
      CandidateRow(u, m);
      if (last) Summary(u);
    });
  }
}

void SolvedCheck(std::int32_t u, bool withNumbers) {
  io::Write(u, "('cVAin = ',a20,'   Solved:')", {Letters(gDialogue.cVAin)});
  io::Write(u, "('        _______a_______a__aa  = quad')");
  io::Write(u, "('        aaaaaaaa_______a__aa  =   & corners')");
  io::Write(u, "('        _______aaaaaaaaaaaaa  =   & edges')");
  io::Write(u, "('        aaaaaaaaaaaaaaaaaaaa  = all')");
  if (withNumbers) {
    io::Write(u, "(' = (/', 8(i2,','),'/)')", {io::Item::Ints(gDialogue.VAin.at(1), 8)});
    io::Write(u, "(' = (/',12(i2,','),'/)')", {io::Item::Ints(gDialogue.VAin.at(9), 12)});
  }
}

// Adds an applied move to the scramble list: a positive move on the left
// (the highest entry), a negative one on the right (entry 1).
void ListMove(std::int8_t m) {
  const int n = gDialogue.scramble.Mtotvis;
  if (n < 0 || n >= kListRoom) {
    ++gDialogue.movesNotListed;
    return;
  }
  if (m < 0) {
    for (int j = n; j >= 1; --j) gDialogue.scramble.MCvis[j + 1] = gDialogue.scramble.MCvis[j];
    gDialogue.scramble.MCvis[1] = m;
  } else {
    gDialogue.scramble.MCvis[n + 1] = m;
  }
  gDialogue.scramble.Mtotvis = static_cast<std::int16_t>(n + 1);
}

void StartUp(std::int32_t Ut_) {
  if (io::Traces(Ut_)) io::Write(Ut_, "(/'SolveScramble:    ZQ5-RC-Solve@L148'/)");
  if (!gDialogue.imported) {
    ImportMoveTable("('SolveScramble:Import Data-Emulator.txt: AECAV(0:19,24,27):')", Ut_,
                    "(/,'SolveScramble initializing @L152')", "('Import AECAV(0:19,24,27): 2025.01.05.1946:')");
    gDialogue.scramble = Ein;
    gDialogue.movesNotListed = 0;
    gDialogue.imported = true;
  }

  // The configuration check keeps Ein%Vtot in 1..20; a direct call must
  // still not index past the 20 cells the tools serve.
  if (Ein.Vtot < 0 || Ein.Vtot > 20) io::Stop("SolveScramble: Ein%Vtot = " + std::to_string(Ein.Vtot) + " outside 1..20");
  gDialogue.VtotL = static_cast<std::int8_t>(Ein.Vtot);
  // A state no sequence of moves reaches is the user's own to play with: it
  // is named on the error stream, and the dialogue goes on.
  const ReachVerdict reach =
      JudgeReach(Work.RubSize, std::span<const std::int32_t>(Ein.VA.at(1), static_cast<std::size_t>(gDialogue.VtotL)));
  if (reach.reach == Reach::kNotReached)
    io::ErrorLine("the state of Ein%VA cannot be reached by moves: " + reach.broken);
  gDialogue.VAin.fill(0);
  for (int i = 1; i <= gDialogue.VtotL; ++i) gDialogue.VAin[i] = Ein.VA[i];
  SetLetters(gDialogue.cVAin, gDialogue.VAin, 1, 20);

  // The first calls read the move algebra's tables and load the zones.
  static const AttVec kFirst = [] {
    AttVec v{};
    const std::int32_t a[20] = {5, 5, 1, 1, 5, 5, 1, 1, 5, 1, 1, 1, 5, 5, 1, 1, 5, 1, 1, 1};
    for (int i = 1; i <= 20; ++i) v[i] = a[i - 1];
    return v;
  }();
  AttVec second{};
  const std::int32_t b[20] = {3, 1, 3, 1, 3, 1, 3, 1, 1, 3, 1, 1, 3, 1, 3, 1, 1, 3, 1, 1};
  for (int i = 1; i <= 20; ++i) second[i] = b[i - 1];
  AttVec work{};
  Concatenate(gDialogue.VtotL, work, kFirst, second, 0);
  gDialogue.VtotL = 20;
  for (int i = 1; i <= 20; ++i) second[i] = 1;
  AllMoves(gDialogue.VtotL, work, second, 0, 0);
  AtoD(gDialogue.VtotL, gDialogue.VAin, gDialogue.iDiscord, Ut_);

  Display(Ut_, Instructions);
}

MoveEntry Prompt(std::int8_t& m) {
  io::Write(Us, "(50('|'),/'input next move [-18:18] = ',\\)");
  io::FlushAll();  // the prompt must be on the screen before the wait for input
  return ReadMoveEntry(m);
}

}  // namespace

void SolveScramble(std::int32_t& Ut_) {
  StartUp(Ut_);
  std::int8_t m = 0;
  for (;;) {
    if (io::Traces(Ut_)) io::Write(Ut_, "(/,'cVAin = ',12x,a20))", {Letters(gDialogue.cVAin)});
    Display(Ut_, ScrambleLines);
    CandidateTable(Ut_);
    if (!io::Traces(Ut_)) return;

    // Wait for a move: 19 and refused entries ask again.
    for (;;) {
      const MoveEntry e = Prompt(m);
      if (e == MoveEntry::Closed) {
        // The end of the input ends the dialogue as move 0 does.
        io::WriteList(Us);
        FlushUt();
        return;
      }
      if (e == MoveEntry::Unreadable) continue;
      if (units::ReportIsFile(Ut_)) io::Write(Ut_, "(50('|'),/,'Previous move [-18:18] =',i3)", {io::Item(m)});
      FlushUt();
      if (Excluded(m)) {
        io::ErrorLine("console input: move " + std::to_string(m) + " turns a \"+\" side, which the 2x2x2 does " +
                      "not have; its moves are X- 1 2 13, Y- 5 6 15, Z- 9 10 17 and their negatives: the prompt " +
                      "asks again");
        continue;
      }
      if (m < -18 || m >= 20) {
        io::ErrorLine("console input: " + std::to_string(m) + " is no move (the moves are -18..18, 19 the " +
                      "solved check): the dialogue ends as at move 0");
        return;
      }
      if (m == 0) return;
      if (m == 19) {
        SolvedCheck(Us, false);
        if (units::ReportIsFile(Ut_)) SolvedCheck(Ut_, true);
        continue;
      }
      break;
    }

    AllMoves(gDialogue.VtotL, gDialogue.VAout, gDialogue.VAin, m, 0);
    gDialogue.VAin = gDialogue.VAout;
    SetLetters(gDialogue.cVAout, gDialogue.VAin, 1, gDialogue.VtotL);
    gDialogue.cVAin = gDialogue.cVAout;
    ListMove(m);
  }
}

}  // namespace zq
