// A test suite that runs in a fresh folder holding the four data files, as the
// program runs in its working folder: the tables are read from there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testutil.h"

namespace zqtest {

class InDataDir : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::filesystem::current_path();
    dir_ = new TempDir;
    CopyDataFiles(dir_->path());
    std::filesystem::current_path(dir_->path());
  }
  static void TearDownTestSuite() {
    std::filesystem::current_path(home_);
    delete dir_;
    dir_ = nullptr;
  }
  static const TempDir& Dir() { return *dir_; }

 private:
  static inline std::filesystem::path home_;
  // Not owned by a static: a death test's child that ends the run through
  // exit() must not remove the folder that the parent goes on using.
  static inline TempDir* dir_ = nullptr;
};

}  // namespace zqtest
