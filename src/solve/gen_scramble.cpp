/*
 * Plays the move list Ein.MCvis on a solved puzzle, one table lookup per cell and move. The first
 * call imports the move table; each call then checks the counts and indices, sets the attitudes to
 * 1 and applies the moves in order. Each move starts from what the previous one left in Ein.VA, so
 * the order of the list matters.
 */
#include "solve/gen_scramble.h"

#include <string>

#include "config/ein.h"
#include "config/print_erec.h"
#include "emulator/emulator.h"
#include "io/io.h"
#include "services/report.h"
#include "symbols/arr.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

// The job keeps its own already-imported flag (the emulator's flag says
// nothing about whether this job has announced and read the table), and the
// attitudes before the move being applied.
struct ScrambleState {
  bool imported = false;
  Arr<std::int8_t, 1, 27> before{};
};
ScrambleState gScramble;

void ImportForScramble(std::int32_t Ut_) {
  ImportMoveTable("('GenScramble:Import Data-Emulator.txt:AECAV(0:19,24,27):')", Ut_,
                  "(/,'GenScramble initializing @L45')", "('Import AECAV(0:19,24,27): 2025.01.05.1946:')");
  gScramble.imported = true;
}

}  // namespace

void GenScramble(std::int32_t& Ut_) {
  if (io::Traces(Ut_)) io::Write(Ut_, "(/'GenScramble:    ZQ6-RC-Solve @L41'/)");
  if (!gScramble.imported) ImportForScramble(Ut_);

  // The configuration check before the job keeps these in range; a direct
  // call with anything else must still not index outside the tables.
  const std::int32_t vtot = Work.Vtot;
  // The bound also protects the 20-entry buffers of the move loop and the count n, which a
  // negative vtot would turn into a huge unsigned size.
  if (vtot < 0 || vtot > 20) io::Stop("GenScramble: Vtot = " + std::to_string(vtot) + " outside 0..20");
  if (Ein.Mtotvis > 1022)
    io::Stop("GenScramble: Ein%Mtotvis = " + std::to_string(Ein.Mtotvis) + " outside 0..1022");
  for (int i = 1; i <= vtot; ++i)
    if (Ein.V[i] < 1 || Ein.V[i] > 27)
      io::Stop("GenScramble: Ein%V(" + std::to_string(i) + ") = " + std::to_string(Ein.V[i]) + " outside 1..27");
  for (int m = 1; m <= Ein.Mtotvis; ++m)
    if (Ein.MCvis[m] < 0 || Ein.MCvis[m] > 19)
      io::Stop("GenScramble: Ein%MCvis(" + std::to_string(m) + ") = " + std::to_string(Ein.MCvis[m]) +
               " outside 0..19");

  const auto n = static_cast<std::size_t>(vtot);
  if (io::Traces(Ut_)) {
    io::Write(Ut_, "('Mtot = ',i2,' Vtot = ',i2)", {io::Item(Work.Mtot), io::Item(vtot)});
    io::Write(Ut_, "('Voters: ',:,20(i2,','))", {io::Item::Ints(Ein.V.at(1), n)});
  }

  // The whole array is reset, so entries past vtot stay 1 and a second call does not build on the
  // first one's result.
  Ein.VA.fill(1);
  for (int m = 1; m <= Ein.Mtotvis; ++m) {
    for (int i = 1; i <= 20; ++i) gScramble.before[i] = static_cast<std::int8_t>(Ein.VA[i]);
    const int MC = Ein.MCvis[m];
    std::int32_t single[20];
    char singleSym[20];
    char resultSym[20];
    for (int i = 1; i <= vtot; ++i) {
      const int l = Ein.V[i];
      // i is the cell's place in the list, l the location the table is indexed by: with MC = 3 and
      // Ein.V[1] = 7, entry 1 becomes AECAV(3, before[1], 7).
      Ein.VA[i] = AECAV(MC, gScramble.before[i], l);
      Ein.cVAtest[i] = ASYMBOL(Ein.VA[i]);
      // The same move applied to attitude 1, for the trace only; it does not feed the result.
      single[i - 1] = AECAV(MC, 1, l);
      singleSym[i - 1] = ASYMBOL(single[i - 1]);
      resultSym[i - 1] = Ein.cVAtest[i];
    }
    if (io::Traces(Ut_)) {
      io::Write(Ut_, "( 'Move Choice = ',i2,'   ',:,20a1)",
                {io::Item(MC), io::Item::Chars(std::string_view(singleSym, n))});
      io::Write(Ut_, "(8x,:,20(i2,','))", {io::Item::Ints(single, n)});
      io::Write(Ut_, "('result#',i3,9x,:,20a1)", {io::Item(m), io::Item::Chars(std::string_view(resultSym, n))});
      io::Write(Ut_, "(8x,:,20(i2,','))", {io::Item::Ints(Ein.VA.at(1), n)});
    }
  }

  PrintErec(Ein, Ut_, "GenScramble output @L93", 23);
}

}  // namespace zq
