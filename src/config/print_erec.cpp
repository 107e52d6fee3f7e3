#include "config/print_erec.h"

#include <algorithm>
#include <array>
#include <string>

#include "config/ein_fields.h"
#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

using io::Item;

int Clamp(long long v, int lo, int hi) {
  return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

// The report walks the field table: most fields are one line that shows the
// field's value with a layout of its own, some only for a search record or a
// zone's record. Where the report's order or form differs from the table, a
// field's row names a routine of its own instead:
// - the cells: the report shows V, then the letters cVAtest as given, then VA
//   and the letters made anew from VA, so the three fields share one routine
//   (on V's row) and the rows of VA and cVAtest print nothing;
// - C and MCvis are shown as move characters, not numbers, and MCvis breaks
//   its line after every twentieth move;
// - the zone list shows each zone's record file name under it, so
//   cZrFilename is printed with Z, before nZ, although the table has it after.
enum class When : std::uint8_t { Always, Search, ZoneInUse };
using Own = void (*)(EinRecord&, std::int32_t);

struct ReportRow {
  std::string_view field;   // the table's name of the field
  std::string_view layout;  // the field's line; unused when `own` is set
  When when = When::Always;
  Own own = nullptr;        // prints what the row shows; a no-op for a field shown on an earlier row
};

void NoLine(EinRecord&, std::int32_t) {}

void Cells(EinRecord& Erec, std::int32_t Ut) {
  io::Write(Ut, "('   %V(1:Vtot)    =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(Erec.V.begin(), 27)});
  io::Write(Ut, "('   %cVAtest      = \"',27a1,'\"')", {Item::Chars(Trim(Erec.cVAtest))});
  io::Write(Ut, "('   %VA(1:Vtot)   =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(Erec.VA.begin(), 27)});
  // The letters are refreshed from the attitudes, as the report shows them.
  for (int i = 1; i <= 20; ++i) Erec.cVAtest[i] = ASYMBOL(Erec.VA[i]);
  const int vtot = Clamp(Erec.Vtot, 0, 27);
  io::Write(Ut, "('   %cVAtest      = \"',27a1,'\" -from %VA' )",
            {Item::Chars(std::string_view(Erec.cVAtest.begin(), static_cast<std::size_t>(vtot)))});
}

void MoveList(EinRecord& Erec, std::int32_t Ut) {
  char moves[18];
  const int ctot = Clamp(Erec.Ctot, 0, 18);
  for (int i = 1; i <= ctot; ++i) moves[i - 1] = CSYMBOL(Erec.C[i]);
  io::Write(Ut, "('   %C(1:Ctot)    =   ',:,a1,17(',',a1),'   hex')",
            {Item::Chars(std::string_view(moves, static_cast<std::size_t>(ctot)))});
}

void ShownMoves(EinRecord& Erec, std::int32_t Ut) {
  io::Write(Ut, "('   %MCvis(1:',i2,')  =   ',\\)", {Erec.Mtotvis});
  const int mtotvis = Clamp(Erec.Mtotvis, 0, 1022);
  for (int i = 1; i <= mtotvis; ++i) {
    const char c = CSYMBOL(Erec.MCvis[i]);
    if (i % 20 != 0) {
      io::Write(Ut, "(a1,      ',',\\)", {Item::Text(&c, 1)});
    } else {
      io::Write(Ut, "(a1,i8/,20x,',',\\      )", {Item::Text(&c, 1), i});
    }
  }
  io::WriteList(Ut);
}

void Zones(EinRecord& Erec, std::int32_t Ut) {
  const int ztot = Clamp(Erec.Ztot, 0, 9);
  io::Write(Ut, "( '   %Z(1:Ztot)    =  ',:,20i2           )", {Item::Ints(Erec.Z.begin(), static_cast<std::size_t>(ztot))});
  for (int z = 1; z <= ztot; ++z) {
    const int k = Erec.Z[z];
    std::string_view name;
    if (k >= 1 && k <= 9) name = Trim(Erec.cZrFilename[k]);
    io::Write(Ut, "('   %cZrFilename(',i1,')= \"',:,60a1,'\"')", {k, Item::Chars(name)});
  }
}

constexpr std::array<ReportRow, kEinFields.size()> kReport = {{
    {"Ein%Einsize", "('   %Einsize      =',i4,'       as written')"},
    {"Ein%Zonebimsize", "('   %Zonebimsize  =',i40             )"},
    {"Ein%ZoneFound", "('   %ZoneFound    =',i40             )"},
    {"Ein%cTitle", "('Ein%cTitle        = ',60a1)"},
    {"Ein%NameRoot", "('   %NameRoot      = ',60a1)"},
    {"Ein%cSummaryOut", "('   %cSummaryOut   = ',60a1)"},
    {"Ein%cRrAsciiOut", "('   %cRrAsciiOut   = ',60a1)", When::Search},
    {"Ein%cSrBinary", "('   %cSrBinary     = ',60a1)", When::Search},
    {"Ein%cRrtoSrBinary", "('   %cRrtoSrBinary = ',60a1)", When::Search},
    {"Ein%cEinBinary", "('   %cEinBinary    = ',60a1)", When::Search},
    {"Ein%cRrtoDisBinary", "('   %cRrtoDisBinary= ',60a1)", When::Search},
    {"Ein%iType", "('   %iType        =',i4)"},
    {"Ein%RubSize", "('   %RubSize      =',i4)"},
    {"Ein%Vtot", "('   %Vtot         =',i4,' :Cells')"},
    {"Ein%V", {}, When::Always, &Cells},
    {"Ein%VA", {}, When::Always, &NoLine},
    {"Ein%cVAtest", {}, When::Always, &NoLine},
    {"Ein%Ctot", "('   %Ctot         =',i4,' :face rotations')"},
    {"Ein%C", {}, When::Always, &MoveList},
    {"Ein%Mmax", "('   %Mmax         =',i4)"},
    {"Ein%Mtotvis", "('   %Mtotvis      =',i4)"},
    {"Ein%MCvis", {}, When::Always, &ShownMoves},
    {"Ein%Vtotshow", "('   %Vtotshow     =',i4)"},
    {"Ein%Ztot", "(/'   %Ztot         =',i4,' :Wisdom Zones')"},
    {"Ein%Z", {}, When::Always, &Zones},
    {"Ein%nZ", "('   %nZ           =',i4,' :Zone in use' )"},
    {"Ein%cZrFilename", {}, When::Always, &NoLine},
    {"Ein%ZMaskNeed", "('   %ZMaskNeed    =',20i2               )", When::ZoneInUse},
    {"Ein%ZMaskfora", "('   %ZMaskfora    =',20i2               )", When::ZoneInUse},
    {"Ein%Vsizez", "(' %Vsizez(1:Vtot) = ',20i3              )", When::ZoneInUse},
    {"Ein%Mtot", "('   %Mtot         =',i4,' :Moves'       )", When::ZoneInUse},
}};

constexpr bool RowsFollowTheTable() {
  for (std::size_t k = 0; k < kReport.size(); ++k)
    if (kReport[k].field != kEinFields[k].name || (kReport[k].own == nullptr && kReport[k].layout.empty()))
      return false;
  return true;
}
static_assert(RowsFollowTheTable(), "one report row per field, in the table's order");

// A field's value as one item: a text without its trailing blanks, a number,
// or every element of an array of 32-bit numbers.
Item ValueOf(const EinRecord& Erec, const EinField& f) {
  const void* at = f.at_const(Erec);
  if (f.type == EinField::Type::Text)
    return Item::Chars(io::Trimmed(static_cast<const char*>(at), static_cast<std::size_t>(f.width)));
  if (!f.scalar) return Item::Ints(static_cast<const std::int32_t*>(at), static_cast<std::size_t>(f.count()));
  return Item(static_cast<long long>(EinElement(at, f.width)));
}

bool Shown(const EinRecord& Erec, When when) {
  switch (when) {
    case When::Search: return Erec.iType == 5;
    case When::ZoneInUse: return Erec.nZ > 0;
    case When::Always: break;
  }
  return true;
}

}  // namespace

void PrintErec(EinRecord& Erec, std::int32_t Ut, std::string_view label, std::int32_t nLabel) {
  if (!io::Traces(Ut)) return;

  io::Write(Ut, "(60('-'))");
  io::Write(Ut, "( 'PrintErec: Ein% inputs:    ',\\)");
  io::Write(Ut, "('     \"',\\)");
  std::string_view lab = label.substr(0, static_cast<std::size_t>(Clamp(nLabel, 0, static_cast<int>(label.size()))));
  lab = io::Trimmed(lab.data(), lab.size());
  for (char c : lab) io::Write(Ut, "(a1,\\)", {Item::Text(&c, 1)});
  io::Write(Ut, "('\"')");

  io::Write(Ut, "('    Ein          =',i4,' bytes at runtime')", {kEinBytes});
  for (std::size_t k = 0; k < kReport.size(); ++k) {
    const ReportRow& row = kReport[k];
    if (!Shown(Erec, row.when)) continue;
    if (row.own != nullptr)
      row.own(Erec, Ut);
    else
      io::Write(Ut, row.layout, {ValueOf(Erec, kEinFields[k])});
  }
  io::Write(Ut, "(60('-'))");
}

}  // namespace zq
