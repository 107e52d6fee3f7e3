// The text and record layer: numbered units, layout-string output, list-directed
// and namelist input, fixed-length binary record files, pause and stop.
//
// Three layers, kept apart:
//   layout.*   parses a layout string once into ops and caches it by its text;
//              write.cpp walks the ops, handing each value to
//   edit.*     which turns one value into one field (I, F, A), asterisks on overflow;
//   units.*    knows where characters and records go: the console, text files,
//              direct-access record files, text variables.
// listin.* and namelist.* read free-form text through one tokenizer.
//
// Failure rule, in one place: every operation that can fail takes an optional
// IoStatus*. Given one, the operation fills it and returns false; without one,
// a failure ends the run with one line on standard error naming the operation,
// the unit and the file, and a non-zero exit status.
//
// Standard output carries the run's own console lines only; every line of the
// program's own diagnostics goes to standard error, once, starting with the
// program's name ("zq-rc: ", "zq-path: ": see SetProgramName).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zq::io {

// ---------------------------------------------------------------- items
// One value handed to a formatted or list-directed write. The sequence kinds
// stand for many items in a row (one per character, one per array element), so
// that "79a1 with the characters of a name" needs no temporary list.
struct Item {
  // Int is not kind 0 on purpose: the output walk tests for it at every
  // integer field, and were it 0 the compiler would keep the tested kind in a
  // register to stand for the "false" stored after the test.
  enum class Kind : std::uint8_t { Real, Int, Text, Chars, Int32s, Int8s };
  Kind kind;
  std::int64_t i = 0;
  double d = 0.0;
  const char* p = nullptr;  // Text / Chars: the characters
  const void* q = nullptr;  // Int32s / Int8s: the elements
  std::size_t n = 0;        // characters or elements

  Item(int v) : kind(Kind::Int), i(v) {}
  Item(long v) : kind(Kind::Int), i(v) {}
  Item(long long v) : kind(Kind::Int), i(v) {}
  Item(unsigned v) : kind(Kind::Int), i(v) {}
  Item(signed char v) : kind(Kind::Int), i(v) {}  // 8-bit integers are numbers
  Item(short v) : kind(Kind::Int), i(v) {}
  Item(double v) : kind(Kind::Real), d(v) {}
  Item(char c) = delete;  // say Text(&c, 1): a char is too easily a number
  Item(std::string_view s) : kind(Kind::Text), p(s.data()), n(s.size()) {}
  Item(const char* s) : Item(std::string_view(s)) {}
  Item(const std::string& s) : Item(std::string_view(s)) {}

  static Item Text(const char* s, std::size_t len) { Item it(std::string_view(s, len)); return it; }
  // One single-character text item per character of s.
  static Item Chars(std::string_view s) { Item it(s); it.kind = Kind::Chars; return it; }
  // One integer item per element.
  static Item Ints(const std::int32_t* v, std::size_t count) { Item it(0); it.kind = Kind::Int32s; it.q = v; it.n = count; return it; }
  static Item Ints(const std::int8_t* v, std::size_t count) { Item it(0); it.kind = Kind::Int8s; it.q = v; it.n = count; return it; }
};

// ---------------------------------------------------------------- status
struct IoStatus {
  bool failed = false;
  bool eof = false;        // the failure was the end of the file or of the input
  bool overlong = false;   // the failure was a line running on past the line limit
  std::string message;     // what went wrong, for a caller that wants to show it
  // Text input: where the fault is (or, after a read that worked, where its
  // last value began), from 1; 0 when not known. `reason` is the message
  // without the place, for a caller that names the place itself.
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string reason;
};

// ---------------------------------------------------------------- layouts
class Layout;  // a parsed layout string (layout.h)

// The parsed form of a layout string, parsed at its first use and cached by
// its text for the rest of the run. A malformed layout ends the run with the
// layout quoted and the column of the fault.
const Layout& GetLayout(std::string_view text);

// ---------------------------------------------------------------- units
inline constexpr int kConsoleIn = 5;
inline constexpr int kConsoleOut = 6;

// Routines that can trace their work take a unit: one above the console's
// input receives the trace lines; 0 (or any unit up to 5) keeps them silent.
constexpr bool Traces(int unit) { return unit > kConsoleIn; }

enum class Status { Old, Replace, Unknown };   // must exist / replace / either
enum class Access { Sequential, Direct };
enum class Action { Read, Write, ReadWrite };

struct OpenSpec {
  Status status = Status::Old;
  Access access = Access::Sequential;
  Action action = Action::Read;
  std::int64_t recl = 0;   // direct access: record length in bytes (>= 1)
  bool append = false;     // sequential: position at the end, create when missing
};

// Opens `unit` on the file `name` (trailing blanks are not part of a name).
// Opening a unit that is already open closes it first.
bool Open(int unit, std::string_view name, const OpenSpec& how, IoStatus* st = nullptr);
// Closes the unit; the file stays on disk. Closing a unit that is not open does nothing.
void Close(int unit);
bool IsOpen(int unit);
// The name the unit was opened on ("" for the console or a closed unit).
std::string UnitName(int unit);
bool Exists(std::string_view name);
// The folder that relative file names are taken in, by Open, Exists and the
// checksum readers, for a run that reads the files of a folder other than
// its working folder; "" (as at the start): the working folder. A name that
// begins with '/' is taken as it is. The names said in messages stay those
// given. Set it only while no other thread opens files.
void SetFileFolder(std::string_view folder);
const std::string& FileFolder();
// `name` as the system is given it: in the file folder, when it is relative.
std::string InFileFolder(std::string_view name);

// The report keeps a channel of its own whatever its number: once the report is
// registered on a number, a job that opens its own file on that same number gets
// another number from JobUnit. Jobs open and address their files through
// JobUnit(11), JobUnit(16), ...; the result is the number itself unless the
// report holds it.
void SetReportUnit(int unit);  // 0: no report file
int JobUnit(int unit);

// Writes every open text unit's pending characters to the operating system.
void FlushAll();

// ---------------------------------------------------------------- formatted output
// A formatted write of `items` against the layout on `unit` (6: the console).
// Starts a new line unless the previous write on the unit ended with '\'.
// A unit 0..5 that is not open receives nothing.
void Write(int unit, std::string_view layout, std::initializer_list<Item> items = {});
void Write(int unit, std::string_view layout, std::span<const Item> items);
void Write(int unit, const Layout& layout, std::span<const Item> items);
void Write(int unit, const Layout& layout, std::initializer_list<Item> items = {});

// Writes into a fixed-length text variable: dest[0..len) receives the first
// output line, padded with blanks or cut at len.
void WriteText(char* dest, std::size_t len, std::string_view layout, std::initializer_list<Item> items);

// The lines a write would produce, joined with '\n' (no final line end, and a
// trailing "\\" marker is not added): for tests and for building labels.
std::string Format(std::string_view layout, std::span<const Item> items);
std::string Format(std::string_view layout, std::initializer_list<Item> items = {});

// List-directed output: one line, a blank first, values separated by blanks,
// texts with all their characters. No items: an empty line (or the end of an
// open line).
void WriteList(int unit, std::initializer_list<Item> items = {});
void WriteList(int unit, std::span<const Item> items);

// Whole lines made elsewhere (each ending in '\n'), laid on a text unit as
// they stand: for large outputs that are formatted in parallel pieces.
void WriteLines(int unit, std::string_view lines);

// Hands a text file unit's characters so far to the system and asks it to
// start writing them to the disk without waiting, so that a flush at the end
// finds little left to do. A unit that is not a file is left as it is.
void StartWriteBack(int unit);

// ---------------------------------------------------------------- formatted input
// A read with a layout made of slashes only ("(/)", "(////)"): passes over
// (number of slashes + 1) lines.
bool SkipLines(int unit, std::string_view layout, IoStatus* st = nullptr);

// One line of text from a sequential unit (5: the console), without its line end
// (a carriage return before the line feed is dropped). A line longer than 1 MiB
// keeps its first MiB. A line that runs on past 64 MiB is a read failure
// (st->overlong) that leaves the rest of that line to the next read.
bool ReadLine(int unit, std::string& line, IoStatus* st = nullptr);

// Where a sequential unit's reading stands: the number of lines read so far
// and the text of the last one.
struct LinePlace {
  std::int64_t number = 0;
  std::string text;
};
LinePlace LastLineRead(int unit);

// ---------------------------------------------------------------- list-directed input
// One receiving item of a list-directed read.
struct ListTarget {
  enum class Kind : std::uint8_t { Int8, Int16, Int32, Int64, Real, Text };
  Kind kind;
  void* p;
  std::size_t len = 0;  // Text: the field's length (blank padded, cut)

  static ListTarget I8(std::int8_t& v) { return {Kind::Int8, &v, 0}; }
  static ListTarget I16(std::int16_t& v) { return {Kind::Int16, &v, 0}; }
  static ListTarget I32(std::int32_t& v) { return {Kind::Int32, &v, 0}; }
  static ListTarget I64(std::int64_t& v) { return {Kind::Int64, &v, 0}; }
  static ListTarget R64(double& v) { return {Kind::Real, &v, 0}; }
  static ListTarget Txt(char* s, std::size_t n) { return {Kind::Text, s, n}; }
};

// One list-directed read: starts at the next line, takes as many values as the
// targets need (reading further lines), passes over the rest of its last line.
// Quotes, r* repeats, null values (",,"), and '/' (ends the read, the remaining
// targets unchanged) as in traditional list-directed input.
bool ReadList(int unit, std::span<const ListTarget> targets, IoStatus* st = nullptr);
// Convenience: `count` 32-bit integers into out[0..count).
bool ReadInts(int unit, std::int32_t* out, std::size_t count, IoStatus* st = nullptr);

// ---------------------------------------------------------------- namelist input
// One entry of a namelist group: a name ("UtIn", "Ein%V") and its storage.
struct NmlItem {
  enum class Kind : std::uint8_t { Int8, Int16, Int32, Int64, Text };
  std::string_view name;   // matched without regard to case
  Kind kind;
  void* base;              // the first element
  int lo = 1, hi = 1;      // subscript bounds; a scalar has lo == hi and scalar == true
  bool scalar = true;
  std::size_t text_len = 0;  // Text: the length of one element
};

// Reads the namelist group `group` (e.g. "NnNml") from `unit`: text before the
// group start is passed over; '&' or '$' starts it, '/' ends it. Assignments
// made before a fault keep their new values.
bool ReadNamelist(int unit, std::string_view group, std::span<const NmlItem> items,
                  IoStatus* st = nullptr);

// ---------------------------------------------------------------- binary record files
// Record n (from 1) of a direct-access unit occupies bytes (n-1)*recl .. n*recl-1.
// A record write lays down `bytes` from the start of the record (at most recl
// bytes); writing past the end extends the file. Reading a record the file does
// not hold is a read failure. Record units keep a block cache, so per-record
// calls are cheap; everything reaches the file by Close.
bool WriteRecord(int unit, std::int64_t recno, std::span<const std::uint8_t> bytes,
                 IoStatus* st = nullptr);
bool ReadRecord(int unit, std::int64_t recno, std::span<std::uint8_t> bytes,
                IoStatus* st = nullptr);
// Consecutive whole records from `first` on: bytes.size() must be a multiple of recl.
bool WriteRecords(int unit, std::int64_t first, std::span<const std::uint8_t> bytes,
                  IoStatus* st = nullptr);
bool ReadRecords(int unit, std::int64_t first, std::span<std::uint8_t> bytes,
                 IoStatus* st = nullptr);

// ---------------------------------------------------------------- the program's name
// Every diagnostic line begins with the name of the program that says it and
// ": ". Set once, at the top of main, before any thread starts or any signal
// can arrive; "zq-rc" unless set. A name longer than 31 characters is cut.
void SetProgramName(std::string_view name);
// The name and ": " ("zq-rc: "), from a fixed buffer: safe in a signal handler.
const char* DiagnosticPrefix();

// ---------------------------------------------------------------- pause and stop
// Shows the text on the console as one line and waits for one line of console
// input. At the end of the input the run simply goes on.
void Pause(std::string_view text);

// Shows the text on the console as one line and ends the run at once with a
// non-zero exit status (open files are flushed and closed). The text is said
// on standard error too, as a diagnostic line, where a script looks for why a
// run ended.
[[noreturn]] void Stop(std::string_view text, int exit_code = 1);

// The routine that ends the run on a stop or a failure, replaceable: a harness
// that feeds the readers text by the million installs one that does not
// return (it throws or jumps back to the harness), and the run's end is then
// its business. It receives the exit status and the line that would be shown.
// nullptr (the default) ends the process as described above.
using StopRoutine = void (*)(int exit_code, std::string_view line);
void SetStopRoutine(StopRoutine routine);

// Ends the run on a data file that cannot be used (exit status 1): one line
// "<program>: <file>, <where>: <what>" on standard error, then, when `at` names a line, its number and its
// text as read ("; line 12: ..."), cut after 80 characters.
[[noreturn]] void DataFault(std::string_view file, std::string_view where, std::string_view what,
                            const LinePlace* at = nullptr);

// Ends the run on an input or output failure without a failure branch: one
// line on standard error naming the operation, the unit and its file, then
// exit status 2.
[[noreturn]] void Fail(std::string_view operation, int unit, std::string_view detail = {});

// Ends the run on a fault the program finds itself (a data file it cannot use,
// a configuration no job can run): the program's prefix and `what` on standard error,
// then `exit_code`. Open files are flushed and closed as by Stop.
[[noreturn]] void Abort(std::string_view what, int exit_code = 1);

// ---------------------------------------------------------------- memory
// A size for a reader: "4.0 GB", "720.9 KB", "88 bytes" (decimal units).
std::string MemorySize(std::uint64_t bytes);

// "<who> cannot obtain <size> of memory[ <purpose>]: <reason>", the words of
// every line that says what memory could not be had.
std::string MemoryLine(std::string_view who, std::uint64_t bytes, std::string_view purpose = {}, int err = ENOMEM);

// Ends the run on memory that cannot be had: `consoleStop`, when given, is
// shown on the console as a stop shows it; then "zq-rc: " and the MemoryLine
// on standard error, the unfinished result files removed, the name root's
// lock released and exit status 2. The process ends at once (no exit
// routines run), so that it is safe while the search's threads still run.
[[noreturn]] void NoMemory(std::string_view who, std::uint64_t bytes, std::string_view purpose = {},
                           std::string_view consoleStop = {}, int err = ENOMEM);

// The same for an allocation that fails where no routine expects it (a
// std::bad_alloc that reaches main): one generic line, exit status 2.
[[noreturn]] void OutOfMemory(std::string_view detail);

// The last resort, for a failure no routine catches on any thread (an
// exception that would end the process by std::terminate): one line on
// standard error, the unfinished result files removed, the lock released,
// exit status 2, never a signal.
void InstallLastResort();

// Said after a data file that cannot be opened: where the data files come from.
inline constexpr char kDataFileHint[] =
    " (the run's folder needs the four Data-*.txt files of the project's data/ folder)";

// One line on standard error, the program's prefix ("zq-rc: ") and `text`; the
// run goes on.
void ErrorLine(std::string_view text);

// Little-endian packing helpers for record items: bytes are moved, never cast.
inline void PutLE(std::uint8_t* dst, std::uint64_t v, int width) {
  for (int k = 0; k < width; ++k) dst[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
inline std::uint64_t GetLE(const std::uint8_t* src, int width) {
  std::uint64_t v = 0;
  for (int k = 0; k < width; ++k) v |= static_cast<std::uint64_t>(src[k]) << (8 * k);
  return v;
}
inline std::int64_t GetLESigned(const std::uint8_t* src, int width) {
  std::uint64_t v = GetLE(src, width);
  if (width < 8 && (v >> (8 * width - 1)) & 1u) v |= ~std::uint64_t{0} << (8 * width);
  return static_cast<std::int64_t>(v);
}

// Text fields: the used part is up to the last character that is not a blank
// (a zero byte counts as blank: a field that was never set holds no characters).
std::size_t TrimmedLength(const char* s, std::size_t len);
inline std::string_view Trimmed(const char* s, std::size_t len) { return {s, TrimmedLength(s, len)}; }
// Copies src into the fixed-length field dst[0..len): blank padded, cut.
void SetText(char* dst, std::size_t len, std::string_view src);

}  // namespace zq::io
