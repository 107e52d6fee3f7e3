// The unit table: opening and closing files, text output buffers, line input.
#include "io/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "io/layout.h"
#include "io/record_file.h"

namespace zq::io {

Unit::Unit() = default;
Unit::~Unit() = default;

namespace {

struct Registry {
  std::unordered_map<int, std::unique_ptr<Unit>> units;
  Unit* last = nullptr;   // the unit found last: most writes go to the same unit
  int report = 0;         // the report's unit number, 0: none
};

void FlushAtExit();

Registry& Reg() {
  // Never destroyed: the exit flush runs after static destructors may have.
  static Registry* reg = [] {
    auto* r = new Registry;
    auto out = std::make_unique<Unit>();
    out->number = kConsoleOut;
    out->fd = 1;
    out->console = true;
    out->action = Action::Write;
    auto in = std::make_unique<Unit>();
    in->number = kConsoleIn;
    in->fd = 0;
    in->console = true;
    in->action = Action::Read;
    r->units.emplace(kConsoleOut, std::move(out));
    r->units.emplace(kConsoleIn, std::move(in));
    std::atexit(FlushAtExit);
    return r;
  }();
  return *reg;
}

// A file name is a text field: trailing blanks and zero bytes are not part of it.
std::string_view TrimName(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  return name.substr(0, n);
}

}  // namespace

bool WriteAllAt(int fd, const void* bytes, std::size_t n, std::int64_t offset, std::string& err) {
  const char* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t k = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (k < 0) {
      if (errno == EINTR) continue;
      err = SystemError(errno);
      return false;
    }
    if (k == 0) {
      err = "the file took no bytes";
      return false;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
    if (offset >= 0) offset += k;
  }
  return true;
}

namespace {

bool WriteAll(int fd, const char* p, std::size_t n, std::string& err) { return WriteAllAt(fd, p, n, -1, err); }

bool FlushRecords(Unit& u, IoStatus* st) {
  std::string err;
  if (!u.records->Flush(err)) return Refuse(st, "write", u.number, u.name, err);
  return true;
}

bool gExiting = false;  // set once the exit flush has begun

void FlushAtExit() {
  gExiting = true;
  FlushEverything(!EndingNow());
}

}  // namespace

bool ExitingNow() { return gExiting; }

Unit* FindUnit(int number) {
  Registry& r = Reg();
  if (r.last != nullptr && r.last->number == number) return r.last;
  auto it = r.units.find(number);
  if (it == r.units.end()) return nullptr;
  r.last = it->second.get();
  return r.last;
}

Unit* TextOutUnit(int number) {
  Unit* u = FindUnit(number);
  if (u == nullptr) {
    if (number >= 0 && number <= 5) return nullptr;
    Fail("write", number, "the unit is not open");
  }
  if (u->console && u->number == kConsoleIn) return nullptr;
  if (u->access == Access::Direct) Fail("write", number, "a record file takes no text");
  if (!u->CanWrite()) {
    if (number <= 5) return nullptr;
    Fail("write", number, "the file is open for reading only");
  }
  if (u->in_pos < u->in_len) {
    // Writing after reading part of a file: the write goes where the reading
    // stopped, not past what was read ahead.
    ::lseek(u->fd, -static_cast<off_t>(u->in_len - u->in_pos), SEEK_CUR);
    u->in_pos = u->in_len = 0;
  }
  return u;
}

void AfterWrite(Unit& u) {
  if (u.console) {
    std::string err;
    // A console that cannot be written to has nowhere to report it.
    WriteAll(u.fd, u.out.data(), u.out.size(), err);
    u.out.Clear();
  } else if (u.out.size() >= kTextBuffer) {
    FlushText(u, nullptr);
  }
}

bool FlushText(Unit& u, IoStatus* st) {
  if (u.out.empty()) return true;
  std::string err;
  const bool ok = WriteAll(u.fd, u.out.data(), u.out.size(), err);
  u.out.Clear();
  if (!ok) return Refuse(st, "write", u.number, u.name, err);
  return true;
}

void FlushEverything(bool report_errors) {
  Registry& r = Reg();
  const pid_t me = ::getpid();
  IoStatus ignored;
  for (auto& [number, u] : r.units) {
    if (u->console || u->owner != me) continue;
    IoStatus* st = report_errors ? nullptr : &ignored;
    if (u->records) {
      FlushRecords(*u, st);
    } else {
      FlushText(*u, st);
    }
  }
}

void EndConsoleLine() {
  Unit* u = FindUnit(kConsoleOut);
  if (u != nullptr && u->open_line) {
    u->open_line = false;
    ConsoleRaw("\n");
  }
}

void ConsoleRaw(std::string_view text) {
  std::string err;
  WriteAll(1, text.data(), text.size(), err);
}

void ErrorRaw(std::string_view text) {
  std::string err;
  WriteAll(2, text.data(), text.size(), err);  // nowhere left to report it if this fails
}

// ---------------------------------------------------------------- open and close

bool Open(int unit, std::string_view name_in, const OpenSpec& how, IoStatus* st) {
  const std::string name(TrimName(name_in));
  if (unit == kConsoleIn || unit == kConsoleOut) {
    return Refuse(st, "open", unit, name, "units 5 and 6 are the console");
  }
  Close(unit);
  if (name.empty()) return Refuse(st, "open", unit, name, "no file name");
  if (name.find('\0') != std::string::npos) return Refuse(st, "open", unit, name, "the name holds a zero byte");
  const bool direct = how.access == Access::Direct;
  if (direct && how.recl < 1) {
    return Refuse(st, "open", unit, name, "record length " + std::to_string(how.recl) + " (it must be at least 1)");
  }

  // Not waiting at the open: a FIFO opened for reading waits for a writer,
  // and one opened for writing for a reader. What is opened is looked at
  // first (below) and then read or written as usual.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (how.action) {
    case Action::Read: flags |= O_RDONLY; break;
    // A record file is read back block by block even when only written to.
    case Action::Write: flags |= direct ? O_RDWR : O_WRONLY; break;
    case Action::ReadWrite: flags |= O_RDWR; break;
  }
  switch (how.status) {
    case Status::Old: break;
    case Status::Replace: flags |= O_CREAT | O_TRUNC; break;
    case Status::Unknown: flags |= O_CREAT; break;
  }
  const bool append = how.append && !direct;
  if (append) {
    flags |= O_APPEND;
    if (how.status != Status::Old) flags |= O_CREAT;
  }

  const std::string path = InFileFolder(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  bool readable = how.action != Action::Write || direct;
  if (fd < 0 && direct && how.action == Action::Write && errno == EACCES) {
    flags = (flags & ~O_RDWR) | O_WRONLY;  // a file we may write but not read
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    readable = false;
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && how.status == Status::Old) return Refuse(st, "open", unit, name, "the file does not exist");
    return Refuse(st, "open", unit, name, SystemError(err));
  }
  struct stat sb {};
  if (::fstat(fd, &sb) != 0 || S_ISDIR(sb.st_mode)) {
    ::close(fd);
    return Refuse(st, "open", unit, name, "it is a directory");
  }
  const bool regular = S_ISREG(sb.st_mode);
  if (!regular && how.action == Action::Read) {
    // A device or a pipe where a file is read may never end.
    ::close(fd);
    return Refuse(st, "open", unit, name, "it is not a regular file");
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

  auto u = std::make_unique<Unit>();
  u->number = unit;
  u->name = name;
  u->fd = fd;
  u->access = how.access;
  u->action = how.action;
  u->owner = ::getpid();
  if (direct) {
    u->records = std::make_unique<RecordFile>(fd, how.recl, regular ? static_cast<std::int64_t>(sb.st_size) : 0,
                                              regular, readable);
  } else if (how.action != Action::Read) {
    u->out.Reserve(kTextBuffer + 4096);
  }
  Registry& r = Reg();
  r.units[unit] = std::move(u);
  r.last = nullptr;
  return true;
}

void Close(int unit) {
  Registry& r = Reg();
  auto it = r.units.find(unit);
  if (it == r.units.end() || it->second->console) return;
  Unit& u = *it->second;
  if (u.records) {
    FlushRecords(u, nullptr);
  } else {
    FlushText(u, nullptr);
  }
  if (::close(u.fd) != 0 && errno != EINTR) Fail("close", unit, SystemError(errno));
  r.units.erase(it);
  r.last = nullptr;
}

bool IsOpen(int unit) { return FindUnit(unit) != nullptr; }

std::string UnitName(int unit) {
  const Unit* u = FindUnit(unit);
  return u == nullptr ? std::string() : u->name;
}

bool Exists(std::string_view name_in) {
  const std::string name(TrimName(name_in));
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  struct stat sb {};
  return ::stat(InFileFolder(name).c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode);
}

namespace {
std::string gFileFolder;
}  // namespace

void SetFileFolder(std::string_view folder) { gFileFolder.assign(folder); }

const std::string& FileFolder() { return gFileFolder; }

std::string InFileFolder(std::string_view name) {
  if (gFileFolder.empty() || name.empty() || name.front() == '/') return std::string(name);
  std::string path = gFileFolder;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

void SetReportUnit(int unit) { Reg().report = unit; }

int JobUnit(int unit) {
  // The report file keeps its number; a job's own file on that number moves
  // to a number no job uses.
  const int report = Reg().report;
  return (report > kConsoleOut && unit == report) ? 1000 + unit : unit;
}

void FlushAll() { FlushEverything(true); }

// ---------------------------------------------------------------- line input

bool ReadLine(int unit, std::string& line, IoStatus* st) {
  line.clear();
  Unit* u = FindUnit(unit);
  if (u == nullptr) return Refuse(st, "read", unit, "", "the unit is not open");
  if (u->access == Access::Direct) return Refuse(st, "read", unit, u->name, "a record file holds no lines");
  if (!u->CanRead()) return Refuse(st, "read", unit, u->name, "the file is open for writing only");
  if (!u->out.empty() && !FlushText(*u, st)) return false;
  if (!u->in) u->in.reset(new char[kTextBuffer]);

  bool any = false;      // a line was started (a last line may lack its line end)
  bool cut = false;      // the line was longer than kMaxLine
  std::size_t length = 0;
  for (;;) {
    if (u->in_pos == u->in_len) {
      if (u->in_eof) break;
      ssize_t k;
      do {
        k = ::read(u->fd, u->in.get(), kTextBuffer);
      } while (k < 0 && errno == EINTR);
      if (k < 0) return Refuse(st, "read", unit, u->name, SystemError(errno));
      if (k == 0) {
        u->in_eof = true;  // stays at the end: a later read does not wait again
        break;
      }
      u->in_pos = 0;
      u->in_len = static_cast<std::size_t>(k);
    }
    const char* from = u->in.get() + u->in_pos;
    const std::size_t avail = u->in_len - u->in_pos;
    const void* nl = std::memchr(from, '\n', avail);
    const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - from) : avail;
    any = true;
    length += take;
    if (length > kLineLimit) {
      u->in_pos += take;
      Refuse(st, "read", unit, u->name,
             "line " + std::to_string(u->lines_read + 1) + " runs on past " + std::to_string(kLineLimit) +
                 " characters");
      if (st != nullptr) st->overlong = true;  // without st, Refuse has ended the run
      return false;
    }
    const std::size_t room = kMaxLine - line.size();
    if (take > room) cut = true;
    line.append(from, take < room ? take : room);
    u->in_pos += take;
    if (nl != nullptr) {
      ++u->in_pos;  // the line feed
      break;
    }
  }
  if (!any) return Refuse(st, "read", unit, u->name, "end of file", true);
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  ++u->lines_read;
  if (!u->console) u->last_line = line;
  return true;
}

LinePlace LastLineRead(int unit) {
  const Unit* u = FindUnit(unit);
  if (u == nullptr) return {};
  return {u->lines_read, u->last_line};
}

bool SkipLines(int unit, std::string_view layout, IoStatus* st) {
  const Layout& l = GetLayout(layout);
  // Only slashes (in groups, with counts) are read: each passes one more line.
  std::int64_t lines = 1;
  std::int64_t mult[kMaxDepth + 2] = {1};
  int depth = 0;
  for (const Op& o : l.ops) {
    switch (o.code) {
      case OpCode::NewLine: lines += o.repeat * mult[depth]; break;
      case OpCode::Open: mult[depth + 1] = mult[depth] * o.repeat; ++depth; break;
      case OpCode::Close: --depth; break;
      case OpCode::End: break;
      default:
        return Refuse(st, "read", unit, UnitName(unit),
                      "the layout \"" + std::string(layout) + "\" reads values; only slashes are read");
    }
  }
  std::string scratch;
  for (std::int64_t k = 0; k < lines; ++k) {
    if (!ReadLine(unit, scratch, st)) return false;
  }
  return true;
}

}  // namespace zq::io
