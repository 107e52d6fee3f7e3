#include "config/print_erec.h"

#include <algorithm>
#include <string>

#include "io/io.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

using io::Item;

int Clamp(long long v, int lo, int hi) {
  return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

void NameLine(std::int32_t Ut, std::string_view layout, const Text<60>& name) {
  io::Write(Ut, layout, {Item::Chars(Trim(name))});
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
  io::Write(Ut, "('   %Einsize      =',i4,'       as written')", {Erec.Einsize});
  io::Write(Ut, "('   %Zonebimsize  =',i40             )", {static_cast<long long>(Erec.Zonebimsize)});
  io::Write(Ut, "('   %ZoneFound    =',i40             )", {static_cast<long long>(Erec.ZoneFound)});
  NameLine(Ut, "('Ein%cTitle        = ',60a1)", Erec.cTitle);
  NameLine(Ut, "('   %NameRoot      = ',60a1)", Erec.NameRoot);
  NameLine(Ut, "('   %cSummaryOut   = ',60a1)", Erec.cSummaryOut);
  if (Erec.iType == 5) {
    NameLine(Ut, "('   %cRrAsciiOut   = ',60a1)", Erec.cRrAsciiOut);
    NameLine(Ut, "('   %cSrBinary     = ',60a1)", Erec.cSrBinary);
    NameLine(Ut, "('   %cRrtoSrBinary = ',60a1)", Erec.cRrtoSrBinary);
    NameLine(Ut, "('   %cEinBinary    = ',60a1)", Erec.cEinBinary);
    NameLine(Ut, "('   %cRrtoDisBinary= ',60a1)", Erec.cRrtoDisBinary);
  }
  io::Write(Ut, "('   %iType        =',i4)", {Erec.iType});
  io::Write(Ut, "('   %RubSize      =',i4)", {Erec.RubSize});
  io::Write(Ut, "('   %Vtot         =',i4,' :Cells')", {Erec.Vtot});
  io::Write(Ut, "('   %V(1:Vtot)    =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(Erec.V.begin(), 27)});
  io::Write(Ut, "('   %cVAtest      = \"',27a1,'\"')", {Item::Chars(Trim(Erec.cVAtest))});
  io::Write(Ut, "('   %VA(1:Vtot)   =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(Erec.VA.begin(), 27)});

  // The letters are refreshed from the attitudes, as the report shows them.
  for (int i = 1; i <= 20; ++i) Erec.cVAtest[i] = ASYMBOL(Erec.VA[i]);
  const int vtot = Clamp(Erec.Vtot, 0, 27);
  io::Write(Ut, "('   %cVAtest      = \"',27a1,'\" -from %VA' )",
            {Item::Chars(std::string_view(Erec.cVAtest.begin(), static_cast<std::size_t>(vtot)))});

  io::Write(Ut, "('   %Ctot         =',i4,' :face rotations')", {Erec.Ctot});
  {
    char moves[18];
    const int ctot = Clamp(Erec.Ctot, 0, 18);
    for (int i = 1; i <= ctot; ++i) moves[i - 1] = CSYMBOL(Erec.C[i]);
    io::Write(Ut, "('   %C(1:Ctot)    =   ',:,a1,17(',',a1),'   hex')",
              {Item::Chars(std::string_view(moves, static_cast<std::size_t>(ctot)))});
  }
  io::Write(Ut, "('   %Mmax         =',i4)", {Erec.Mmax});
  io::Write(Ut, "('   %Mtotvis      =',i4)", {Erec.Mtotvis});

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

  io::Write(Ut, "('   %Vtotshow     =',i4)", {Erec.Vtotshow});
  io::Write(Ut, "(/'   %Ztot         =',i4,' :Wisdom Zones')", {Erec.Ztot});
  const int ztot = Clamp(Erec.Ztot, 0, 9);
  io::Write(Ut, "( '   %Z(1:Ztot)    =  ',:,20i2           )", {Item::Ints(Erec.Z.begin(), static_cast<std::size_t>(ztot))});
  for (int z = 1; z <= ztot; ++z) {
    const int k = Erec.Z[z];
    std::string_view name;
    if (k >= 1 && k <= 9) name = Trim(Erec.cZrFilename[k]);
    io::Write(Ut, "('   %cZrFilename(',i1,')= \"',:,60a1,'\"')", {k, Item::Chars(name)});
  }
  io::Write(Ut, "('   %nZ           =',i4,' :Zone in use' )", {Erec.nZ});
  if (Erec.nZ > 0) {
    io::Write(Ut, "('   %ZMaskNeed    =',20i2               )", {Item::Ints(Erec.ZMaskNeed.begin(), 20)});
    io::Write(Ut, "('   %ZMaskfora    =',20i2               )", {Item::Ints(Erec.ZMaskfora.begin(), 20)});
    io::Write(Ut, "(' %Vsizez(1:Vtot) = ',20i3              )", {Item::Ints(Erec.Vsizez.begin(), 20)});
    io::Write(Ut, "('   %Mtot         =',i4,' :Moves'       )", {Erec.Mtot});
  }
  io::Write(Ut, "(60('-'))");
}

}  // namespace zq
