// Pause, stop and the failure lines: the ways a run talks to its user when
// something needs attention or ends it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <typeinfo>

#include "io/io.h"
#include "io/staging.h"
#include "io/units.h"

namespace zq::io {

namespace {

// How the run ends: `ending` is set once the run is ending (a failure while
// flushing on the way out must not start another ending); `stopRoutine`, when
// set, is called before a stop or a failure line ends the process.
struct RunEnd {
  bool ending = false;
  StopRoutine stopRoutine = nullptr;
};
RunEnd gRunEnd;

// The program's name and ": ", NUL-terminated: a signal handler reads it as
// it stands, so it is a fixed buffer, written only before the run starts.
char gPrefix[34] = "zq-rc: ";

[[noreturn]] void EndProcess(int code) {
  if (ExitingNow()) ::_exit(code);  // already inside the exit flush
  std::exit(code);
}

}  // namespace

bool EndingNow() { return gRunEnd.ending; }

void SetProgramName(std::string_view name) {
  const std::size_t n = std::min(name.size(), sizeof gPrefix - 3);
  std::memcpy(gPrefix, name.data(), n);
  gPrefix[n] = ':';
  gPrefix[n + 1] = ' ';
  gPrefix[n + 2] = '\0';
}

const char* DiagnosticPrefix() { return gPrefix; }

std::string SystemError(int err) { return std::strerror(err); }

std::string FailureLine(std::string_view operation, int unit, std::string_view file, std::string_view detail) {
  std::string line = DiagnosticPrefix();
  line += operation;
  line += " failed on unit ";
  line += std::to_string(unit);
  line += " (";
  if (!file.empty()) {
    line += file;
  } else {
    line += (unit == kConsoleIn || unit == kConsoleOut) ? "console" : "no file";
  }
  line += ')';
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  return line;
}

bool Refuse(IoStatus* st, std::string_view operation, int unit, std::string_view file, std::string_view detail,
            bool eof) {
  if (st == nullptr) FailLine(FailureLine(operation, unit, file, detail));
  st->failed = true;
  st->eof = eof;
  st->message.assign(detail);
  return false;
}

void SetStopRoutine(StopRoutine routine) { gRunEnd.stopRoutine = routine; }

void FailLine(const std::string& line) {
  if (gRunEnd.stopRoutine != nullptr) gRunEnd.stopRoutine(2, line);
  if (!gRunEnd.ending) {
    gRunEnd.ending = true;
    FlushEverything(false);  // keep what can be kept; this failure is the one to report
  }
  // The console's open line is ended so that, on a terminal, the failure line
  // stands on a line of its own.
  EndConsoleLine();
  ErrorRaw(line + "\n");
  DiscardStaged();
  EndProcess(2);
}

void ErrorLine(std::string_view text) {
  std::string line = DiagnosticPrefix();
  line += text;
  line += '\n';
  ErrorRaw(line);
}

void Fail(std::string_view operation, int unit, std::string_view detail) {
  FailLine(FailureLine(operation, unit, UnitName(unit), detail));
}

void DataFault(std::string_view file, std::string_view where, std::string_view what, const LinePlace* at) {
  std::string line(file);
  if (!where.empty()) {
    line += ", ";
    line += where;
  }
  line += ": ";
  line += what;
  if (at != nullptr && at->number > 0) {
    constexpr std::size_t kShown = 80;
    line += "; line " + std::to_string(at->number) + ": \"";
    line += at->text.substr(0, kShown);
    if (at->text.size() > kShown) line += "...";
    line += '"';
  }
  Abort(line);
}

void Pause(std::string_view text) {
  EndConsoleLine();
  std::string line(text);
  line += '\n';
  ConsoleRaw(line);
  // One line of input is taken and dropped (a line past the line limit is
  // still one answer: its rest goes too); at the end of the input (or on a
  // console that cannot be read) the run simply goes on.
  IoStatus st;
  if (!ReadLine(kConsoleIn, line, &st) && st.overlong) {
    IoStatus rest;
    ReadLine(kConsoleIn, line, &rest);
  }
}

// A run that ends on a stop or a fault: the stop routine hears of it first;
// the files are flushed, and a file that cannot be completed is the worse
// news (the run then ends as that failure, exit status 2, instead); `say`
// writes the message on a line of its own; the staged files are dropped.
namespace {
template <typename Say>
[[noreturn]] void EndRun(std::string_view text, int exit_code, Say say) {
  if (gRunEnd.stopRoutine != nullptr) gRunEnd.stopRoutine(exit_code, text);
  if (!gRunEnd.ending) FlushEverything(true);
  gRunEnd.ending = true;
  EndConsoleLine();
  say();
  DiscardStaged();
  EndProcess(exit_code);
}
}  // namespace

void Abort(std::string_view what, int exit_code) {
  EndRun(what, exit_code, [&] { ErrorLine(what); });
}

void Stop(std::string_view text, int exit_code) {
  EndRun(text, exit_code, [&] {
    std::string line(text);
    line += '\n';
    ConsoleRaw(line);
    // The console line stays as it is; a script that reads only the error
    // stream learns from the same words why the run ended.
    ErrorLine(text.empty() ? std::string_view("the run stopped") : text);
  });
}

// ---------------------------------------------------------------- memory

std::string MemorySize(std::uint64_t bytes) {
  static constexpr struct {
    double size;
    const char* unit;
  } kUnits[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
  for (const auto& u : kUnits) {
    if (static_cast<double>(bytes) >= u.size) {
      char text[48];
      std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / u.size, u.unit);
      return text;
    }
  }
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string MemoryLine(std::string_view who, std::uint64_t bytes, std::string_view purpose, int err) {
  std::string line(who);
  line += " cannot obtain ";
  line += MemorySize(bytes);
  line += " of memory";
  if (!purpose.empty()) {
    line += ' ';
    line += purpose;
  }
  line += ": ";
  line += SystemError(err);
  return line;
}

namespace {

// The memory endings: what the stop routine and the console get, then the
// line on the error stream; the files are flushed as far as they can be
// (they are removed the next moment, but the report is kept), and the
// process ends where it stands.
[[noreturn]] void EndShortOfMemory(std::string_view consoleStop, const std::string& line) {
  if (gRunEnd.stopRoutine != nullptr) gRunEnd.stopRoutine(2, line);
  if (!gRunEnd.ending) {
    gRunEnd.ending = true;
    FlushEverything(false);
  }
  EndConsoleLine();
  if (!consoleStop.empty()) {
    std::string text(consoleStop);
    text += '\n';
    ConsoleRaw(text);
  }
  ErrorRaw(std::string(DiagnosticPrefix()) + line + "\n");
  DiscardAndEndNow(2);
}

// Writes the whole of `text` on the error stream without taking memory.
void ErrorBytes(const char* text) {
  std::size_t n = std::strlen(text), done = 0;
  while (done < n) {
    const ssize_t k = ::write(2, text + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    done += static_cast<std::size_t>(k);
  }
}

// An exception that no routine catches, on any thread: its words in a fixed
// line (the memory may be what is missing), then the ending of a stop that
// no other thread can disturb.
[[noreturn]] void OnUncaught() {
  char line[512];
  std::snprintf(line, sizeof line, "%sthe run cannot go on: an unexpected failure", DiagnosticPrefix());
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc& x) {
      // A shortage a routine has already put in words (a subtype of its own)
      // is said in them; the library's own says only that memory was short.
      const bool worded = typeid(x) != typeid(std::bad_alloc) && typeid(x) != typeid(std::bad_array_new_length);
      std::snprintf(line, sizeof line, "%s%s", DiagnosticPrefix(),
                    worded ? x.what() : "the run cannot obtain the memory it needs (std::bad_alloc)");
    } catch (const std::system_error& x) {
      std::snprintf(line, sizeof line, "%sthe run cannot go on: %s", DiagnosticPrefix(), x.what());
    } catch (const std::exception& x) {
      std::snprintf(line, sizeof line, "%sthe run cannot go on: %s", DiagnosticPrefix(), x.what());
    } catch (...) {
    }
  }
  std::strncat(line, "\n", sizeof line - std::strlen(line) - 1);
  ErrorBytes(line);
  DiscardAndEndNow(2);
}

}  // namespace

void NoMemory(std::string_view who, std::uint64_t bytes, std::string_view purpose, std::string_view consoleStop,
              int err) {
  EndShortOfMemory(consoleStop, MemoryLine(who, bytes, purpose, err));
}

void OutOfMemory(std::string_view detail) {
  std::string line = "the run cannot obtain the memory it needs";
  if (!detail.empty()) {
    line += " (";
    line += detail;
    line += ')';
  }
  EndShortOfMemory({}, line);
}

void InstallLastResort() { std::set_terminate(OnUncaught); }

}  // namespace zq::io
