// The run from start to end, as a user sees it: console lines, the report file,
// the configuration messages and the exit status.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using zqtest::Lines;
using zqtest::ReadFile;
using zqtest::RunProgram;
using zqtest::TempDir;
using zqtest::WriteFile;

// The groups and dots add up to 22 characters, as in 2001.02.03.0405.06.789, which is why the
// tests cut lines at column 22.
const std::regex kStamp(R"(\d{4}\.\d\d\.\d\d\.\d{4}\.\d\d\.\d{3})");

// regex_match needs the whole string to fit, so callers pass the first 22 columns and not the full
// line. Only the shape is checked: a month of 99 would pass.
bool IsStamp(const std::string& s) { return std::regex_match(s, kStamp); }

// Writes both files a run starts from: ZQ3.ini, holding the quoted name, and the namelist file of
// that name.
void Configure(const TempDir& dir, const std::string& nml, const std::string& nml_name = "demo.nml") {
  WriteFile(dir.file("ZQ3.ini"), "'" + nml_name + "'\n");
  WriteFile(dir.file(nml_name), nml);
}

// Matches whole lines, not parts of them, and gives the index of the first match at or after
// `from`. With no match it returns npos, so a test that uses the result as an index has to assert
// on it first.
std::size_t Find(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k)
    if (lines[k] == text) return k;
  return std::string::npos;
}

TEST(RunSequence, ReportFileRunPrintsEveryLineInOrder) {
  TempDir dir;
  // UtIn sends the report to a file, whose name comes from the root: 'Demo' gives
  // Demo-Summary.txt.
  Configure(dir, "&NnNml UtIn = 12, Ein%iType = 0, Ein%NameRoot = 'Demo', Ein%cTitle = 'A demo' /\n");
  const zqtest::RunResult r = RunProgram(dir.path(), "\n");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> con = Lines(r.out);
  // Covers the fixed indexes up to con[15]; the exact count of 17 is asserted before con[16] is
  // used.
  ASSERT_GE(con.size(), 16u) << r.out;

  EXPECT_EQ(con[0], "Clock+00:" + std::string(26, ' ') + "0.000 sec");
  // substr(22) throws on a line shorter than 22 characters, so the length is asserted before the
  // line is split into stamp and text.
  ASSERT_GE(con[1].size(), 22u);
  EXPECT_TRUE(IsStamp(con[1].substr(0, 22))) << con[1];
  EXPECT_EQ(con[1].substr(22), " Begin: ZQ-RC-64.exe           v1.0 ");
  EXPECT_EQ(con[2], "");
  EXPECT_EQ(con[3], "          Press enter to continue            -or-");
  EXPECT_EQ(con[4], "         Close this command prompt window.");
  EXPECT_EQ(con[5], "");
  EXPECT_EQ(con[6], "RuDO: reading your NameList file...");
  EXPECT_EQ(con[7], "ReadYourNml(): reading `ZQ3.ini` file to ID the *.nml file");
  // The name is shown in a field of 80 columns: a blank and the 8 characters of demo.nml, then 71
  // blanks.
  EXPECT_EQ(con[8], " demo.nml" + std::string(71, ' '));
  EXPECT_EQ(con[9], "ReadYourNml(): reading demo.nml");
  EXPECT_EQ(con[10], "");
  EXPECT_EQ(con[11], "ReadYourNml() - done. ||||||||||");
  EXPECT_EQ(con[12], "Ut         = 12");
  EXPECT_EQ(con[13], "cOutFile   = Demo-Summary.txt");
  EXPECT_EQ(con[14].substr(0, 9), "Clock+00:");
  EXPECT_TRUE(IsStamp(con[15].substr(0, 22))) << con[15];
  EXPECT_EQ(con[15].substr(22), "    End:  ZQ-RC-64.exe");
  ASSERT_EQ(con.size(), 17u) << r.out;
  EXPECT_EQ(con[16], "\a");

  const std::vector<std::string> rep = Lines(ReadFile(dir.file("Demo-Summary.txt")));
  ASSERT_GE(rep.size(), 10u);
  EXPECT_TRUE(IsStamp(rep[0].substr(0, 22)));
  EXPECT_EQ(rep[0].substr(22), "  Begin:  ZQ-RC-64.exe          " + std::string(18, ' ') + "v1.0 ");
  EXPECT_EQ(rep[1].substr(0, 9), "Clock+00:");
  EXPECT_EQ(rep[2], "");
  EXPECT_EQ(rep[3], "Import Ein:     ZQ3-RC-Workout@L742");
  EXPECT_EQ(rep[4], "");
  EXPECT_EQ(rep[5], std::string(60, '-'));
  EXPECT_EQ(rep[6], "PrintErec: Ein% inputs:         \"ImportEin done.  @L762\"");
  EXPECT_NE(Find(rep, "Ein%cTitle        = A demo"), std::string::npos);
  // The closing line is searched for, and the lines around it are checked relative to it, so the
  // number of Ein% lines printed in between does not matter.
  const std::size_t done = Find(rep, "ImportEin done @L769");
  ASSERT_NE(done, std::string::npos);
  EXPECT_EQ(rep[done - 1], std::string(60, '-'));
  // Just two lines may follow the closing line: a blank one and the end line.
  ASSERT_EQ(rep.size(), done + 3);
  EXPECT_EQ(rep[done + 1], "");
  EXPECT_EQ(rep[done + 2].substr(22), "    End:  ZQ-RC-64.exe");
  // The end stamp is the one of the last clock reading, on both.
  EXPECT_EQ(rep[done + 2].substr(0, 22), con[15].substr(0, 22));
}

TEST(RunSequence, ConsoleReportWhenUtInIsAbsent) {
  TempDir dir;
  Configure(dir, "&NnNml Ein%iType = 3 /\n");
  const zqtest::RunResult r = RunProgram(dir.path(), "");  // closed input: the pause goes on
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::vector<std::string> con = Lines(r.out);
  const std::size_t msg = Find(con, "Opening the output text file failed or was disabled.");
  ASSERT_NE(msg, std::string::npos) << r.out;
  EXPECT_EQ(con[msg + 1], "  Ut=Us, & the output text will go to the DOS screen.");
  // This is the report's own begin line, now on the console. It has two blanks before "Begin:",
  // where the console's line has one.
  EXPECT_EQ(con[msg + 2].substr(22), "  Begin:  ZQ-RC-64.exe          " + std::string(18, ' ') + "v1.0 ");
  EXPECT_NE(Find(con, "Import Ein:     ZQ3-RC-Workout@L742"), std::string::npos);
  EXPECT_NE(Find(con, "ImportEin done @L769"), std::string::npos);
  // With the report on the console, its end line and the console's would be the same text on the
  // same stream, so it must be printed only once.
  int ends = 0;
  for (const std::string& l : con)
    if (l.size() > 22 && l.substr(22) == "    End:  ZQ-RC-64.exe") ++ends;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(con.back(), "\a");
}

TEST(RunSequence, ReportFileThatCannotBeCreatedFallsBackToTheConsole) {
  // Two ways for the open to fail: the folder in the path is missing, or the report's name is
  // taken by a folder.
  struct Case {
    const char* root;
    bool folder;        // a folder made where the report file belongs
    const char* error;  // what the error stream says of it
  };
  const Case cases[] = {
      {"no/such/folder/x", false,
       "zq-rc: the report file no/such/folder/x-Summary.txt cannot be opened: No such file or directory; the "
       "report goes to the console"},
      {"Taken", true, "zq-rc: the report file Taken-Summary.txt cannot be opened: Is a directory; the report goes "
                      "to the console"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    TempDir dir;
    Configure(dir, "&NnNml UtIn = 14, Ein%NameRoot = '" + std::string(c.root) + "' /\n");
    // Only the "Taken" case needs this; in the other, the missing folder is itself the fault.
    if (c.folder) zqtest::fs::create_directory(dir.file(std::string(c.root) + "-Summary.txt"));
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> con = Lines(r.out);
    // The configured unit number is still shown, although the report no longer goes to a file.
    EXPECT_NE(Find(con, "Ut         = 14"), std::string::npos);
    const std::size_t msg = Find(con, "Opening the output text file failed or was disabled.");
    ASSERT_NE(msg, std::string::npos) << r.out;
    EXPECT_EQ(con[msg + 1], "  Ut=Us, & the output text will go to the DOS screen.");
    EXPECT_NE(Find(con, "ImportEin done @L769"), std::string::npos);
    // Named where a script looks, once (a missing folder takes no lock file either).
    EXPECT_NE(r.err.find(std::string(c.error) + "\n"), std::string::npos) << r.err;
    // The inner find gives the first mention and the outer one looks for a second from the next
    // character on. The check above has already shown that there is a first.
    EXPECT_EQ(r.err.find("report file", r.err.find("report file") + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("zq-rc:"), std::string::npos) << r.out;
  }
}

TEST(RunSequence, MissingConfigurationFilesGiveTheirMessages) {
  {
    TempDir dir;  // no ZQ3.ini: the default namelist name is read
    // The group name is in lower case here, so this also checks that &nnnml is taken as &NnNml.
    WriteFile(dir.file("ZQ-RC-R3-Scrambler.nml"), "&nnnml Ein%cTitle = 'from default' /\n");
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    // A missing ZQ3.ini is no fault as long as the default namelist can be read, hence status 0
    // and not 3.
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> con = Lines(r.out);
    EXPECT_NE(Find(con, "ReadYourNml(): Didn`t find `ZQ3.ini` @L680."), std::string::npos) << r.out;
    EXPECT_NE(Find(con, "ReadYourNml(): reading ZQ-RC-R3-Scrambler.nml"), std::string::npos);
    EXPECT_NE(Find(con, "Ein%cTitle        = from default"), std::string::npos);
  }
  {
    TempDir dir;  // ZQ3.ini names a file that is not there: the run goes on, then exits 3
    // The name stands without quotes, which is accepted as well.
    WriteFile(dir.file("ZQ3.ini"), "missing.nml\n");
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    ASSERT_EQ(r.exit_code, 3) << r.out;
    EXPECT_NE(Find(Lines(r.out), "ReadYourNml(): Didn`t find `EnvNml` @L704."), std::string::npos) << r.out;
  }
  {
    TempDir dir;  // an empty ZQ3.ini is a read failure: pause, default name, exit 3
    WriteFile(dir.file("ZQ3.ini"), "");
    WriteFile(dir.file("ZQ-RC-R3-Scrambler.nml"), "&NnNml /\n");
    // One more Enter than in the blocks above, for the pause after the read error.
    const zqtest::RunResult r = RunProgram(dir.path(), "\n\n");
    ASSERT_EQ(r.exit_code, 3) << r.out;
    const std::vector<std::string> con = Lines(r.out);
    EXPECT_NE(Find(con, "Error reading `ZQ3.ini` file. Press enter to continue."), std::string::npos) << r.out;
    EXPECT_NE(Find(con, "ReadYourNml(): reading ZQ-RC-R3-Scrambler.nml"), std::string::npos);
  }
  {
    TempDir dir;  // a quoted name with a blank in it is used whole
    // The name ends at the closing quote, so the words after it are ignored. Double quotes work
    // like the single quotes that Configure writes.
    WriteFile(dir.file("ZQ3.ini"), "\"my run.nml\" ignored words\n");
    WriteFile(dir.file("my run.nml"), "&NnNml Ein%cTitle = 'spaced' /\n");
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(Find(Lines(r.out), "Ein%cTitle        = spaced"), std::string::npos) << r.out;
  }
}

// One damaged namelist and what must survive of it.
struct FaultyNamelist {
  const char* what;
  // A std::string and not a char pointer, because the binary case holds NUL bytes that would end a
  // C string early.
  std::string text;
  // Null where no entry comes before the fault, so there is nothing to look for.
  const char* kept;  // a report line showing what was assigned before the fault
};

// The run goes on with what was read, and its exit status (3) says that the
// configuration could not be read whole.
TEST(RunSequence, FaultyNamelistsPauseAndTheRunGoesOn) {
  // In the first four cases the title comes before the faulty entry, so its line in the report
  // proves that earlier assignments are kept. The binary text is built with its length, 18, since
  // the constructor would otherwise stop at the first NUL. Its literal is split after \x7f because
  // the E that follows would be read as another hex digit.
  const std::vector<FaultyNamelist> cases = {
      {"unknown name", "&NnNml Ein%cTitle = 'before', Ein%NoSuch = 3 /\n", "Ein%cTitle        = before"},
      {"bad value", "&NnNml Ein%cTitle = 'before', Ein%Vtot = x8 /\n", "Ein%cTitle        = before"},
      {"subscript out of bounds", "&NnNml Ein%cTitle = 'before', Ein%V(28) = 1 /\n", "Ein%cTitle        = before"},
      {"value too wide for its item", "&NnNml Ein%cTitle = 'before', Ein%Vtotshow = 300 /\n",
       "Ein%cTitle        = before"},
      {"empty file", "", nullptr},
      {"no group", "just some words\nand more\n", nullptr},
      {"binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0&\0\xff\xfe/\n\0\0", 18), nullptr},
  };
  for (const FaultyNamelist& c : cases) {
    TempDir dir;
    Configure(dir, c.text);
    // The second Enter is for the pause that the read error adds.
    const zqtest::RunResult r = RunProgram(dir.path(), "\n\n");
    EXPECT_EQ(r.exit_code, 3) << c.what << "\n" << r.out;
    const std::vector<std::string> con = Lines(r.out);
    EXPECT_NE(Find(con, "Error reading  NnNml @L699. Press enter to continue."), std::string::npos)
        << c.what << "\n" << r.out;
    // Even with nothing read, the run must get to its closing line. No case sets UtIn, so the
    // report is on the console.
    EXPECT_NE(Find(con, "ImportEin done @L769"), std::string::npos) << c.what;
    if (c.kept) {
      EXPECT_NE(Find(con, c.kept), std::string::npos) << c.what;
    }
  }
}

TEST(RunSequence, DerivedNamesFollowTheTrimmedRoot) {
  TempDir dir;
  // Long enough to force a cut: 50 characters and "-Summary.txt" make 62, and the name expected
  // below stops at 60, as "-Summary.t". The shorter "-Sr.bim" makes 57 and stays whole.
  const std::string root50(50, 'r');
  zqtest::CopyDataFiles(dir.path());
  // A search of one corner: every derived name is shown, and the report file
  // takes the cut name.
  Configure(dir, "&NnNml UtIn = 13, Ein%iType = 5, Ein%NameRoot = '" + root50 +
                     "', Ein%cSummaryOut = 'ignored.txt', Ein%RubSize = 2, Ein%Vtot = 1, Ein%V = 1,"
                     " Ein%Ctot = 9, Ein%C = 1 2 5 6 9 10 13 15 17, Ein%Mmax = 30 /\n");
  const zqtest::RunResult r = RunProgram(dir.path(), "\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(zqtest::fs::exists(dir.file(root50 + "-Summary.t"))) << r.out;
  // The name given in Ein%cSummaryOut loses to the one derived from the root.
  EXPECT_FALSE(zqtest::fs::exists(dir.file("ignored.txt")));
  const std::vector<std::string> rep = Lines(ReadFile(dir.file(root50 + "-Summary.t")));
  EXPECT_NE(Find(rep, "   %cSummaryOut   = " + root50 + "-Summary.t"), std::string::npos);
  EXPECT_NE(Find(rep, "   %cSrBinary     = " + root50 + "-Sr.bim"), std::string::npos);
}

TEST(RunSequence, ConfigurationAJobCannotRunIsRefusedWithItsField) {
  // Each pair is a namelist and the field its refusal must name, with the subscript counted from
  // 1: Ein%V = 1, 27 is refused as Ein%V(2) = 27. The type 1 cases also list cell 1 eight times,
  // so they pass only if the fault in Ein%Mtotvis or Ein%MCvis is reported, not just the repeated
  // cell.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&NnNml Ein%iType = 5, Ein%NameRoot = 'x', Ein%Vtot = 21 /", "Ein%Vtot = 21"},
      {"&NnNml Ein%iType = 5, Ein%NameRoot = 'x', Ein%Vtot = 2, Ein%V = 1, 27 /", "Ein%V(2) = 27"},
      {"&NnNml Ein%iType = 5, Ein%NameRoot = 'x', Ein%Vtot = 1, Ein%V = 1, Ein%Ctot = 19 /", "Ein%Ctot = 19"},
      {"&NnNml Ein%iType = 5, Ein%NameRoot = 'x', Ein%Vtot = 1, Ein%V = 1, Ein%Ctot = 1, Ein%C = 20 /",
       "Ein%C(1) = 20"},
      {"&NnNml Ein%iType = 1, Ein%Vtot = 8, Ein%V = 8*1, Ein%Mtotvis = 1023 /", "Ein%Mtotvis = 1023"},
      {"&NnNml Ein%iType = 1, Ein%Vtot = 8, Ein%V = 8*1, Ein%Mtotvis = 2, Ein%MCvis = 1, -4 /",
       "Ein%MCvis(2) = -4"},
      {"&NnNml Ein%iType = 4, Ein%Vtot = 8, Ein%VA = 8*1, Ein%Ztot = 10 /", "Ein%Ztot = 10"},
      {"&NnNml Ein%iType = 4, Ein%Vtot = 8, Ein%VA = 8*1, Ein%Ztot = 1, Ein%Z = 0 /", "Ein%Z(1) = 0"},
      {"&NnNml Ein%iType = 4, Ein%Vtot = 8, Ein%VA = 1, 25 /", "Ein%VA(2) = 25"},
  };
  for (const auto& [nml, field] : cases) {
    TempDir dir;
    Configure(dir, nml + "\n");
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    EXPECT_EQ(r.exit_code, 1) << nml << "\n" << r.out;
    // The program's own diagnostic: on the error stream.
    EXPECT_NE(r.err.find("zq-rc: Configuration refused: " + field + " is outside"), std::string::npos)
        << nml << "\n" << r.err;
    // A refused run stops there and does not reach the usual end line.
    EXPECT_EQ(r.out.find("End:"), std::string::npos) << nml;
  }
}

}  // namespace

namespace {

// A report on a unit number that the search also uses for its own files keeps
// a channel of its own: both files come out whole and apart.
TEST(RunSequence, ReportOnAUnitNumberAJobUsesKeepsItsOwnChannel) {
  for (int unit : {11, 14, 16, 17, 18}) {
    TempDir dir;
    zqtest::CopyDataFiles(dir.path());
    Configure(dir, "&NnNml UtIn = " + std::to_string(unit) +
                       ", Ein%iType = 5, Ein%NameRoot = 'One', Ein%RubSize = 3, Ein%Vtot = 1, Ein%V = 1,"
                       " Ein%Ctot = 18, Ein%C = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18, Ein%Mmax = 30 /\n");
    const zqtest::RunResult r = RunProgram(dir.path(), "\n");
    ASSERT_EQ(r.exit_code, 0) << unit << "\n" << r.out;
    const std::string report = ReadFile(dir.file("One-Summary.txt"));
    const std::string ascii = ReadFile(dir.file("One-RrAscii.txt"));
    // The report gives the unit number as configured, even where the job uses the same number for
    // a file of its own.
    EXPECT_NE(report.find("Export Rr(1:Sfound8) & RrToDis completed.  iP = " + std::to_string(unit)), std::string::npos)
        << unit;
    EXPECT_NE(report.find("ImportEin done @L769"), std::string::npos) << unit;
    // rfind with position 0 can match only at the very start, so this tests that the file begins
    // with its own name and no report line got in before it.
    EXPECT_EQ(ascii.rfind("One-RrAscii.txt\n", 0), 0u) << unit;
    // A text from each file is looked for in the other: "PrintErec" belongs to the report and must
    // not be in the ASCII file, and the next check covers the opposite direction.
    EXPECT_EQ(ascii.find("PrintErec"), std::string::npos) << unit;
    EXPECT_EQ(report.find("Rtot,Stot,Mtot"), std::string::npos) << unit;
    // An exact size, so even one stray byte of report text in this binary file would show.
    EXPECT_EQ(zqtest::fs::file_size(dir.file("One-RrToDis.bim")), 24u) << unit;
  }
}

}  // namespace
