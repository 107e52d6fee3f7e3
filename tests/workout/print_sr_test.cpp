// The report block of one SR record: the seed's special lines, an ordinary
// record, labels, and silence below unit 6.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "config/ein.h"
#include "emulator/print_sr.h"

namespace {

using zq::PrintSRrec;
using zq::SrRecord;

// The block is not printed on units below 6, so the tests that compare its text use a unit above
// that.
constexpr int kUnit = 22;
const std::string kRule(60, '-');

// A record with nS8 == 1 and no moves: the slots of MC carry the cell list instead, cell i in MC[i
// + 1], so MC[2] to MC[8] hold 1 to 7. The arrays are read from index 1, and entries not set stay
// -1.
SrRecord Seed() {
  SrRecord s{};
  s.nS8 = 1;
  s.H8 = 1;
  s.Mused = 0;
  s.MC.fill(-1);
  s.MC[1] = 0;
  for (int i = 1; i <= 7; ++i) s.MC[i + 1] = static_cast<std::int8_t>(i);
  s.MC[29] = 9;
  s.Vtot = 7;
  zq::SetText(s.cVAsymb, "aaaaaaa");
  s.VA.fill(-1);
  for (int i = 1; i <= 7; ++i) s.VA[i] = 1;
  return s;
}

class PrintSRrecTest : public testing::Test {
 protected:
  // Ein and Rtot8 are globals that the block prints beside the record, so each test starts from a
  // reset configuration and sets them to the values its expected text holds.
  void SetUp() override {
    zq::ResetConfiguration();
    for (int i = 1; i <= 7; ++i) zq::Ein.V[i] = i;
    zq::Ein.Vtot = 7;
    zq::Rtot8 = 11022480;
  }
};

TEST_F(PrintSRrecTest, TheSeedShowsItsHiddenCellLayout) {
  const SrRecord seed = Seed();
  const std::string text =
      zqtest::UnitOf(kUnit, [&] { PrintSRrec(seed, kUnit, "MinStepSolver: Srseed% results @L146:", 37); });
  // The whole block is compared, column widths included. With Mused 0 the move list is empty
  // although MC is filled; its contents appear only in the special lines.
  EXPECT_EQ(text, kRule + "\n" +
                      "%nS8    =                        1   SRrec: \"MinStepSolver: Srseed% results @L146:\"\n"
                      "%H8     =                        1   Rtot8  =                 11022480\n"
                      "%Mused  =  0  %MC(1: 0) =\n"
                      "%Vtot   =  7  %cVAsymb  = aaaaaaa\n"
                      "%VA(  ) =  1  1  1  1  1  1  1\n"
                      "***** %nS8==1 special case: *****\n"
                      "SRin%nS8  == 1 has V(1:Vtot) hidden in %MC(2:Vtot+1):\n"
                      "SRin%MC(1       ) =  0, so the record may be used as-is.\n"
                      "SRin%MC(2:Vtot+1) =  1  2  3  4  5  6  7\n"
                      "Ein%V()           =  1  2  3  4  5  6  7\n"
                      "Hence the \"-Sr.bim\" file can stand alone.\n"
                      "SRin%MC(29) =Ctot =  9\n" +
                      kRule + "\n");
}

// With nS8 other than 1 the special lines give way to a single Ein%V() line. Moves print as one
// character, letters following 9: 13 is D and 17 is H. MC[4] still holds the seed's 3, which Mused
// = 3 keeps out of the list.
TEST_F(PrintSRrecTest, AnOrdinaryRecordShowsItsMovesAndTheCellHomes) {
  SrRecord r = Seed();
  r.nS8 = 4711;
  r.H8 = 987654;
  r.Mused = 3;
  r.MC[1] = 1;
  r.MC[2] = 13;
  r.MC[3] = 17;  // moves beyond %Mused are not shown
  r.VA[2] = 8;
  r.VA[7] = 24;
  // The symbols are a separate field from VA, so they are changed to match by hand: 8 is h and 24
  // is x.
  r.cVAsymb[2] = 'h';
  r.cVAsymb[7] = 'x';
  const std::string text = zqtest::UnitOf(kUnit, [&] { PrintSRrec(r, kUnit); });
  EXPECT_EQ(text, kRule + "\n" +
                      "%nS8    =                     4711   SRrec: \n"
                      "%H8     =                   987654   Rtot8  =                 11022480\n"
                      "%Mused  =  3  %MC(1: 3) = 1 D H\n"
                      "%Vtot   =  7  %cVAsymb  = ahaaaax\n"
                      "%VA(  ) =  1  8  1  1  1  1 24\n"
                      "Ein%V() =  1  2  3  4  5  6  7\n" +
                      kRule + "\n");
}

// The length cuts first, then trailing blanks go: 27 characters and 15 blanks at length 42 show
// the 27, while length 5 leaves "Input". Length 0 drops the quotes too.
TEST_F(PrintSRrecTest, TheLabelShowsItsGivenLengthWithoutTrailingBlanks) {
  const SrRecord r = Seed();
  struct Case {
    std::string label;
    int n;
    std::string shown;
  };
  const Case cases[] = {
      {"MinStepSolver @L362: Sr(1):" + std::string(15, ' '), 42, "\"MinStepSolver @L362: Sr(1):\""},
      {"Input to AtoD", 13, "\"Input to AtoD\""},
      {"Input to AtoD", 5, "\"Input\""},
      {"anything", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string text = zqtest::UnitOf(kUnit, [&] { PrintSRrec(r, kUnit, c.label, c.n); });
    const std::string line = zqtest::Lines(text).at(1);
    EXPECT_EQ(line, "%nS8    =                        1   SRrec: " + c.shown) << c.label;
  }
}

TEST_F(PrintSRrecTest, CountsOutsideTheRecordsArraysAreShownSafely) {
  // A record read from a damaged file: counts beyond what the arrays hold.
  SrRecord r = Seed();
  // Any value but 1 avoids the special lines, which gives the eight lines counted below.
  r.nS8 = 2;
  r.Mused = 100;
  r.Vtot = 99;
  const std::string text = zqtest::UnitOf(kUnit, [&] { PrintSRrec(r, kUnit); });
  const auto lines = zqtest::Lines(text);
  ASSERT_EQ(lines.size(), 8u) << text;
  // 100 does not fit the two-column field, which fills with asterisks. Only the start of the line
  // is compared.
  EXPECT_EQ(lines[3].substr(0, 24), "%Mused  = **  %MC(1:**) ");
  EXPECT_EQ(lines[4].substr(0, 10), "%Vtot   = ");
}

TEST_F(PrintSRrecTest, NothingBelowUnitSix) {
  const SrRecord r = Seed();
  for (int unit : {0, 1, 5}) {
    EXPECT_EQ(zqtest::ConsoleOf([&] { PrintSRrec(r, unit, "label", 5); }), "") << unit;
  }
}

}  // namespace
