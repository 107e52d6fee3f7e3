// XXH3 checksums of byte spans and files, and the sums file's text.
#include "io/checksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/units.h"

// The library is used from its header alone: no run-time dependency.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zq::io {

namespace {

// A sums file lists a handful of files; anything much longer is not one.
constexpr std::int64_t kMaxSumsBytes = 64 * 1024;
// SumsText writes with these pieces and ParseSums measures lines by their lengths, so the written
// and the read form change together.
constexpr std::string_view kHashOpen = "XXH3 (";
constexpr std::string_view kHashClose = ") = ";
constexpr std::size_t kHexDigits = 16;

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Opens `path` for reading without waiting on it (a FIFO opened for reading
// waits for a writer) and makes sure it is a regular file. -1 with `err` set.
int OpenRegular(const std::string& path, struct stat& info, std::string& err) {
  int fd;
  do {
    fd = ::open(InFileFolder(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    err = SystemError(errno);
    return -1;
  }
  // The kind is asked of the open descriptor, not of the path, so the answer holds for the very
  // file that will be read.
  if (::fstat(fd, &info) != 0) {
    // The reason is put in words before the close, which may change errno.
    err = SystemError(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    err = "it is " + std::string(KindOf(info.st_mode)) + ", not a regular file";
    ::close(fd);
    return -1;
  }
  // From here the caller owns the descriptor and has to close it.
  return fd;
}

// Reads up to n bytes at the file's position; the count, short only at the
// end of the file, or -1.
ssize_t ReadSome(int fd, std::uint8_t* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // One read may return fewer bytes than asked before the end, so the loop goes on until the
    // buffer is full or a read gives 0.
    const ssize_t k = ::read(fd, p + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return static_cast<ssize_t>(got);
}

bool IsDigits(std::string_view s) {
  // Eighteen digits stay below 2^63 (about 9.2 * 10^18), so the std::stoll in ParseSums cannot
  // overflow on a text accepted here.
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Takes exactly 16 digits, which fill the 64 bits, in either letter case. On a bad digit v is left
// partly built, so it counts only when the result is true.
bool ParseHex(std::string_view s, std::uint64_t& v) {
  if (s.size() != kHexDigits) return false;
  v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

// Gives a size line and a checksum line of the same name one shared entry, whichever comes first.
// The reference holds only until the next entry is added, since the vector may move.
FileSum& EntryFor(SumsList& list, std::string_view name) {
  for (FileSum& f : list.files)
    if (f.name == name) return f;
  list.files.push_back(FileSum{std::string(name)});
  return list.files.back();
}

}  // namespace

std::uint64_t Xxh3(std::span<const std::uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

struct Xxh3Stream::State {
  XXH3_state_t xxh;
};

Xxh3Stream::Xxh3Stream() : state_(std::make_unique<State>()) {
  // A state that the library did not allocate itself has to be initialised before its first reset.
  XXH3_INITSTATE(&state_->xxh);
  XXH3_64bits_reset(&state_->xxh);
}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
Xxh3Stream::~Xxh3Stream() = default;

void Xxh3Stream::Add(std::span<const std::uint8_t> bytes) {
  XXH3_64bits_update(&state_->xxh, bytes.data(), bytes.size());
  bytes_ += static_cast<std::int64_t>(bytes.size());
}

// Taking the digest leaves the state as it is, so more pieces may be added afterwards.
std::uint64_t Xxh3Stream::Sum() const { return XXH3_64bits_digest(&state_->xxh); }

std::string Xxh3Text(std::uint64_t sum) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s(kHexDigits, '0');
  // Digit k, counted from the lowest four bits, goes to place 15 - k: a sum of 0x1f ends in "1f"
  // with fourteen zeros before it.
  for (std::size_t k = 0; k < kHexDigits; ++k) s[kHexDigits - 1 - k] = kHex[(sum >> (4 * k)) & 0xF];
  return s;
}

bool SumFile(const std::string& path, bool hash, FileSum& out, std::string& err) {
  out = FileSum{std::string(BaseName(path))};
  struct stat info {};
  const int fd = OpenRegular(path, info, err);
  if (fd < 0) return false;
  out.size = static_cast<std::int64_t>(info.st_size);
  if (!hash) {
    ::close(fd);
    return true;
  }
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset(&state);
  // Large blocks keep the system calls few; on the stack, so that hashing
  // needs no memory a limited run might not get.
  constexpr std::size_t kChunk = 128 * 1024;
  alignas(64) std::uint8_t chunk[kChunk];
  std::int64_t total = 0;
  for (;;) {
    const ssize_t k = ReadSome(fd, chunk, kChunk);
    if (k < 0) {
      err = SystemError(errno);
      ::close(fd);
      return false;
    }
    if (k == 0) break;
    XXH3_64bits_update(&state, chunk, static_cast<std::size_t>(k));
    total += k;
    // ReadSome comes back short only at the end of the file, so a short block is the last one. A
    // file of exactly 128 KiB needs the zero count above to end the loop.
    if (static_cast<std::size_t>(k) < kChunk) break;
  }
  ::close(fd);
  out.size = total;  // the bytes hashed, should the file have changed since fstat
  out.hashed = true;
  out.xxh3 = XXH3_64bits_digest(&state);
  return true;
}

std::string SumsFileName(std::string_view root) { return std::string(root) + std::string(kSumsEnding); }

std::string SumsFileOf(std::string_view record_file) {
  // The strict length test also leaves root with at least one character, which root.back() needs.
  if (record_file.size() <= kRecordEnding.size() || !record_file.ends_with(kRecordEnding)) return {};
  const std::string_view root = record_file.substr(0, record_file.size() - kRecordEnding.size());
  if (root.back() == '/') return {};  // "-Ein.bim" alone names no root
  return SumsFileName(root);
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string SumsText(std::string_view root, std::span<const FileSum> files) {
  std::string t = "# zq-rc: the result files of " + std::string(root) +
                  ": name and size in bytes, then the zone files' XXH3 checksums\n";
  for (const FileSum& f : files) t += "# " + f.name + " " + std::to_string(f.size) + "\n";
  for (const FileSum& f : files)
    if (f.hashed) t += std::string(kHashOpen) + f.name + std::string(kHashClose) + Xxh3Text(f.xxh3) + "\n";
  return t;
}

const FileSum* SumsList::Find(std::string_view name) const {
  for (const FileSum& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

// The two kinds of line may come in any order. Empty text gives true and an empty list; after a
// fault, out still holds the entries read before it.
bool ParseSums(std::string_view text, SumsList& out, std::string& why) {
  out = SumsList{};
  std::int64_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fault = [&](std::string_view what) {
      why = "line " + std::to_string(number) + " " + std::string(what);
      return false;
    };
    if (line.empty()) continue;
    if (line.front() == '#') {
      // "# <name> <size>"; any other remark (the heading) says nothing.
      const std::size_t blank = line.rfind(' ');
      // Splitting at the last blank lets a name contain blanks. In "# Pocket-Ein.bim 2696" it is
      // at 16, so the name is the 14 characters from 2 and the size starts at 17. A blank before 3
      // would leave no name.
      if (line.size() < 3 || line[1] != ' ' || blank == std::string_view::npos || blank < 3) continue;
      const std::string_view name = line.substr(2, blank - 2), size = line.substr(blank + 1);
      if (!IsDigits(size)) continue;
      FileSum& f = EntryFor(out, name);
      // Size -1 marks an entry that has no size line yet.
      if (f.size >= 0) return fault("gives a second size for " + std::string(name));
      f.size = std::stoll(std::string(size));
      continue;
    }
    // "XXH3 (<name>) = <16 hex digits>"
    const std::size_t close = line.size() >= kHexDigits + kHashClose.size()
                                  ? line.size() - kHexDigits - kHashClose.size()
                                  : std::string_view::npos;
    std::uint64_t sum = 0;
    if (!line.starts_with(kHashOpen) || close == std::string_view::npos || close <= kHashOpen.size() ||
        line.substr(close, kHashClose.size()) != kHashClose || !ParseHex(line.substr(close + kHashClose.size()), sum))
      return fault("is neither \"# <file> <size>\" nor \"XXH3 (<file>) = <16 hex digits>\"");
    const std::string_view name = line.substr(kHashOpen.size(), close - kHashOpen.size());
    FileSum& f = EntryFor(out, name);
    if (f.hashed) return fault("gives a second checksum for " + std::string(name));
    f.hashed = true;
    f.xxh3 = sum;
  }
  return true;
}

bool ReadSumsFile(const std::string& path, SumsList& out, bool& absent, std::string& why) {
  out = SumsList{};
  absent = false;
  struct stat info {};
  // Only a missing name ends here; another lstat error goes on to OpenRegular, which puts the
  // reason in words.
  if (::lstat(InFileFolder(path).c_str(), &info) != 0 && errno == ENOENT) {
    absent = true;
    return false;
  }
  std::string err;
  const int fd = OpenRegular(path, info, err);
  if (fd < 0) {
    // OpenRegular hands back words and no error number, so the comparison relies on both texts
    // coming from SystemError.
    absent = err == SystemError(ENOENT);  // gone since the look
    why = err;
    return false;
  }
  // Checked before the buffer is made, so that the file's size cannot ask for a large amount of
  // memory.
  if (info.st_size > kMaxSumsBytes) {
    ::close(fd);
    why = "it holds " + std::to_string(info.st_size) + " bytes, more than a sums file of a few lines";
    return false;
  }
  std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
  const ssize_t k = ReadSome(fd, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  // Kept aside because the close may overwrite errno before it is reported.
  const int e = errno;
  ::close(fd);
  if (k < 0) {
    why = SystemError(e);
    return false;
  }
  // Cuts off the spare byte and whatever the read did not fill, so that no NULs reach the parser.
  text.resize(static_cast<std::size_t>(k));
  return ParseSums(text, out, why);
}

}  // namespace zq::io
