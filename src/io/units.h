// The unit table: what each unit number is connected to. Internal to src/io.
//
// A unit is the console (5 in, 6 out), a sequential text file, or a
// direct-access record file. Text output collects in the unit's buffer and
// reaches the operating system at Close, FlushAll, when the buffer fills and
// at process exit; the console is written after every write so that progress
// bars show live and prompts come in order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/io.h"
#include "io/textbuf.h"

namespace zq::io {

class RecordFile;  // record_file.h

// A file's pending text is handed to the operating system once it passes this.
inline constexpr std::size_t kTextBuffer = 64 * 1024;
// A line longer than this keeps its first characters; the rest is passed over.
inline constexpr std::size_t kMaxLine = 1024 * 1024;
// A line that runs on past this without a line end is a read failure: input
// without line ends (a device, one endless line) ends the read instead of
// keeping it reading.
inline constexpr std::size_t kLineLimit = 64 * 1024 * 1024;

struct Unit {
  Unit();
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  int number = 0;
  std::string name;          // "" for the console
  int fd = -1;
  bool console = false;
  Access access = Access::Sequential;
  Action action = Action::Read;
  pid_t owner = 0;           // the process that opened it (see FlushAll)

  // Sequential output.
  TextBuf out;
  bool open_line = false;    // the last write ended with '\': the next one continues it

  // Sequential input.
  std::unique_ptr<char[]> in;
  std::size_t in_pos = 0;
  std::size_t in_len = 0;
  bool in_eof = false;
  std::int64_t lines_read = 0;  // lines taken by ReadLine so far
  std::string last_line;        // the last of them, for messages about it

  // Direct access.
  std::unique_ptr<RecordFile> records;

  bool CanRead() const { return action != Action::Write; }
  bool CanWrite() const { return action != Action::Read; }
};

// The unit open on `number` (the console units are always there), or nullptr.
Unit* FindUnit(int number);

// The unit a formatted or list-directed write on `number` goes to; nullptr
// for a silent unit (0..5 not open, or console input). Any other unit that
// cannot take text ends the run.
Unit* TextOutUnit(int number);

// Called after every write into u.out: the console is written at once, a file
// once its buffer passes kTextBuffer.
void AfterWrite(Unit& u);

// Hands the unit's pending text to the operating system. On a failure: fills
// st and returns false, or (st == nullptr) ends the run naming the file.
bool FlushText(Unit& u, IoStatus* st);

// Ends the console's open line, if a write left one, so that a message that
// follows stands on its own line.
void EndConsoleLine();

// Writes text straight to standard output (the console's buffer is empty by
// then: the console is flushed after every write).
void ConsoleRaw(std::string_view text);
// Writes text straight to standard error, where the failure lines go.
void ErrorRaw(std::string_view text);

// One failure, by the rule of io.h: with st, fill it (the message is the
// detail) and return false; without, end the run with the unit's failure line.
bool Refuse(IoStatus* st, std::string_view operation, int unit, std::string_view file,
            std::string_view detail, bool eof = false);

// The error-stream line of a failure on a unit: "<program>: <operation> failed on unit
// <n> (<file>): <detail>".
std::string FailureLine(std::string_view operation, int unit, std::string_view file,
                        std::string_view detail);

// Whether the run is already ending on a failure or a stop (the exit flush
// then reports nothing more: the failure that ends the run has been said).
bool EndingNow();

// Whether the exit flush is running (the run cannot call exit again then).
bool ExitingNow();

// Ends the run with exit status 2 after printing `line` on standard error.
[[noreturn]] void FailLine(const std::string& line);

// Writes all n bytes to fd: at the file's position when offset is negative,
// else from byte `offset` on. A failure fills err with the system's words.
bool WriteAllAt(int fd, const void* bytes, std::size_t n, std::int64_t offset, std::string& err);

// The operating system's words for an errno value.
std::string SystemError(int err);

// Flushes every text and record unit this process opened. `report_errors`:
// a failure ends the run (Fail); otherwise failures are passed over (the run
// is ending on another failure already).
void FlushEverything(bool report_errors);

}  // namespace zq::io
