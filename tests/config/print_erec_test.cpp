// The configuration report block, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ein.h"
#include "config/print_erec.h"
#include "io/io.h"
#include "symbols/moves.h"
#include "testutil.h"

namespace zq {
namespace {

// Checks the report that PrintErec writes for an EinRecord by comparing its text line by line.
// Each test starts from the small record built by Pocket, changes the fields it is about and,
// except in the last test, prints through PrintToFile, which connects unit 20 to a temporary file
// and reads it back once the unit is closed. The record goes in by non-const reference because
// PrintErec also writes to it: it rebuilds cVAtest from VA. The last test covers the low units,
// where the record must stay as it was.
std::vector<std::string> PrintToFile(EinRecord& e, std::string_view label, int nLabel) {
  zqtest::TempDir dir;
  const std::string path = dir.file("report.txt");
  io::Open(20, path, {io::Status::Replace, io::Access::Sequential, io::Action::Write});
  PrintErec(e, 20, label, nLabel);
  io::Close(20);
  return zqtest::Lines(zqtest::ReadFile(path));
}

EinRecord Pocket() {
  EinRecord e{};
  SetText(e.cTitle, "Pocket cube");
  SetText(e.NameRoot, "Pocket");
  SetText(e.cSummaryOut, "Pocket-Summary.txt");
  SetText(e.cRrAsciiOut, "Pocket-RrAscii.txt");
  SetText(e.cSrBinary, "Pocket-Sr.bim");
  SetText(e.cRrtoSrBinary, "Pocket-RrtoSr.bim");
  SetText(e.cEinBinary, "Pocket-Ein.bim");
  SetText(e.cRrtoDisBinary, "Pocket-RrToDis.bim");
  e.RubSize = 2;
  e.Vtot = 8;
  // The arrays are used from index 1. Entries past 8 keep the zeros of the initialiser, and the
  // report shows them, because it prints 27 entries whatever Vtot is.
  for (int i = 1; i <= 8; ++i) {
    e.V[i] = i;
    e.VA[i] = 1;
  }
  e.Ctot = 9;
  // C counts from 1 and kPocketMoves from 0, hence the shift. The report prints a move code as one
  // character, with 10 as A, 13 as D and 17 as H.
  for (int i = 1; i <= 9; ++i) e.C[i] = zq::kPocketMoves[i - 1];
  e.Mmax = 11;
  e.Mtotvis = 3;
  e.MCvis[1] = 1;
  e.MCvis[2] = 13;
  e.MCvis[3] = 10;
  e.Vtotshow = 8;
  e.Ztot = 1;
  e.Z[1] = 1;
  SetText(e.cZrFilename[1], "Pocket-Ein.bim");
  return e;
}

TEST(PrintErec, ReportsEveryFieldAsItsLayoutSays) {
  EinRecord e = Pocket();
  // 22 is the length of the label, passed beside it.
  const std::vector<std::string> lines = PrintToFile(e, "ImportEin done.  @L762", 22);
  const std::string dashes(60, '-');
  const std::vector<std::string> expected = {
      dashes,
      "PrintErec: Ein% inputs:         \"ImportEin done.  @L762\"",
      "    Ein          =2696 bytes at runtime",
      "   %Einsize      =   0       as written",
      "   %Zonebimsize  =" + std::string(39, ' ') + "0",
      "   %ZoneFound    =" + std::string(39, ' ') + "0",
      "Ein%cTitle        = Pocket cube",
      "   %NameRoot      = Pocket",
      "   %cSummaryOut   = Pocket-Summary.txt",
      "   %iType        =   0",
      "   %RubSize      =   2",
      "   %Vtot         =   8 :Cells",
      "   %V(1:Vtot)    =   1, 2, 3, 4, 5, 6, 7, 8, 0, 0",
      "                   , 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
      "                   , 0, 0, 0, 0, 0, 0, 0,",
      "   %cVAtest      = \"",
      "   %VA(1:Vtot)   =   1, 1, 1, 1, 1, 1, 1, 1, 0, 0",
      "                   , 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
      "                   , 0, 0, 0, 0, 0, 0, 0,",
      "   %cVAtest      = \"aaaaaaaa",
      "   %Ctot         =   9 :face rotations",
      "   %C(1:Ctot)    =   1,2,5,6,9,A,D,F,H,",
      "   %Mmax         =  11",
      "   %Mtotvis      =   3",
      "   %MCvis(1: 3)  =   1,D,A,",
      "   %Vtotshow     =   8",
      "",
      "   %Ztot         =   1 :Wisdom Zones",
      "   %Z(1:Ztot)    =   1",
      "   %cZrFilename(1)= \"Pocket-Ein.bim",
      "   %nZ           =   0 :Zone in use",
      dashes,
  };
  // Comparing whole vectors also catches an extra, missing or reordered line. cVAtest appears
  // twice: first as the record held it, here empty, then rebuilt from VA, where attitude 1 gives
  // the letter a.
  EXPECT_EQ(lines, expected);
  // Positions 1..20 of the letters now follow the attitudes; 21..27 are untouched.
  EXPECT_EQ(std::string(e.cVAtest.begin(), 20), "aaaaaaaa............");
  EXPECT_EQ(e.cVAtest[21], '\0');
}

TEST(PrintErec, SearchRecordShowsEightNamesAndTheZoneFields) {
  EinRecord e = Pocket();
  // Type 5 adds five file names after cSummaryOut, so the names fill lines[6] to lines[13]; with
  // type 0 the iType line comes straight after cSummaryOut.
  e.iType = 5;
  e.nZ = 1;
  e.Vsizez[1] = 21;
  e.Vsizez[7] = 3;
  e.ZMaskNeed[2] = 1;
  e.Mtot = 11;
  const std::vector<std::string> lines = PrintToFile(e, "x", 1);
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[9], "   %cRrAsciiOut   = Pocket-RrAscii.txt");
  EXPECT_EQ(lines[13], "   %cRrtoDisBinary= Pocket-RrToDis.bim");
  const std::size_t n = lines.size();
  // The closing lines are counted back from the end, so the length of the middle part does not
  // matter. Index 2 of ZMaskNeed is the second of twenty values.
  EXPECT_EQ(lines[n - 5], "   %ZMaskNeed    = 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(lines[n - 3], " %Vsizez(1:Vtot) =  21  0  0  0  0  0  3  0  0  0  0  0  0  0  0  0  0  0  0  0");
  EXPECT_EQ(lines[n - 2], "   %Mtot         =  11 :Moves");
}

TEST(PrintErec, MoveListBreaksAfterEveryTwentiethMove) {
  EinRecord e = Pocket();
  e.Mtotvis = 40;
  for (int i = 1; i <= 40; ++i) e.MCvis[i] = 17;
  const std::vector<std::string> lines = PrintToFile(e, "x", 1);
  std::size_t k = 0;
  while (k < lines.size() && lines[k].rfind("   %MCvis(1:", 0) != 0) ++k;
  ASSERT_LT(k + 2, lines.size());
  std::string twenty;
  for (int i = 0; i < 19; ++i) twenty += "H,";
  // The twentieth H has no comma: the separator opens the next line instead.
  twenty += "H";
  EXPECT_EQ(lines[k], "   %MCvis(1:40)  =   " + twenty + "      20");
  EXPECT_EQ(lines[k + 1], std::string(20, ' ') + "," + twenty + "      40");
  // Since 40 is an exact multiple of 20, the break after the last move leaves a line holding just
  // the separator.
  EXPECT_EQ(lines[k + 2], std::string(20, ' ') + ",");
  EXPECT_EQ(lines[k + 3], "   %Vtotshow     =   8");
}

TEST(PrintErec, FullCellListClosesItsQuotesAndOutOfRangeValuesPrintSafely) {
  EinRecord e = Pocket();
  e.Vtot = 27;
  for (int i = 1; i <= 27; ++i) e.VA[i] = i;  // 25..27 have letters, 27 too
  // The old text is all q, so a line starting with ab? can only be the one rebuilt from VA: 1
  // gives a, 2 gives b and 99 gives the question mark.
  SetText(e.cVAtest, std::string(27, 'q'));
  e.VA[3] = 99;       // no letter: a placeholder, never a read outside the table
  e.C[2] = -5;        // no move character
  e.Ztot = 2;
  e.Z[2] = 12;        // no such zone: the number, no name
  e.Mtotvis = 100;    // too wide for its field
  const std::vector<std::string> lines = PrintToFile(e, "x", 1);
  // The checks inside the loop run only if their line turns up, so these flags make a missing line
  // fail the test.
  bool saw_quote = false, saw_c = false, saw_z = false, saw_mc = false;
  for (const std::string& l : lines) {
    if (l.rfind("   %cVAtest      = \"ab?", 0) == 0) {
      EXPECT_EQ(l.substr(l.size() - 11), "\" -from %VA");
      saw_quote = true;
    }
    if (l.rfind("   %C(1:Ctot)    =   1,?,", 0) == 0) saw_c = true;
    // Zone 12 needs two digits where the field has one, so an asterisk is printed; likewise the
    // count 100 becomes two asterisks in its two-digit field.
    if (l == "   %cZrFilename(*)= \"") saw_z = true;
    if (l.rfind("   %MCvis(1:**)  =   ", 0) == 0) saw_mc = true;
  }
  EXPECT_TRUE(saw_quote);
  EXPECT_TRUE(saw_c);
  EXPECT_TRUE(saw_z);
  EXPECT_TRUE(saw_mc);
}

TEST(PrintErec, SilentOnUnitsUpToFive) {
  EinRecord e = Pocket();
  // A report that did run would fill the empty cVAtest with letters, so comparing with this copy
  // shows that the call returned before touching the record.
  const EinRecord before = e;
  for (int unit : {0, 5}) {
    PrintErec(e, unit, "x", 1);
    EXPECT_TRUE(e == before);
  }
}

}  // namespace
}  // namespace zq
