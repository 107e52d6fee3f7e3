// Checksums of result files and the sums file that binds a set of them.
//
// A search leaves, beside its result files, the text file "<root>-Sums.txt":
// every result file with its size in bytes, and the XXH3 checksum (64 bits,
// seed 0) of the two files a zone is made of, its record and its distance
// table. The checksum lines are in the form `xxhsum -H3` prints, so that
// `grep -v '^#' Pocket-Sums.txt | xxhsum -c -` checks a zone by hand:
//
//     # zq-rc: the result files of Pocket: name and size in bytes, then the zone files' XXH3 checksums
//     # Pocket-Sr.bim 323324160
//     # Pocket-RrToDis.bim 11022480
//     # Pocket-Ein.bim 2696
//     XXH3 (Pocket-RrToDis.bim) = 0123456789abcdef
//     XXH3 (Pocket-Ein.bim) = fedcba9876543210
//
// Names are the files' own names without a folder: the sums file lies in the
// folder of the files it lists. A reader compares the bytes it has loaded, not
// the file as it is later on the disk, so that a file replaced between two
// reads is caught as well as a file changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq::io {

// The XXH3 64-bit checksum, seed 0, of a span of bytes.
std::uint64_t Xxh3(std::span<const std::uint8_t> bytes);
// The same checksum taken piece by piece, as the bytes are made: the pieces
// given in file order sum to what Xxh3 gives for the whole file.
class Xxh3Stream {
 public:
  Xxh3Stream();
  ~Xxh3Stream();
  Xxh3Stream(const Xxh3Stream&) = delete;
  Xxh3Stream& operator=(const Xxh3Stream&) = delete;
  void Add(std::span<const std::uint8_t> bytes);
  std::uint64_t Sum() const;
  std::int64_t bytes() const { return bytes_; }  // given so far

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::int64_t bytes_ = 0;
};

// The checksum as `xxhsum -H3` prints it: 16 lower-case hexadecimal digits.
std::string Xxh3Text(std::uint64_t sum);

// One file of a set: its name (without a folder), its size in bytes and,
// when `hashed`, its checksum.
struct FileSum {
  std::string name;
  std::int64_t size = -1;
  bool hashed = false;
  std::uint64_t xxh3 = 0;
};

// The size of the file at `path` and, when `hash` is true, the checksum of
// its bytes, read once from start to end. False, with the system's words in
// `err`, when it cannot be read; a file that is not a regular file is refused.
bool SumFile(const std::string& path, bool hash, FileSum& out, std::string& err);

inline constexpr std::string_view kSumsEnding = "-Sums.txt";
inline constexpr std::string_view kRecordEnding = "-Ein.bim";

// "<root>-Sums.txt": the sums file a search of the name root writes.
std::string SumsFileName(std::string_view root);
// The sums file that belongs to a zone record file: "X-Ein.bim" gives
// "X-Sums.txt" (in the same folder); a name of another form gives "".
std::string SumsFileOf(std::string_view record_file);
// A path's last part: the name of the file in its folder.
std::string_view BaseName(std::string_view path);

// The text of the sums file of the name root `root`: a size line for each
// file, in the order given, then a checksum line for each file that is hashed.
std::string SumsText(std::string_view root, std::span<const FileSum> files);

// The files a sums file lists. A file with a size line and no checksum line
// has hashed == false; one with only a checksum line has size -1.
struct SumsList {
  std::vector<FileSum> files;
  // The entry for `name` (without a folder), or nullptr.
  const FileSum* Find(std::string_view name) const;
};

// Reads the text of a sums file. False, with the line and what is wrong with
// it in `why`, for text that is not a sums file.
bool ParseSums(std::string_view text, SumsList& out, std::string& why);

// Reads and parses the sums file at `path`. `absent` tells a missing file
// (false, nothing else wrong) from one that cannot be used (false, `why`
// says why: not a regular file, unreadable, too long, badly formed).
bool ReadSumsFile(const std::string& path, SumsList& out, bool& absent, std::string& why);

}  // namespace zq::io
