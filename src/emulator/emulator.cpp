// EmulatorRC: one move applied to one state, one table look-up per cell.
#include "emulator/emulator.h"

#include <string>

#include "config/ein.h"
#include "emulator/move_table.h"
#include "io/io.h"
#include "services/report.h"
#include "symbols/moves.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

bool gImported = false;  // the emulator's own already-read flag

[[noreturn]] void OutsideDomain(const std::string& what) { io::Stop("EmulatorRC: " + what); }

void ImportForEmulator(std::int32_t nUnit) {
  ImportMoveTable("('EmulatorRC:Import Data-Emulator.txt:AECAV18(0:18,24,27):')", nUnit,
                  "(/,'EmulatorRC(SRin...) initializing @L50:')", "('Import AECAV(0:18,24,27): 2024.08.05.1729:')");
  gImported = true;
}

}  // namespace

void EmulatorRC(const SrRecord& SRin, std::int8_t nCin, SrRecord& SRout, std::int32_t& nCE,
                std::int32_t nUnit, std::int64_t Sfound8) {
  if (!gImported) ImportForEmulator(nUnit);

  const std::int32_t vtot = Work.Vtot;
  // A configuration or state outside the table's range would index past it.
  if (vtot < 0 || vtot > 20) OutsideDomain("Vtot = " + std::to_string(vtot) + " outside 0..20");

  if (io::Traces(nUnit)) {
    char symbols[20];
    for (int i = 1; i <= vtot; ++i) symbols[i - 1] = ASYMBOL(SRin.VA[i]);
    io::Write(nUnit, "(/,'EmulatorRC: nCin =',i4,'  %Va = ',:, 20a1)",
              {io::Item(static_cast<int>(nCin)),
               io::Item::Chars(std::string_view(symbols, static_cast<std::size_t>(vtot)))});
  }

  nCE = 0;
  const int last = TurnsOf(Work.RubSize);
  if (nCin < 1 || nCin > last) {
    FlushUt();
    io::Pause("EmulatorRC error @L113");
    return;
  }
  const std::int32_t code = Work.C[nCin];
  if (code < 0 || code >= kMoveColumns)
    OutsideDomain("move code C(" + std::to_string(nCin) + ") = " + std::to_string(code) + " outside 0..19");
  if (SRin.Mused < 0 || SRin.Mused >= 30)
    OutsideDomain("the state already holds " + std::to_string(SRin.Mused) + " moves; at most 30 fit");
  nCE = code;

  // Working on SRout itself is safe even when it is SRin: every cell reads its
  // own attitude before writing it.
  if (&SRout != &SRin) SRout = SRin;
  SRout.nS8 = Sfound8 + 1;
  SRout.Mused = static_cast<std::int8_t>(SRout.Mused + 1);
  SRout.MC[SRout.Mused] = static_cast<std::int8_t>(code);

  const auto& move = gMoveTable.next[code];
  for (int i = 1; i <= vtot; ++i) {
    const std::int32_t home = Work.V[i];
    const std::int32_t a = SRin.VA[i];  // SRout's own when they are one record
    if (home < 1 || home > 27 || a < 1 || a > 24) [[unlikely]] {
      OutsideDomain("cell " + std::to_string(i) + ": home location " + std::to_string(home) +
                    " (1..27), attitude " + std::to_string(a) + " (1..24)");
    }
    const std::int8_t to = move[home][a];
    SRout.VA[i] = to;
    // Table values are checked to be 1..24 on reading: ASYMBOL(to) is its letter.
    SRout.cVAsymb[i] = static_cast<char>('a' + to - 1);
  }

  if (io::Traces(nUnit)) io::Write(nUnit, "(6x,'nCE = ',i2)", {io::Item(nCE)});
}

void ResetEmulator() {
  gImported = false;
  ForgetMoveTable();
}

}  // namespace zq
