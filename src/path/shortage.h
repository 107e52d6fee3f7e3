// The ways zq-path says a shortage: memory it cannot do without ends the
// run; memory or threads it can do without are said once and the search takes
// a smaller way.
#pragma once

#include <new>
#include <string>
#include <string_view>

namespace zq::path {

// Memory that a table or the search cannot do without: thrown where it is
// found wanting and said by the program (one line, exit status 2). `line`
// names what could not be had and how much (io::MemoryLine).
struct ShortOfMemory : std::bad_alloc {
  explicit ShortOfMemory(std::string text) : line(std::move(text)) {}
  const char* what() const noexcept override { return line.c_str(); }
  std::string line;
};

// One line on the error stream, "zq-path: " and `text`: a smaller way the
// search takes where memory or threads cannot be had, said once a run for
// each `kind`.
void Note(std::string_view kind, const std::string& text);

}  // namespace zq::path
