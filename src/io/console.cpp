// Pause, stop and the failure lines: the ways a run talks to its user when
// something needs attention or ends it.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace zq::io
