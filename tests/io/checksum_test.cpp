// The checksums and the sums file: the text a search writes reads back to the
// same sizes and checksums, a file's checksum is the one of its bytes (and
// the one `xxhsum -H3` gives), text that is not a sums file is refused naming
// its line, and what is not a regular file is refused without waiting on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "io/checksum.h"
#include "io/io.h"
#include "testutil.h"

namespace zq::io {
namespace {

using zqtest::TempDir;
using zqtest::WriteFile;

std::span<const std::uint8_t> BytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Checksums, TheSumsTextReadsBackToTheSameFiles) {
  const std::vector<FileSum> files = {
      {"My Pocket-Sr.bim", 323324160, false, 0},
      {"My Pocket-RrToDis.bim", 11022480, true, 0x0123456789abcdefULL},
      {"My Pocket-Ein.bim", 2696, true, 0xfedcba9876543210ULL},
  };
  const std::string text = SumsText("My Pocket", files);
  EXPECT_EQ(text,
            "# zq-rc: the result files of My Pocket: name and size in bytes, then the zone files' XXH3 checksums\n"
            "# My Pocket-Sr.bim 323324160\n"
            "# My Pocket-RrToDis.bim 11022480\n"
            "# My Pocket-Ein.bim 2696\n"
            "XXH3 (My Pocket-RrToDis.bim) = 0123456789abcdef\n"
            "XXH3 (My Pocket-Ein.bim) = fedcba9876543210\n");
  SumsList list;
  std::string why;
  ASSERT_TRUE(ParseSums(text, list, why)) << why;
  ASSERT_EQ(list.files.size(), 3u);
  for (const FileSum& f : files) {
    const FileSum* got = list.Find(f.name);
    ASSERT_NE(got, nullptr) << f.name;
    EXPECT_EQ(got->size, f.size) << f.name;
    EXPECT_EQ(got->hashed, f.hashed) << f.name;
    if (f.hashed) {
      EXPECT_EQ(got->xxh3, f.xxh3) << f.name;
    }
  }
  EXPECT_EQ(list.Find("My Pocket-RrAscii.txt"), nullptr);
  // Line ends of another system and empty lines are read as well.
  ASSERT_TRUE(ParseSums("# A-Ein.bim 2696\r\n\r\nXXH3 (A-Ein.bim) = FEDCBA9876543210\r\n", list, why)) << why;
  EXPECT_EQ(list.Find("A-Ein.bim")->xxh3, 0xfedcba9876543210ULL);
}

TEST(Checksums, TextThatIsNoSumsFileIsRefusedNamingTheLine) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"# A-Ein.bim 2696\nA-Ein.bim: OK\n", "line 2 is neither \"# <file> <size>\" nor \"XXH3 (<file>) = <16 hex digits>\""},
      {"XXH3 (A-Ein.bim) = 0123456789abcde\n", "line 1 is neither"},     // 15 digits
      {"XXH3 (A-Ein.bim) = 0123456789abcdeg\n", "line 1 is neither"},    // not hexadecimal
      {"XXH3 () = 0123456789abcdef\n", "line 1 is neither"},             // no name
      {"XXH64 (A-Ein.bim) = 0123456789abcdef\n", "line 1 is neither"},   // another checksum
      {"XXH3 (A-Ein.bim) = 0123456789abcdef\nXXH3 (A-Ein.bim) = 0123456789abcdef\n",
       "line 2 gives a second checksum for A-Ein.bim"},
      {"# A-Ein.bim 2696\n# A-Ein.bim 2697\n", "line 2 gives a second size for A-Ein.bim"},
  };
  for (const Case& c : cases) {
    SumsList list;
    std::string why;
    EXPECT_FALSE(ParseSums(c.text, list, why)) << c.text;
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.text;
  }
  // Remarks other than size lines say nothing.
  SumsList list;
  std::string why;
  EXPECT_TRUE(ParseSums("# written by hand\n#\n# A-Ein.bim about 2696 bytes\n", list, why)) << why;
  EXPECT_TRUE(list.files.empty());
}

TEST(Checksums, AFileSumIsTheChecksumOfItsBytesAsXxhsumGivesIt) {
  TempDir dir;
  std::string bytes;
  for (int k = 0; k < 300000; ++k) bytes += static_cast<char>(k * 7 % 251);  // more than one read block
  const std::string name = dir.file("Z-RrToDis.bim");
  WriteFile(name, bytes);
  FileSum sum;
  std::string err;
  ASSERT_TRUE(SumFile(name, true, sum, err)) << err;
  EXPECT_EQ(sum.name, "Z-RrToDis.bim");
  EXPECT_EQ(sum.size, 300000);
  EXPECT_TRUE(sum.hashed);
  EXPECT_EQ(sum.xxh3, Xxh3(BytesOf(bytes)));
  EXPECT_EQ(Xxh3Text(Xxh3({})), "2d06800538d394c2") << "the checksum of no bytes";
  ASSERT_TRUE(SumFile(name, false, sum, err)) << err;
  EXPECT_EQ(sum.size, 300000);
  EXPECT_FALSE(sum.hashed);

  if (std::system("command -v xxhsum >/dev/null 2>&1") != 0) GTEST_SKIP() << "xxhsum is not installed";
  const std::string cmd = "xxhsum -H3 '" + name + "' 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  ::pclose(p);
  ASSERT_TRUE(got);
  // "XXH3 (<file>) = <checksum>", the form of the sums file's lines.
  EXPECT_EQ(std::string(line), "XXH3 (" + name + ") = " + Xxh3Text(Xxh3(BytesOf(bytes))) + "\n");
}

TEST(Checksums, ASumTakenPieceByPieceIsTheSumOfTheWhole) {
  std::string bytes;
  for (int k = 0; k < 3000000; ++k) bytes += static_cast<char>(k * 13 % 241);
  // Pieces shorter and longer than the checksum's own stripes and blocks,
  // an empty one among them.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{240}, std::size_t{1024},
                                  std::size_t{1} << 20, bytes.size()}) {
    Xxh3Stream stream;
    stream.Add({});
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      stream.Add(BytesOf(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    EXPECT_EQ(stream.Sum(), Xxh3(BytesOf(bytes))) << "pieces of " << piece;
    EXPECT_EQ(stream.bytes(), static_cast<std::int64_t>(bytes.size()));
  }
  EXPECT_EQ(Xxh3Stream().Sum(), Xxh3({}));
}

TEST(Checksums, TheSumsFileOfARecordFile) {
  struct Case {
    const char* record;
    const char* sums;
  };
  const Case cases[] = {
      {"Pocket-Ein.bim", "Pocket-Sums.txt"},
      {"zones/My Zone-Ein.bim", "zones/My Zone-Sums.txt"},
      {"-Ein.bim", ""},
      {"zones/-Ein.bim", ""},
      {"Pocket-Ein.bin", ""},
      {"Pocket.bim", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SumsFileOf(c.record), c.sums) << c.record;
  EXPECT_EQ(SumsFileName("Pocket"), "Pocket-Sums.txt");
  EXPECT_EQ(BaseName("a/b/Pocket-Ein.bim"), "Pocket-Ein.bim");
  EXPECT_EQ(BaseName("Pocket-Ein.bim"), "Pocket-Ein.bim");
}

TEST(Checksums, ASumsFileThatIsMissingOrNoFileIsToldApart) {
  TempDir dir;
  SumsList list;
  bool absent = false;
  std::string why;
  EXPECT_FALSE(ReadSumsFile(dir.file("None-Sums.txt"), list, absent, why));
  EXPECT_TRUE(absent);

  ASSERT_EQ(::mkdir(dir.file("Folder-Sums.txt").c_str(), 0755), 0);
  EXPECT_FALSE(ReadSumsFile(dir.file("Folder-Sums.txt"), list, absent, why));
  EXPECT_FALSE(absent);
  EXPECT_EQ(why, "it is a folder, not a regular file");

  WriteFile(dir.file("Long-Sums.txt"), std::string(70000, '#'));
  EXPECT_FALSE(ReadSumsFile(dir.file("Long-Sums.txt"), list, absent, why));
  EXPECT_FALSE(absent);
  EXPECT_EQ(why, "it holds 70000 bytes, more than a sums file of a few lines");

  WriteFile(dir.file("Good-Sums.txt"), "# Good-Ein.bim 2696\nXXH3 (Good-Ein.bim) = 0000000000000001\n");
  ASSERT_TRUE(ReadSumsFile(dir.file("Good-Sums.txt"), list, absent, why)) << why;
  EXPECT_EQ(list.Find("Good-Ein.bim")->xxh3, 1u);
}

// A FIFO with no writer: opening it for reading waits until one comes, so a
// reader that does not look first hangs. The alarm ends such a hang.
TEST(ChecksumsDeathTest, AFifoIsRefusedWithoutWaitingOnIt) {
  TempDir dir;
  const std::string fifo = dir.file("Fifo-Sums.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EXIT(
      {
        ::alarm(10);
        SumsList list;
        bool absent = true;
        std::string why;
        std::string err;
        FileSum sum;
        const bool read = ReadSumsFile(fifo, list, absent, why);
        const bool summed = SumFile(fifo, true, sum, err);
        IoStatus st;
        const bool opened = Open(31, fifo, {Status::Old, Access::Direct, Action::Read, 2696}, &st);
        std::fprintf(stderr, "%s|%s|%s\n", why.c_str(), err.c_str(), st.message.c_str());
        std::_Exit(!read && !absent && !summed && !opened ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "it is a FIFO, not a regular file\\|it is a FIFO, not a regular file\\|it is not a regular file");
}

}  // namespace
}  // namespace zq::io
