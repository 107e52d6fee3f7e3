// What every fuzz target shares: a working folder holding the four data
// files, the console sent to /dev/null, and a stop routine that throws back
// to the target instead of ending the process, so that one input that stops
// the run is one input done.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "io/io.h"

namespace zqfuzz {

// What the stop routine throws: the run would have ended here.
struct Stopped {
  int exit_code;
};

[[noreturn]] inline void ThrowStop(int exit_code, std::string_view) { throw Stopped{exit_code}; }

inline void WriteBytes(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Once per process: a fresh folder with the shipped data files as the
// working folder, console output gone, console input empty.
inline void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  namespace fs = std::filesystem;
  static std::string tmpl = (fs::temp_directory_path() / "zqfuzz-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(tmpl, ec);
  });
  for (const char* name : {"Data-Emulator.txt", "Data-Indexer.txt", "Data-nLAV.txt", "Data-AttConcat.txt"})
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / name, fs::path(tmpl) / name);
  fs::current_path(tmpl);
  const int none = open("/dev/null", O_RDWR);
  dup2(none, 0);
  dup2(none, 1);
  zq::io::SetStopRoutine(ThrowStop);
}

// Runs body; a stop of the run counts as the end of this input.
template <typename Body>
void Run(Body body) {
  try {
    body();
  } catch (const Stopped&) {
  }
  zq::io::Close(zq::io::JobUnit(11));
}

}  // namespace zqfuzz
