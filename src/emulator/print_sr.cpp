/*
 * Writes one record as a readable block between dashed rules, and nothing at all when the unit is
 * not traced. Counts taken from the record are printed as they stand, but clamped before they
 * select array elements, so a damaged record shows its odd count without reading past its arrays.
 * The last part depends on nS8, since a record with the value 1 carries home locations in its move
 * list.
 */
#include "emulator/print_sr.h"

#include <algorithm>
#include <array>

#include "config/ein.h"
#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

// Not changed here; the block prints its current value beside the record's H8.
std::int64_t Rtot8 = 0;

namespace {

// A record read from a file may hold any byte in its counts; the block shows
// at most what the record's arrays hold.
int Clamp(int v, int hi) { return std::clamp(v, 0, hi); }

}  // namespace

void PrintSRrec(const SrRecord& SR, std::int32_t unit, std::string_view label, std::int32_t nLabel) {
  if (!io::Traces(unit)) return;
  using io::Item;

  io::Write(unit, "(60('-'))");
  io::Write(unit, "('%nS8    =',i25,'   SRrec: ',\\)", {SR.nS8});
  // A negative nLabel counts as 0, and one longer than the label is cut to the label's size.
  const std::size_t given = std::min<std::size_t>(label.size(), static_cast<std::size_t>(std::max(nLabel, 0)));
  if (given > 0) {
    const std::string_view shown = io::Trimmed(label.data(), given);
    io::Write(unit, "(a1,\\)", {Item::Text("\"", 1)});
    // One character per write; the trailing backslash in the format keeps the line open until the
    // closing quote ends it.
    for (char c : shown) io::Write(unit, "(a1,\\)", {Item::Text(&c, 1)});
    io::Write(unit, "(a1)", {Item::Text("\"", 1)});
  } else {
    io::WriteList(unit);  // ends the open line
  }
  io::Write(unit, "('%H8     =',i25,'   Rtot8  =',i25)", {SR.H8, Rtot8});

  const int nMoves = Clamp(SR.Mused, 30);
  std::array<char, 30> moves{};
  for (int j = 1; j <= nMoves; ++j) moves[static_cast<std::size_t>(j - 1)] = CSYMBOL(SR.MC[j]);
  io::Write(unit, "('%Mused  = ',i2,2x,'%MC(1:',i2,') =',:,30a2)",
            {SR.Mused, SR.Mused, Item::Chars(std::string_view(moves.data(), static_cast<std::size_t>(nMoves)))});

  // This one clamped count bounds cVAsymb, VA, the home locations and the slice of MC below.
  const int nCells = Clamp(SR.Vtot, 20);
  io::Write(unit, "('%Vtot   =',i3,'  %cVAsymb  = ',:,20a1)",
            {SR.Vtot, Item::Chars(std::string_view(SR.cVAsymb.begin(), static_cast<std::size_t>(nCells)))});
  io::Write(unit, "('%VA(  ) =',:,20i3)", {Item::Ints(SR.VA.begin(), static_cast<std::size_t>(nCells))});

  // Taken from Ein, not from the record, so in the special case the two lists can be compared line
  // by line.
  const Item homes = Item::Ints(Ein.V.begin(), static_cast<std::size_t>(nCells));
  if (SR.nS8 == 1) {
    io::Write(unit, "('***** %nS8==1 special case: *****')");
    io::Write(unit, "('SRin%nS8  == 1 has V(1:Vtot) hidden in %MC(2:Vtot+1):')");
    io::Write(unit, "('SRin%MC(1       ) =  0, so the record may be used as-is.')");
    // Starts at element 2 because element 1 is the 0 noted above; with 20 cells it reads elements
    // 2..21, short of the count in element 29.
    io::Write(unit, "('SRin%MC(2:Vtot+1) =',:,20i3)", {Item::Ints(SR.MC.at(2), static_cast<std::size_t>(nCells))});
    io::Write(unit, "('Ein%V()           =',:,20i3)", {homes});
    io::Write(unit, "('Hence the \"-Sr.bim\" file can stand alone.')");
    io::Write(unit, "('SRin%MC(29) =Ctot =',i3)", {SR.MC[29]});
  } else {
    io::Write(unit, "('Ein%V() =',:,20i3)", {homes});
  }
  io::Write(unit, "(60('-'))");
}

}  // namespace zq
