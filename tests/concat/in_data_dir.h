// A test suite that runs in a fresh folder holding the four data files, as the
// program runs in its working folder: the tables are read from there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "testutil.h"

namespace zqtest {

class InDataDir : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::filesystem::current_path();
    dir_ = std::make_unique<TempDir>();
    CopyDataFiles(dir_->path());
    std::filesystem::current_path(dir_->path());
  }
  static void TearDownTestSuite() {
    std::filesystem::current_path(home_);
    dir_.reset();
  }
  static const TempDir& Dir() { return *dir_; }

 private:
  static inline std::filesystem::path home_;
  static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace zqtest
