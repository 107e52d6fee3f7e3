// List-directed input: values, separators, repeats, nulls, slashes, texts,
// integer widths and the end of the input, read from texts in memory; then
// the same reader on a file unit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "io/io.h"
#include "io/tokenizer.h"
#include "testutil.h"

namespace zq::io {
namespace {

constexpr std::int32_t kUnset = -1;

struct IntCase {
  const char* text;
  std::vector<std::int32_t> want;  // kUnset: the target kept its value
};

// Reads want.size() integers (all kUnset before the read) from the text.
std::vector<std::int32_t> ReadIntsOf(const std::string& text, std::size_t n, IoStatus& st) {
  std::vector<std::int32_t> got(n, kUnset);
  StringLines src(text);
  std::vector<ListTarget> targets;
  for (auto& v : got) targets.push_back(ListTarget::I32(v));
  if (!ReadListFrom(src, targets, st)) got.push_back(-999);  // marks a failed read
  return got;
}

TEST(ListInput, ValuesSeparatorsRepeatsNullsAndSlash) {
  const IntCase cases[] = {
      {"1 2 3", {1, 2, 3}},
      {"1,2,3", {1, 2, 3}},
      {"  1 ,  2 ,3  ", {1, 2, 3}},
      {"1\t2\t3", {1, 2, 3}},
      {"-5 +6 0", {-5, 6, 0}},
      {"1\n2\n3", {1, 2, 3}},           // values over several lines
      {"\n\n  \n1 2\n\n3", {1, 2, 3}},  // blank lines are only separators
      {"1\r\n2\r\n3\r\n", {1, 2, 3}},
      {"1,,3", {1, kUnset, 3}},
      {",2,3", {kUnset, 2, 3}},         // a comma first: the first value is null
      {",,\n4", {kUnset, kUnset, 4}},    // two nulls; the third value from the next line
      {"1 \n, 2\n7", {1, 2, 7}},        // a line end and a comma are one separator
      {"1,\n,2", {1, kUnset, 2}},       // a comma, a line end, a comma: a null between
      {"3*7", {7, 7, 7}},
      {"2*7 8", {7, 7, 8}},
      {"2*,9", {kUnset, kUnset, 9}},
      {"1 2*", {1, kUnset, kUnset}},
      {"5*4", {4, 4, 4}},                       // more repeats than targets
      {"1000000000000000000*4", {4, 4, 4}},     // a huge count is bounded by the targets
      {"99999999999999999999999999*4", {4, 4, 4}},
      {"1 / 5", {1, kUnset, kUnset}},           // the slash ends the read
      {"1/5", {1, kUnset, kUnset}},
      {"/", {kUnset, kUnset, kUnset}},
      {"1,2,/", {1, 2, kUnset}},
      {"1 2 3 4 5", {1, 2, 3}},                 // the rest of the line is passed over
      {"1 2 3 x y z", {1, 2, 3}},
  };
  for (const IntCase& c : cases) {
    IoStatus st;
    EXPECT_EQ(ReadIntsOf(c.text, c.want.size(), st), c.want) << "text: " << c.text << " (" << st.message << ")";
  }
}

struct FaultCase {
  const char* text;
  std::size_t n;
  bool eof;
  const char* message_part;
  std::vector<std::int32_t> kept;  // the targets after the failed read
};

TEST(ListInput, FaultsFailAndKeepTheValuesReadBefore) {
  const FaultCase cases[] = {
      {"1 x 3", 3, false, "\"x\" is not an integer", {1, kUnset, kUnset}},
      {"1.5", 1, false, "not an integer", {kUnset}},
      {"12abc", 1, false, "not an integer", {kUnset}},
      {"+", 1, false, "not an integer", {kUnset}},
      {"'7'", 1, false, "quoted text", {kUnset}},
      {"4 99999999999", 2, false, "does not fit a 4-byte integer", {4, kUnset}},
      {"2147483648", 1, false, "does not fit", {kUnset}},
      {"0*5", 1, false, "repeat count of zero", {kUnset}},
      {"1 2", 3, true, "2 of 3", {1, 2, kUnset}},
      {"", 1, true, "end of the input", {kUnset}},
      {"1\n\n\n", 2, true, "end of the input", {1, kUnset}},
      {"1,2,\n", 3, true, "end of the input", {1, 2, kUnset}},
  };
  for (const FaultCase& c : cases) {
    IoStatus st;
    std::vector<std::int32_t> got = ReadIntsOf(c.text, c.n, st);
    ASSERT_EQ(got.size(), c.n + 1) << "read should fail: " << c.text;
    got.pop_back();
    EXPECT_TRUE(st.failed) << c.text;
    EXPECT_EQ(st.eof, c.eof) << c.text;
    EXPECT_NE(st.message.find(c.message_part), std::string::npos) << c.text << ": " << st.message;
    EXPECT_EQ(got, c.kept) << c.text;
  }
}

TEST(ListInput, IntegerWidthsAreChecked) {
  struct Width {
    ListTarget::Kind kind;
    const char* text;
    bool fits;
    std::int64_t value;
  };
  const Width cases[] = {
      {ListTarget::Kind::Int8, "127", true, 127},
      {ListTarget::Kind::Int8, "-128", true, -128},
      {ListTarget::Kind::Int8, "128", false, 0},
      {ListTarget::Kind::Int8, "300", false, 0},
      {ListTarget::Kind::Int8, "-129", false, 0},
      {ListTarget::Kind::Int16, "32767", true, 32767},
      {ListTarget::Kind::Int16, "-32768", true, -32768},
      {ListTarget::Kind::Int16, "70000", false, 0},
      {ListTarget::Kind::Int32, "-2147483648", true, INT32_MIN},
      {ListTarget::Kind::Int32, "-2147483649", false, 0},
      {ListTarget::Kind::Int64, "9223372036854775807", true, INT64_MAX},
      {ListTarget::Kind::Int64, "-9223372036854775808", true, INT64_MIN},
      {ListTarget::Kind::Int64, "9223372036854775808", false, 0},
      {ListTarget::Kind::Int64, "-9223372036854775809", false, 0},
      {ListTarget::Kind::Int64, "18446744073709551616", false, 0},
      {ListTarget::Kind::Int64, "123456789012345678901234567890", false, 0},
  };
  for (const Width& c : cases) {
    std::int8_t i8 = 5;
    std::int16_t i16 = 5;
    std::int32_t i32 = 5;
    std::int64_t i64 = 5;
    ListTarget t = ListTarget::I8(i8);
    if (c.kind == ListTarget::Kind::Int16) t = ListTarget::I16(i16);
    if (c.kind == ListTarget::Kind::Int32) t = ListTarget::I32(i32);
    if (c.kind == ListTarget::Kind::Int64) t = ListTarget::I64(i64);
    StringLines src(c.text);
    IoStatus st;
    const bool ok = ReadListFrom(src, {&t, 1}, st);
    EXPECT_EQ(ok, c.fits) << c.text;
    const std::int64_t got = c.kind == ListTarget::Kind::Int8    ? i8
                             : c.kind == ListTarget::Kind::Int16 ? i16
                             : c.kind == ListTarget::Kind::Int32 ? i32
                                                                 : i64;
    EXPECT_EQ(got, c.fits ? c.value : 5) << c.text;  // a misfit leaves the target alone
  }
}

std::string ReadOneText(const std::string& text, std::size_t len, IoStatus& st, bool& ok) {
  std::string field(len, '#');
  const ListTarget t = ListTarget::Txt(field.data(), len);
  StringLines src(text);
  ok = ReadListFrom(src, {&t, 1}, st);
  return field;
}

TEST(ListInput, TextsQuotedAndUnquoted) {
  struct TextCase {
    const char* text;
    std::size_t len;
    const char* want;
  };
  const TextCase cases[] = {
      // The ZQ3.ini case: a quoted name with blanks, then anything.
      {"'My Runs/pocket 2.nml'   this is not read", 24, "My Runs/pocket 2.nml    "},
      {"\"a, b/c\"", 8, "a, b/c  "},
      {"'it''s'", 5, "it's "},
      {"\"say \"\"hi\"\"\"", 10, "say \"hi\"  "},
      {"\"it's\"", 5, "it's "},          // the other kind of quote is an ordinary character
      {"'a\"b'", 3, "a\"b"},
      {"''", 3, "   "},                  // an empty text blanks the field
      {"pocket.nml rest", 12, "pocket.nml  "},
      {"abc.nml,xyz", 8, "abc.nml "},
      {"abc/def", 5, "abc  "},           // unquoted text ends at a slash
      {"  'abcdefghijkl'", 5, "abcde"},  // cut at the field's length
      {"'ab\ncd'", 6, "abcd  "},         // the line end is no part of the text
      {"2*'xy'", 4, "xy  "},
      {"42", 3, "42 "},
  };
  for (const TextCase& c : cases) {
    IoStatus st;
    bool ok = false;
    EXPECT_EQ(ReadOneText(c.text, c.len, st, ok), c.want) << c.text;
    EXPECT_TRUE(ok) << c.text << ": " << st.message;
  }
}

TEST(ListInput, TextFaults) {
  IoStatus st;
  bool ok = true;
  // An unterminated quote reads to the end of the input and fails there.
  EXPECT_EQ(ReadOneText("'never closed\nmore\n", 4, st, ok), "####");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(st.eof);
  EXPECT_NE(st.message.find("quoted text"), std::string::npos) << st.message;
}

TEST(ListInput, AQuotedTextEndsAtItsClosingQuote) {
  // Even without a separator after it: the first value of "'pocket.nml'rest"
  // is pocket.nml, and what follows is the next value or is passed over.
  IoStatus st;
  bool ok = false;
  EXPECT_EQ(ReadOneText("'pocket.nml'rest of line", 12, st, ok), "pocket.nml  ");
  EXPECT_TRUE(ok);
  char a[4], b[4];
  const ListTarget t[] = {ListTarget::Txt(a, 4), ListTarget::Txt(b, 4)};
  StringLines src("'ab'cd");
  ASSERT_TRUE(ReadListFrom(src, t, st));
  EXPECT_EQ(std::string(a, 4), "ab  ");
  EXPECT_EQ(std::string(b, 4), "cd  ");
}

TEST(ListInput, MixedTargetsAndReals) {
  std::int32_t n = 0;
  double x = 0, y = 0, z = 0, w = 0, u = 0;
  char name[6];
  std::int8_t small = 0;
  const ListTarget t[] = {ListTarget::I32(n), ListTarget::R64(x), ListTarget::R64(y), ListTarget::R64(z),
                          ListTarget::R64(w), ListTarget::R64(u), ListTarget::Txt(name, 6), ListTarget::I8(small)};
  StringLines src("7 1.5 -2 .5\n3. 2.5D+2, 'nm' -3");
  IoStatus st;
  ASSERT_TRUE(ReadListFrom(src, t, st)) << st.message;
  EXPECT_EQ(n, 7);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, -2.0);
  EXPECT_EQ(z, 0.5);
  EXPECT_EQ(w, 3.0);
  EXPECT_EQ(u, 250.0);
  EXPECT_EQ(std::string(name, 6), "nm    ");
  EXPECT_EQ(small, -3);

  for (const char* bad : {"1.5.2", "inf", "nan", "1e", "e5", "0x10", "'1.0'", "1e999"}) {
    double d = 9.0;
    const ListTarget r = ListTarget::R64(d);
    StringLines s(bad);
    IoStatus bst;
    EXPECT_FALSE(ReadListFrom(s, {&r, 1}, bst)) << bad;
    EXPECT_EQ(d, 9.0) << bad;
  }
  double d = 0;
  const ListTarget r = ListTarget::R64(d);
  StringLines s("-1.25e-1");
  ASSERT_TRUE(ReadListFrom(s, {&r, 1}, st));
  EXPECT_EQ(d, -0.125);
}

TEST(ListInput, EachReadStartsOnANewLine) {
  StringLines src("1 2 3 4\n5 6\n8 9\n7, 'a b'\n");
  std::int32_t v[2] = {0, 0};
  IoStatus st;
  ASSERT_TRUE(ReadIntsFrom(src, v, 2, st));
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  ASSERT_TRUE(ReadIntsFrom(src, v, 2, st));  // "3 4" were passed over
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 6);
  // No targets: one line ("8 9") is passed over.
  ASSERT_TRUE(ReadListFrom(src, {}, st));
  ASSERT_TRUE(ReadIntsFrom(src, v, 1, st));
  EXPECT_EQ(v[0], 7);
  IoStatus end;
  EXPECT_FALSE(ReadIntsFrom(src, v, 1, end));
  EXPECT_TRUE(end.eof);
}

TEST(ListInput, ManyIntegersOverSeveralLines) {
  // The data files' shape: 22 integers a read, in lines of a few.
  std::string text;
  for (int rec = 0; rec < 3; ++rec) {
    for (int i = 0; i < 22; ++i) text += std::to_string(rec * 100 + i) + (i % 8 == 7 ? "\n" : " ");
    text += "\n";
  }
  StringLines src(text);
  for (int rec = 0; rec < 3; ++rec) {
    std::array<std::int32_t, 22> v{};
    IoStatus st;
    ASSERT_TRUE(ReadIntsFrom(src, v.data(), v.size(), st)) << st.message;
    for (int i = 0; i < 22; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], rec * 100 + i);
  }
}

TEST(ListInput, BinaryGarbageNeverCrashes) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 3000), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    if (round % 7 == 0) bytes += std::string(100000, '9');  // a huge number on a huge line
    if (round % 11 == 0) bytes += "'";
    std::array<std::int32_t, 5> ints{};
    char name[16];
    std::int8_t small = 0;
    const ListTarget t[] = {ListTarget::I32(ints[0]), ListTarget::Txt(name, 16), ListTarget::I8(small),
                            ListTarget::I32(ints[1])};
    StringLines a(bytes);
    IoStatus st;
    if (!ReadListFrom(a, t, st)) {
      EXPECT_TRUE(st.failed);
    }
    StringLines b(bytes);
    IoStatus st2;
    if (!ReadIntsFrom(b, ints.data(), ints.size(), st2)) {
      EXPECT_FALSE(st2.message.empty());
    }
  }
}

// ---------------------------------------------------------------- on a unit
TEST(ListInputOnAUnit, QuotedNameFromAFile) {
  zqtest::TempDir dir;
  const std::string path = dir.file("ZQ3.ini");
  zqtest::WriteFile(path, "'my runs/pocket one.nml'  ! anything after the first value\n12 13\n");
  IoStatus st;
  ASSERT_TRUE(Open(11, path, {Status::Old, Access::Sequential, Action::Read}, &st)) << st.message;
  char name[79];
  const ListTarget t = ListTarget::Txt(name, sizeof name);
  ASSERT_TRUE(ReadList(11, {&t, 1}, &st)) << st.message;
  EXPECT_EQ(std::string(Trimmed(name, sizeof name)), "my runs/pocket one.nml");
  std::int32_t v[2] = {};
  ASSERT_TRUE(ReadInts(11, v, 2, &st)) << st.message;
  EXPECT_EQ(v[0], 12);
  EXPECT_EQ(v[1], 13);
  EXPECT_FALSE(ReadInts(11, v, 1, &st));
  EXPECT_TRUE(st.eof);
  Close(11);
}

TEST(ListInputOnAUnitDeathTest, FailureWithoutStatusEndsTheRun) {
  // The failure line goes to the console (standard output); the death test
  // looks at standard error, so the child sends one to the other.
  zqtest::TempDir dir;
  const std::string bad = dir.file("bad.txt");
  const std::string shorter = dir.file("short.txt");
  zqtest::WriteFile(bad, "1 2 x\n");
  zqtest::WriteFile(shorter, "1 2\n");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Open(11, bad, {Status::Old, Access::Sequential, Action::Read});
        std::int32_t v[3];
        ReadInts(11, v, 3);
        std::exit(0);
      },
      testing::ExitedWithCode(2), "bad.txt.*\"x\" is not an integer");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Open(11, shorter, {Status::Old, Access::Sequential, Action::Read});
        std::int32_t v[9];
        ReadInts(11, v, 9);
        std::exit(0);
      },
      testing::ExitedWithCode(2), "short.txt.*end of the input");
}

}  // namespace
}  // namespace zq::io
