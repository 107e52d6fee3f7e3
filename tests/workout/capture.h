// Catching what a routine prints: on the console (unit 6) or on a text unit
// opened on a scratch file, and the console line of a routine that ends the run.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "io/io.h"
#include "testutil.h"

namespace zqtest {

// Runs body with the console going to a string.
template <typename Body>
std::string ConsoleOf(Body body) {
  zq::io::FlushAll();
  testing::internal::CaptureStdout();
  body();
  zq::io::FlushAll();
  return testing::internal::GetCapturedStdout();
}

// Runs body with `unit` open on a scratch text file and returns the file.
template <typename Body>
std::string UnitOf(int unit, Body body) {
  TempDir dir;
  const std::string name = dir.file("unit.txt");
  zq::io::Open(unit, name, {zq::io::Status::Replace, zq::io::Access::Sequential, zq::io::Action::Write});
  body();
  zq::io::Close(unit);
  return ReadFile(name);
}

// For death tests: the console goes to stderr, where the death test looks for
// the message, and the console input is empty, so a pause goes straight on.
inline void ConsoleToStderr() {
  dup2(2, 1);
  const int none = open("/dev/null", O_RDONLY);
  if (none >= 0) dup2(none, 0);
}

}  // namespace zqtest
