// Input that never ends a line or a file (a device, one endless line) is a
// read failure with the message that read's failure always gives, never a
// hang; and configurations a job cannot run are refused before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/io.h"
#include "testutil.h"
#include "workout/fault_run.h"

namespace zqtest {
namespace {

namespace fs = std::filesystem;

TEST(InputLimits, ADeviceWhereAFileIsReadIsRefusedAtOpen) {
  zq::io::IoStatus st;
  // Open itself refuses the read, so ReadLine is never tried on a source without end. The status
  // holds the reason alone, without the file's name.
  EXPECT_FALSE(zq::io::Open(41, "/dev/zero", {zq::io::Status::Old, zq::io::Access::Sequential, zq::io::Action::Read},
                            &st));
  EXPECT_EQ(st.message, "it is not a regular file");
  // Writing to a device stays possible (a report on /dev/null).
  EXPECT_TRUE(zq::io::Open(41, "/dev/null", {zq::io::Status::Old, zq::io::Access::Sequential, zq::io::Action::Write}));
  zq::io::Close(41);
}

TEST(InputLimits, ALineWithoutEndPastTheLimitIsAReadFailure) {
  TempDir dir;
  const std::string name = dir.file("endless.txt");
  // One character over the limit and no newline: 64 << 20 is 67108864, the number in the message
  // below.
  WriteFile(name, std::string((64u << 20) + 1, 'x'));
  ASSERT_TRUE(zq::io::Open(42, name, {zq::io::Status::Old, zq::io::Access::Sequential, zq::io::Action::Read}));
  std::string line;
  zq::io::IoStatus st;
  EXPECT_FALSE(zq::io::ReadLine(42, line, &st));
  EXPECT_EQ(st.message, "line 1 runs on past 67108864 characters");
  zq::io::Close(42);
}

// One input file to replace, with the Ein%iType whose run reads it.
struct DeviceCase {
  const char* name;
  const char* file;     // made a link to /dev/zero
  int job;
  const char* message;  // the usual message of that file's failure
};

// The first two entries are the configuration files, which are read before the job type matters,
// so they use job 0. The others need the job that reads the table, such as job 5 for
// Data-Indexer.txt.
const DeviceCase kDevices[] = {
    {"the start file", "ZQ3.ini", 0, "Error reading `ZQ3.ini` file. Press enter to continue."},
    {"the namelist", "run.nml", 0, "Error opening `NnNml.nml` file @L701. Press enter to continue."},
    {"the move table", "Data-Emulator.txt", 1, "Data-Emulator.txt cannot be opened for reading: it is not a regular file"},
    {"the cell records", "Data-Indexer.txt", 5, "Data-Indexer.txt cannot be opened for reading: it is not a regular file"},
    {"the location table", "Data-nLAV.txt", 4, "Data-nLAV.txt cannot be opened for reading: it is not a regular file"},
};

TEST(InputLimits, ADeviceInPlaceOfAnInputFileEndsTheReadNotTheWait) {
  for (const DeviceCase& c : kDevices) {
    TempDir dir;
    CopyDataFiles(dir.path());
    WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
    std::string nml = "&NnNml Ein%NameRoot = 'Dev', Ein%iType = " + std::to_string(c.job) +
                      ", Ein%RubSize = 2, Ein%Vtot = 8, Ein%V = 1, 2, 3, 4, 5, 6, 7, 8, Ein%VA = 8*1";
    // A later entry wins over an earlier one, so Ein%Vtot falls from 8 to 3 and the search takes
    // only cells 1, 2 and 3 of the list above.
    if (c.job == 5) nml += ", Ein%Vtot = 3, Ein%Ctot = 9, Ein%C = 1, 2, 5, 6, 9, 10, 13, 15, 17, Ein%Mmax = 1";
    WriteFile(dir.file("run.nml"), nml + " /\n");
    // The regular file must go first, because create_symlink fails on a name that exists. For
    // run.nml this also discards the text just written.
    fs::remove(dir.file(c.file));
    fs::create_symlink("/dev/zero", dir.file(c.file));
    const Finished f = RunToEnd(dir.path(), "\n\n\n\n", 0, 30000);
    EXPECT_FALSE(f.timed_out) << c.name;
    // Both streams are joined because the cases differ in where their message appears.
    EXPECT_TRUE(Contains(f.out + f.err, c.message)) << c.name << "\n" << f.out << f.err;
    // A job that lacks its table must fail. With job 0 the exit status is left open.
    if (c.job != 0) {
      EXPECT_NE(f.exit_code, 0) << c.name;
    }
  }
}

TEST(InputLimits, APlusSideMoveOnThe2x2x2IsRefusedNamingIt) {
  TempDir dir;
  CopyDataFiles(dir.path());
  WriteFile(dir.file("ZQ3.ini"), "'run.nml'\n");
  // Only the third entry of Ein%C breaks the rule: the other eight are in the list that the
  // message gives.
  WriteFile(dir.file("run.nml"),
            "&NnNml Ein%NameRoot = 'Plus', Ein%iType = 5, Ein%RubSize = 2, Ein%Vtot = 7, Ein%V = 1, 2, 3, 4, 5, 6, 7,\n"
            "  Ein%Ctot = 9, Ein%C = 1, 2, 8, 6, 9, 10, 13, 15, 17, Ein%Mmax = 3 /\n");
  const Finished f = RunToEnd(dir.path(), "\n");
  EXPECT_EQ(f.exit_code, 1) << f.out;
  EXPECT_TRUE(Contains(f.err, "zq-rc: Configuration refused: Ein%C(3) = 8 is a \"+\" side move; the 2x2x2 takes the \"-\" side "
                         "moves 1, 2, 5, 6, 9, 10, 13, 15 and 17 only."))
      << f.err;
  // The refusal has to come before the search starts, so neither its console output nor its first
  // file may appear.
  EXPECT_FALSE(Contains(f.out, "BitLog"));
  EXPECT_FALSE(fs::exists(dir.file("Plus-Sr.bim")));
}

}  // namespace
}  // namespace zqtest
