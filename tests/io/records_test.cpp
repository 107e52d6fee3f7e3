// Direct-access record files: record positions, extending, reading beyond the
// end, and the block cache keeping reads after writes right in the patterns
// the search and the export use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "io/io.h"
#include "io/record_file.h"
#include "testutil.h"

namespace zq::io {
namespace {

using zqtest::ReadFile;
using zqtest::TempDir;

// The record length goes in with the open, so each later call on the unit names a record by its
// number alone, counted from 1.
OpenSpec Direct(Status status, Action action, std::int64_t recl) {
  return {status, Access::Direct, action, recl};
}

// The bytes of record n in the tests' files: a pattern that differs per record.
std::vector<std::uint8_t> Pattern(std::int64_t n, std::size_t recl) {
  std::vector<std::uint8_t> b(recl);
  // Byte k is (131 n + 7 k) mod 256, so record 1 starts 131, 138, 145. As 131 is odd, records less
  // than 256 apart differ in every byte, and a read from a wrong position nearby is caught.
  // Negative n works too: -1 gives 125 as its first byte.
  for (std::size_t k = 0; k < recl; ++k) b[k] = static_cast<std::uint8_t>((n * 131 + static_cast<std::int64_t>(k) * 7) & 0xff);
  return b;
}

TEST(RecordFiles, RecordLengthOneIsOneBytePerRecord) {
  TempDir dir;
  const std::string name = dir.file("one.bim");
  ASSERT_TRUE(Open(40, name, Direct(Status::Replace, Action::Write, 1)));
  for (std::uint8_t n = 1; n <= 10; ++n) {
    const std::uint8_t b = static_cast<std::uint8_t>('a' + n - 1);
    ASSERT_TRUE(WriteRecord(40, n, std::span<const std::uint8_t>(&b, 1)));
  }
  // The file is closed before it is read by other means, because records written to a unit may
  // still be held in its blocks.
  Close(40);
  const std::string bytes = ReadFile(name);
  ASSERT_EQ(bytes, "abcdefghij");
  EXPECT_EQ(bytes[4], 'e');  // record 5 is the fifth byte
  ASSERT_TRUE(Open(40, name, Direct(Status::Old, Action::Read, 1)));
  std::uint8_t b = 0;
  ASSERT_TRUE(ReadRecord(40, 5, std::span<std::uint8_t>(&b, 1)));
  EXPECT_EQ(b, 'e');
  Close(40);
}

// Besides the round trip, this fixes the file's layout: records follow each other with no header,
// marks or gaps.
TEST(RecordFiles, RecordsOfTheProgramsLengthsRoundTrip) {
  TempDir dir;
  for (const std::int64_t recl : {std::int64_t{8}, std::int64_t{88}, std::int64_t{2696}}) {
    const std::string name = dir.file("r" + std::to_string(recl) + ".bim");
    ASSERT_TRUE(Open(41, name, Direct(Status::Replace, Action::ReadWrite, recl)));
    for (std::int64_t n = 1; n <= 3; ++n) ASSERT_TRUE(WriteRecord(41, n, Pattern(n, static_cast<std::size_t>(recl))));
    Close(41);
    // Three records give 24, 264 and 8088 bytes; any extra byte per record would show here.
    EXPECT_EQ(ReadFile(name).size(), static_cast<std::size_t>(3 * recl));
    ASSERT_TRUE(Open(41, name, Direct(Status::Old, Action::Read, recl)));
    std::vector<std::uint8_t> got(static_cast<std::size_t>(recl));
    // Reading backwards makes each read find its own position instead of going on from the last
    // one.
    for (std::int64_t n = 3; n >= 1; --n) {
      ASSERT_TRUE(ReadRecord(41, n, got));
      EXPECT_EQ(got, Pattern(n, static_cast<std::size_t>(recl))) << "recl " << recl << " record " << n;
    }
    // Packed items: a 4-byte and an 8-byte integer occupy bytes 0..11.
    if (recl >= 12) {
      // The buffer is shorter than the record, which is allowed: the read delivers the first 12
      // bytes.
      std::uint8_t head[12];
      ASSERT_TRUE(ReadRecord(41, 2, head));
      // Pattern(2, 12) can stand for the start of the longer record, because a byte depends on n
      // and k but not on the length.
      EXPECT_EQ(GetLE(head + 4, 8), GetLE(Pattern(2, 12).data() + 4, 8));
    }
    Close(41);
  }
}

TEST(RecordFiles, WritingPastTheEndExtendsWithZeros) {
  TempDir dir;
  const std::string name = dir.file("ext.bim");
  ASSERT_TRUE(Open(42, name, Direct(Status::Replace, Action::ReadWrite, 8)));
  const std::uint8_t four[4] = {1, 2, 3, 4};
  // Record 1000 starts at byte 999 * 8 = 7992, and nothing has been written before it.
  ASSERT_TRUE(WriteRecord(42, 1000, four));  // fewer bytes than the record
  std::uint8_t got[8];
  ASSERT_TRUE(ReadRecord(42, 1000, got));
  // The low byte comes first, so 1, 2, 3, 4 reads as 0x04030201.
  EXPECT_EQ(GetLE(got, 4), 0x04030201u);
  ASSERT_TRUE(ReadRecord(42, 500, got));  // a hole
  EXPECT_EQ(GetLE(got, 8), 0u);
  IoStatus st;
  // With a status passed, reading past the last record returns false and sets eof instead of
  // ending the run.
  EXPECT_FALSE(ReadRecord(42, 1001, got, &st));
  EXPECT_TRUE(st.eof);
  Close(42);
  // 1000 * 8 = 8000: the last record counts with its full length although only 4 of its bytes were
  // given.
  EXPECT_EQ(ReadFile(name).size(), 8000u);  // the file ends with its last record
}

TEST(RecordFiles, RefusalsNeverTouchTheFile) {
  TempDir dir;
  const std::string name = dir.file("bad.bim");
  IoStatus st;
  // A record length of zero is refused at the open, and unit 43 must remain free for the open that
  // follows.
  EXPECT_FALSE(Open(43, name, Direct(Status::Replace, Action::ReadWrite, 0), &st));
  ASSERT_TRUE(Open(43, name, Direct(Status::Replace, Action::ReadWrite, 8)));
  const std::vector<std::uint8_t> nine(9, 1), twelve(12, 1), eight(8, 1);
  // The calls run while the array is being filled, in the order listed, as braces guarantee. The
  // read of an empty file thus also relies on the refused writes before it having added nothing.
  // Assigning {} to st inside each argument gives every call a clean status.
  const struct {
    const char* what;
    bool ok;
  } cases[] = {
      {"9 bytes in a record of 8", WriteRecord(43, 1, nine, &(st = {}))},
      {"record 0", WriteRecord(43, 0, eight, &(st = {}))},
      {"record -5", WriteRecord(43, -5, eight, &(st = {}))},
      {"a record number whose offset overflows", WriteRecord(43, std::numeric_limits<std::int64_t>::max(), eight, &(st = {}))},
      {"12 bytes as whole records of 8", WriteRecords(43, 1, twelve, &(st = {}))},
      {"reading an empty file", ReadRecord(43, 1, std::span<std::uint8_t>(), &(st = {}))},
      {"a record number whose offset overflows, reading", ReadRecords(43, std::numeric_limits<std::int64_t>::max() / 4, std::span<std::uint8_t>(), &(st = {}))},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;
  Close(43);
  // Checked after Close, so that a refused write left waiting in a block would also have reached
  // the file by now.
  EXPECT_EQ(ReadFile(name).size(), 0u);
  // A text unit takes no records; a read-only record unit takes no writes.
  ASSERT_TRUE(Open(43, name, Direct(Status::Old, Action::Read, 8)));
  EXPECT_FALSE(WriteRecord(43, 1, eight, &(st = {})));
  EXPECT_EQ(st.message, "the file is open for reading only");
  Close(43);
  // This test never opens unit 44, so the refusal comes from the unit and not from the record
  // number or the buffer.
  EXPECT_FALSE(ReadRecord(44, 1, std::span<std::uint8_t>(), &(st = {})));
  EXPECT_EQ(st.message, "the unit is not open");
}

TEST(RecordFilesDeathTest, ReadingBeyondTheEndWithoutStatusEndsTheRun) {
  TempDir dir;
  const std::string name = dir.file("short.bim");
  // The count of 1 in the message includes the record just written, though the file has not been
  // closed. The brackets in the pattern are escaped because they stand for themselves.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Open(45, name, Direct(Status::Replace, Action::ReadWrite, 88));
        WriteRecord(45, 1, std::vector<std::uint8_t>(88, 7));
        std::uint8_t b[88];
        ReadRecord(45, 2, b);
        std::exit(0);
      },
      testing::ExitedWithCode(2),
      "zq-rc: read failed on unit 45 \\(.*short.bim\\): record 2 is beyond the end of the file \\(1 records\\)");
}

TEST(RecordFilesDeathTest, AFullDiskIsAFailureAtClose) {
  // /dev/full is a Linux device on which writes fail with "No space left on device". A record held
  // in a block meets that error only when it is written out, at the latest in Close, which must
  // then end the run with code 2 and not drop the data silently.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        Open(46, "/dev/full", Direct(Status::Unknown, Action::Write, 88));
        WriteRecord(46, 1, std::vector<std::uint8_t>(88, 7));
        Close(46);
        std::exit(0);
      },
      testing::ExitedWithCode(2), "zq-rc: write failed on unit 46 \\(/dev/full\\): No space left on device");
}

// The search: records appended level by level while earlier ones are read
// back, across far more records than the cache holds.
TEST(RecordFiles, ReadAfterWriteThroughTheCache) {
  TempDir dir;
  const std::string name = dir.file("sr.bim");
  constexpr std::size_t kRecl = 88;
  constexpr std::int64_t kCount = 60000;  // 5 MB, more than the cache's 2 MiB
  ASSERT_TRUE(Open(47, name, Direct(Status::Replace, Action::ReadWrite, kRecl)));
  std::vector<std::uint8_t> got(kRecl);
  for (std::int64_t n = 1; n <= kCount; ++n) {
    ASSERT_TRUE(WriteRecord(47, n, Pattern(n, kRecl)));
    // The reader trails the writer at half its speed: writing record 3 reads back 2, writing 60000
    // reads back 30001. By the end the gap is about 2.6 MB, more than the cache holds, so late
    // reads need records that were pushed out and must come from the file.
    const std::int64_t back = n / 2 + 1;
    ASSERT_TRUE(ReadRecord(47, back, got));
    ASSERT_EQ(got, Pattern(back, kRecl)) << "record " << back << " after writing " << n;
    // The newest record is read again after the older one, whose loading may have pushed its block
    // out.
    ASSERT_TRUE(ReadRecord(47, n, got));
    ASSERT_EQ(got, Pattern(n, kRecl));
  }
  // Overwrite a few early records (long since written out) and read them back.
  for (std::int64_t n = 1; n <= 5; ++n) ASSERT_TRUE(WriteRecord(47, n, Pattern(n + 1000000, kRecl)));
  ASSERT_TRUE(ReadRecord(47, 3, got));
  EXPECT_EQ(got, Pattern(1000003, kRecl));
  Close(47);
  ASSERT_EQ(ReadFile(name).size(), kCount * kRecl);
  ASSERT_TRUE(Open(47, name, Direct(Status::Old, Action::Read, kRecl)));
  std::vector<std::uint8_t> all(static_cast<std::size_t>(kCount) * kRecl);
  // One call reads all records, so this also compares bulk reading with records that were written
  // singly.
  ASSERT_TRUE(ReadRecords(47, 1, all));
  for (std::int64_t n = 1; n <= kCount; ++n) {
    const std::vector<std::uint8_t> want = Pattern(n <= 5 ? n + 1000000 : n, kRecl);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), all.begin() + (n - 1) * static_cast<std::int64_t>(kRecl))) << n;
  }
  Close(47);
}

// The export: a file of 8-byte records cleared in bulk, then written at
// scattered places, then read in order (before and after closing).
TEST(RecordFiles, ScatteredWritesThenSequentialReads) {
  TempDir dir;
  const std::string name = dir.file("rr.bim");
  // 300000 records of 8 bytes are 2.4 MB, again more than the cache, so scattered writes keep
  // pushing blocks out.
  constexpr std::int64_t kCount = 300000;
  ASSERT_TRUE(Open(48, name, Direct(Status::Replace, Action::Write, 8)));
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kCount) * 8, 0);
  ASSERT_TRUE(WriteRecords(48, 1, zeros));
  Close(48);
  std::vector<std::int64_t> order(kCount);
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  // Cutting a shuffled list leaves 100000 different record numbers, so no record is written twice.
  order.resize(kCount / 3);  // two thirds stay zero
  ASSERT_TRUE(Open(48, name, Direct(Status::Old, Action::ReadWrite, 8)));
  for (const std::int64_t n : order) {
    std::uint8_t v[8];
    // n * 3 is never zero, so a lost write can't pass for a record that was only cleared.
    PutLE(v, static_cast<std::uint64_t>(n * 3), 8);
    ASSERT_TRUE(WriteRecord(48, n, v));
  }
  // One element more than there are records lets want be indexed by the record number itself;
  // element 0 is unused.
  std::vector<std::int64_t> want(kCount + 1, 0);
  for (const std::int64_t n : order) want[static_cast<std::size_t>(n)] = n * 3;
  // The first pass reads on the unit that did the writing, with changes perhaps still in its
  // blocks. The second reads after a close and a new open, so it sees what reached the file.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int64_t n = 1; n <= kCount; ++n) {
      std::uint8_t v[8];
      ASSERT_TRUE(ReadRecord(48, n, v));
      ASSERT_EQ(GetLESigned(v, 8), want[static_cast<std::size_t>(n)]) << "record " << n << " pass " << pass;
    }
    Close(48);
    ASSERT_TRUE(Open(48, name, Direct(Status::Old, Action::Read, 8)));
  }
  Close(48);
  EXPECT_EQ(ReadFile(name).size(), static_cast<std::size_t>(kCount) * 8);
}

// Bulk transfers bypass the blocks: they must see, and update, what the
// blocks hold.
TEST(RecordFiles, BulkTransfersAgreeWithCachedRecords) {
  TempDir dir;
  const std::string name = dir.file("bulk.bim");
  constexpr std::size_t kRecl = 88;
  // The data is about twice the bypass size, so each transfer of all records is large enough to go
  // past the blocks. Records 100 and 200 are used below, so the count must not fall under 200.
  constexpr std::int64_t kCount = 2 * RecordFile::kBypass / kRecl;
  ASSERT_TRUE(Open(49, name, Direct(Status::Replace, Action::ReadWrite, kRecl)));
  std::vector<std::uint8_t> bulk(static_cast<std::size_t>(kCount) * kRecl);
  for (std::int64_t n = 1; n <= kCount; ++n) {
    const auto p = Pattern(n, kRecl);
    std::copy(p.begin(), p.end(), bulk.begin() + (n - 1) * static_cast<std::int64_t>(kRecl));
  }
  ASSERT_TRUE(WriteRecords(49, 1, bulk));
  ASSERT_TRUE(WriteRecord(49, 100, Pattern(-1, kRecl)));  // pending in a block
  std::vector<std::uint8_t> back(bulk.size());
  ASSERT_TRUE(ReadRecords(49, 1, back));
  // Record 100 starts at byte 99 * 88. The bulk read must deliver the newer contents waiting in
  // the block, not the older ones the first bulk write put in the file.
  EXPECT_TRUE(std::equal(back.begin() + 99 * kRecl, back.begin() + 100 * kRecl, Pattern(-1, kRecl).begin()));
  std::vector<std::uint8_t> got(kRecl);
  ASSERT_TRUE(ReadRecord(49, 200, got));  // loads a block, then a bulk write covers it
  ASSERT_TRUE(WriteRecords(49, 1, std::vector<std::uint8_t>(bulk.size(), 0xee)));
  ASSERT_TRUE(ReadRecord(49, 200, got));
  EXPECT_EQ(got, std::vector<std::uint8_t>(kRecl, 0xee));
  // Record 100 once had its own write waiting in a block; the later bulk write has to win over it.
  ASSERT_TRUE(ReadRecord(49, 100, got));
  EXPECT_EQ(got, std::vector<std::uint8_t>(kRecl, 0xee));
  Close(49);
  // The whole file is compared after Close, because a stale block written out at that point would
  // bring old bytes back.
  EXPECT_EQ(ReadFile(name), std::string(bulk.size(), '\xee'));
}

// A record file opened for writing only keeps the records it does not touch.
TEST(RecordFiles, PartialRewriteKeepsTheOtherRecords) {
  TempDir dir;
  const std::string name = dir.file("keep.bim");
  ASSERT_TRUE(Open(50, name, Direct(Status::Replace, Action::Write, 88)));
  for (std::int64_t n = 1; n <= 100; ++n) ASSERT_TRUE(WriteRecord(50, n, Pattern(n, 88)));
  Close(50);
  ASSERT_TRUE(Open(50, name, Direct(Status::Old, Action::Write, 88)));
  // Record 50 covers bytes 4312 to 4399, with other records on both sides. Whatever is written
  // around it has to carry their existing bytes, even though the unit was opened for writing only.
  ASSERT_TRUE(WriteRecord(50, 50, Pattern(5000, 88)));
  Close(50);
  ASSERT_TRUE(Open(50, name, Direct(Status::Old, Action::Read, 88)));
  std::vector<std::uint8_t> got(88);
  for (std::int64_t n = 1; n <= 100; ++n) {
    ASSERT_TRUE(ReadRecord(50, n, got));
    EXPECT_EQ(got, Pattern(n == 50 ? 5000 : n, 88)) << n;
  }
  Close(50);
}

}  // namespace
}  // namespace zq::io
