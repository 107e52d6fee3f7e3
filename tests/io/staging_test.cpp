// Staged result files in this process: the names they are written under, the
// order they are put in place, and a stop routine that hands the end of the
// run back to the caller.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "io/background_sync.h"
#include "io/io.h"
#include "io/staging.h"
#include "testutil.h"

namespace zqtest {
namespace {

namespace fs = std::filesystem;

class Staging : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    zq::io::ResetStaging();
  }
  void TearDown() override {
    zq::io::ResetStaging();
    fs::current_path(old_);
  }
  TempDir dir_;
  fs::path old_;
};

TEST_F(Staging, FilesAreWrittenUnderPartNamesAndAppearInPlaceTogether) {
  WriteFile("R-Ein.bim", "earlier record");
  WriteFile("R-Dis.bim", "earlier table");
  WriteFile("R-Other.bim", "not staged");
  EXPECT_EQ(zq::io::StagedOrFinal("R-Dis.bim  "), "R-Dis.bim") << "not staged yet: its own name";
  const std::string dis = zq::io::StageFile("R-Dis.bim  ");  // trailing blanks are no part of a name
  const std::string ein = zq::io::StageFile("R-Ein.bim");
  EXPECT_EQ(dis, "R-Dis.bim.part");
  EXPECT_EQ(zq::io::StagedOrFinal("R-Dis.bim"), "R-Dis.bim.part");
  WriteFile(dis, "new table");
  WriteFile(ein, "new record");
  EXPECT_EQ(ReadFile("R-Ein.bim"), "earlier record") << "nothing changes before the commit";
  ASSERT_TRUE(zq::io::CommitStaged({"R-Dis.bim", "R-Other.bim", "R-Ein.bim"}));
  EXPECT_EQ(ReadFile("R-Dis.bim"), "new table");
  EXPECT_EQ(ReadFile("R-Ein.bim"), "new record");
  EXPECT_EQ(ReadFile("R-Other.bim"), "not staged");
  EXPECT_FALSE(fs::exists("R-Dis.bim.part"));
  EXPECT_FALSE(fs::exists("R-Ein.bim.part"));
  EXPECT_EQ(zq::io::StagedOrFinal("R-Dis.bim"), "R-Dis.bim") << "committed: its own name again";
}

TEST_F(Staging, ANameInTheWayIsFoundBeforeAnythingOfTheEarlierSetMoves) {
  // A folder in the name of the first file put in place, of one in the
  // middle, and of the record, which the commit would remove first.
  const char* const kSet[] = {"R-Sr.bim", "R-Dis.bim", "R-Ein.bim"};
  for (const char* inTheWay : kSet) {
    SCOPED_TRACE(inTheWay);
    zq::io::ResetStaging();
    for (const char* name : kSet) {
      fs::remove_all(name);
      WriteFile(name, std::string("earlier ") + name);
    }
    for (const char* name : kSet) WriteFile(zq::io::StageFile(name), std::string("new ") + name);
    fs::remove(inTheWay);
    fs::create_directory(inTheWay);
    zq::io::IoStatus st;
    EXPECT_FALSE(zq::io::CommitStaged({"R-Sr.bim", "R-Dis.bim", "R-Ein.bim"}, &st));
    EXPECT_EQ(st.message, std::string("checking ") + inTheWay +
                              ": a folder has that name, which a result file cannot replace; nothing of the earlier "
                              "set was moved");
    for (const char* name : kSet)
      if (std::string(name) != inTheWay) {
        EXPECT_EQ(ReadFile(name), std::string("earlier ") + name);
      }
    EXPECT_TRUE(fs::is_directory(inTheWay));
    testing::internal::CaptureStderr();
    zq::io::DiscardStaged();
    const std::string said = testing::internal::GetCapturedStderr();
    std::string left;
    for (const char* name : kSet)
      if (std::string(name) != inTheWay) left += (left.empty() ? "" : ", ") + std::string(name);
    EXPECT_EQ(said, "zq-rc: removed the unfinished R-Sr.bim.part, R-Dis.bim.part, R-Ein.bim.part\n"
                    "zq-rc: left as an earlier run wrote them: " + left + "\n");
    for (const char* name : kSet) EXPECT_FALSE(fs::exists(std::string(name) + ".part")) << name;
  }
}

// The system reports a failed write-back to the first flush that asks, and
// a second flush of the same file then succeeds: the commit must go by the
// first. A child process, whose flushing thread and its failure are its own.
int FailOnce(int) {
  static bool failed = false;
  if (failed) return 0;
  failed = true;
  errno = EIO;
  return -1;
}

TEST_F(Staging, AFlushThatFailedOnTheWayKeepsTheEarlierSetAndTheNewOneStaged) {
  const auto commitAfterAFailedFlush = [] {
    WriteFile("R-Dis.bim", "earlier table");
    WriteFile("R-Ein.bim", "earlier record");
    WriteFile(zq::io::StageFile("R-Dis.bim"), "new table");
    WriteFile(zq::io::StageFile("R-Ein.bim"), "new record");
    zq::io::SetSyncCallForTests(FailOnce);
    zq::io::SyncInBackground("R-Dis.bim.part");
    zq::io::SyncInBackground("R-Ein.bim.part");  // this one succeeds
    zq::io::IoStatus st;
    const bool done = zq::io::CommitStaged({"R-Dis.bim", "R-Ein.bim"}, &st);
    const bool kept = ReadFile("R-Dis.bim") == "earlier table" && ReadFile("R-Ein.bim") == "earlier record" &&
                      ReadFile("R-Dis.bim.part") == "new table" && ReadFile("R-Ein.bim.part") == "new record";
    std::fprintf(stderr, "%s%s\n", kept ? "" : "the files moved; ", st.message.c_str());
    std::fflush(stderr);
    std::_Exit(done ? 0 : 3);
  };
  EXPECT_EXIT(commitAfterAFailedFlush(), testing::ExitedWithCode(3),
              "^flushing R-Dis.bim.part: Input/output error\n$");
}

TEST_F(Staging, StagingAgainRemovesWhatAKilledRunLeft) {
  WriteFile("R-Dis.bim.part", "left by a killed run");
  const std::string dis = zq::io::StageFile("R-Dis.bim");
  EXPECT_FALSE(fs::exists(dis));
}

TEST_F(Staging, TheLockOfANameRootIsHeldOncePerRoot) {
  std::string why;
  ASSERT_TRUE(zq::io::LockNameRoot("Held", why)) << why;
  EXPECT_TRUE(fs::exists("Held.lock"));
  // Another process of the same folder finds it held.
  EXPECT_EXIT(
      {
        std::string w;
        zq::io::ResetStaging();
        const bool got = zq::io::LockNameRoot("Held", w);
        std::fprintf(stderr, "%s\n", w.c_str());
        std::_Exit(got ? 0 : 1);
      },
      testing::ExitedWithCode(1), "another run of the name root Held holds Held.lock");
  EXPECT_EXIT(
      {
        std::string w;
        zq::io::ResetStaging();
        std::_Exit(zq::io::LockNameRoot("Other", w) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What a stopped run says of its files, from the signal handler too, begins
// with the name of the program that stopped.
TEST_F(Staging, WhatAStoppedRunLeavesIsSaidUnderTheProgramsName) {
  EXPECT_EXIT(
      {
        zq::io::SetProgramName("zq-path");
        zq::io::InstallStopSignals();
        WriteFile(zq::io::StageFile("R-Dis.bim"), "half a table");
        std::raise(SIGTERM);
      },
      testing::ExitedWithCode(128 + SIGTERM),
      "^zq-path: interrupted\nzq-path: removed the unfinished R-Dis\\.bim\\.part\n"
      "zq-path: no result file of this set is left\n$");
  EXPECT_FALSE(fs::exists("R-Dis.bim.part"));
}

struct StopSeen {
  int code;
  std::string line;
};

[[noreturn]] void ThrowIt(int code, std::string_view line) { throw StopSeen{code, std::string(line)}; }

TEST(StopRoutine, AReplacedStopRoutineGetsTheEndOfTheRun) {
  zq::io::SetStopRoutine(ThrowIt);
  struct Restore {
    ~Restore() { zq::io::SetStopRoutine(nullptr); }
  } restore;
  try {
    zq::io::Stop("a stop", 3);
    ADD_FAILURE() << "the stop returned";
  } catch (const StopSeen& s) {
    EXPECT_EQ(s.code, 3);
    EXPECT_EQ(s.line, "a stop");
  }
  try {
    zq::io::Fail("read", 77, "it broke");
    ADD_FAILURE() << "the failure returned";
  } catch (const StopSeen& s) {
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.line, "zq-rc: read failed on unit 77 (no file): it broke");
  }
  try {
    zq::io::DataFault("Data-X.txt", "block 4", "wrong", nullptr);
  } catch (const StopSeen& s) {
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.line, "Data-X.txt, block 4: wrong");
  }
}

}  // namespace
}  // namespace zqtest

// A thread started while the stop signals are held off begins with them held
// off, so that a stop signal never lands on it before it could say so itself;
// the caller has them back afterwards.
TEST(StopSignals, AThreadStartedWhileTheyAreHeldBeginsWithThemHeld) {
  auto blocked = [] {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGTERM) == 1 && sigismember(&now, SIGINT) == 1;
  };
  ASSERT_FALSE(blocked());
  bool inThread = false;
  {
    const zq::io::StopSignalsHeld held;
    std::thread([&] { inThread = blocked(); }).join();
  }
  EXPECT_TRUE(inThread);
  EXPECT_FALSE(blocked());
}
