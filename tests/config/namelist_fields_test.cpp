// The configuration namelist: every field of Ein is read under its own name
// into its own member, checked against a record filled member by member.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "config/config.h"
#include "config/ein.h"
#include "testutil.h"

namespace zq {
namespace {

// Runs `body` with `dir` as the working folder.
template <typename F>
void InFolder(const zqtest::TempDir& dir, F&& body) {
  char here[4096];
  // A failed assertion leaves this helper only, not the test that called it. In that case the body
  // is not run.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  body();
  // The old folder is entered again before the caller's temporary one is removed at the end of the
  // test.
  ASSERT_EQ(::chdir(here), 0);
}

TEST(ConfigurationNamelist, EveryEinFieldTakesItsOwnValue) {
  zqtest::TempDir dir;
  // The program finds its settings in two steps: ZQ3.ini in the working folder names the namelist
  // file, and that file holds the values.
  zqtest::WriteFile(dir.file("ZQ3.ini"), "all.nml\n");
  zqtest::WriteFile(dir.file("all.nml"),
                    "&NnNml\n"
                    " UtIn = 12\n"
                    " Ein%Einsize = 2696, Ein%Zonebimsize = 11022480, Ein%ZoneFound = 3674160\n"
                    " Ein%cTitle = 'every field', Ein%NameRoot = 'All'\n"
                    " Ein%iType = 5, Ein%RubSize = 2, Ein%Vtot = 3, Ein%V = 4, 5, 6\n"
                    " Ein%VA = 7, 8, 9, Ein%cVAtest = 'abc', Ein%Ctot = 2, Ein%C = 13, 15\n"
                    " Ein%Mmax = 11, Ein%Mtotvis = 3, Ein%MCvis = 2, 5, 17, Ein%Vtotshow = 8\n"
                    " Ein%Ztot = 2, Ein%Z = 1, 3, Ein%nZ = 1, Ein%cZrFilename(3) = 'z3.bim'\n"
                    " Ein%ZMaskNeed = 1, 1, 0, 1, Ein%ZMaskfora(2) = 1, Ein%Vsizez = 24, 21\n"
                    " Ein%Mtot = 14\n"
                    "/\n");
  // Ein and UtIn are globals, and fields the namelist does not mention must be at their defaults
  // for the comparison below.
  ResetConfiguration();
  Text<79> env{};
  Text<79> out_file{};
  std::int32_t ut = 0;
  InFolder(dir, [&] { ReadYourNml(env, 11, 6, ut, out_file); });

  // Starts from an empty record, so elements the namelist leaves out are checked too: V has three
  // values given, and its fourth must still be 0.
  EinRecord want{};
  want.Einsize = 2696;
  want.Zonebimsize = 11022480;
  want.ZoneFound = 3674160;
  SetText(want.cTitle, "every field");
  SetText(want.NameRoot, "All");
  // The file names follow from the root.
  SetText(want.cSummaryOut, "All-Summary.txt");
  SetText(want.cRrAsciiOut, "All-RrAscii.txt");
  SetText(want.cSrBinary, "All-Sr.bim");
  SetText(want.cRrtoSrBinary, "All-RrtoSr.bim");
  SetText(want.cEinBinary, "All-Ein.bim");
  SetText(want.cRrtoDisBinary, "All-RrToDis.bim");
  want.iType = 5;
  want.RubSize = 2;
  want.Vtot = 3;
  want.V[1] = 4, want.V[2] = 5, want.V[3] = 6;
  want.VA[1] = 7, want.VA[2] = 8, want.VA[3] = 9;
  SetText(want.cVAtest, "abc");
  want.Ctot = 2;
  want.C[1] = 13, want.C[2] = 15;
  want.Mmax = 11;
  want.Mtotvis = 3;
  want.MCvis[1] = 2, want.MCvis[2] = 5, want.MCvis[3] = 17;
  want.Vtotshow = 8;
  want.Ztot = 2;
  want.Z[1] = 1, want.Z[2] = 3;
  want.nZ = 1;
  // A subscript in the namelist sets that one element, so names 1 and 2 stay unset.
  SetText(want.cZrFilename[3], "z3.bim");
  // The list 1, 1, 0, 1 fills from element 1, and its third value is the 0 already there.
  want.ZMaskNeed[1] = 1, want.ZMaskNeed[2] = 1, want.ZMaskNeed[4] = 1;
  want.ZMaskfora[2] = 1;
  want.Vsizez[1] = 24, want.Vsizez[2] = 21;
  want.Mtot = 14;

  EXPECT_EQ(UtIn, 12);
  // The unit number is handed back through the argument as well as kept in the global.
  EXPECT_EQ(ut, 12);
  EXPECT_TRUE(Ein == want);
  EXPECT_EQ(Trim(Ein.cZrFilename[3]), "z3.bim");
  EXPECT_EQ(Ein.MCvis[3], 17);
  EXPECT_EQ(Ein.Vsizez[2], 21);
  ResetConfiguration();
}

}  // namespace
}  // namespace zq
