// Namelist input: a small group of every item kind, a table of good texts
// with the values they leave, a table of faulty texts with what the
// assignments before the fault left, and garbage that must only fail.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "io/io.h"
#include "io/tokenizer.h"
#include "testutil.h"

namespace zq::io {
namespace {

// A record shaped like the configuration: scalars of every width, integer
// arrays, a text and a text array, and an array whose subscripts start at -1.
struct Rec {
  std::int32_t UtIn;
  std::int32_t iType;
  std::int64_t Zonebimsize;
  std::int16_t Mtotvis;
  std::int8_t Vtotshow;
  std::int32_t V[27];
  std::int8_t MCvis[10];
  char cTitle[20];
  char cZr[3][8];
  std::int32_t Sym[5];  // subscripts -1..3

  bool operator==(const Rec& o) const { return std::memcmp(this, &o, sizeof(Rec)) == 0; }
};

// The starting values make a stray write visible. Text bytes are '.', while a stored text is
// padded with blanks, so an untouched text differs from one set to ''. V(i) is 100 + i and Sym
// starts at 50, so a value put at a wrong subscript shows up as well.
Rec Fresh() {
  Rec r;
  // All members are set below; what this line adds is defined padding bytes, which the memcmp in
  // operator== also looks at.
  std::memset(&r, 0, sizeof r);
  r.UtIn = -1;
  r.iType = -1;
  r.Zonebimsize = -1;
  r.Mtotvis = -1;
  r.Vtotshow = -1;
  for (int i = 0; i < 27; ++i) r.V[i] = 100 + i + 1;  // V(i) = 100 + i: "unchanged" is visible
  for (int i = 0; i < 10; ++i) r.MCvis[i] = static_cast<std::int8_t>(i + 1);
  std::memset(r.cTitle, '.', sizeof r.cTitle);
  std::memset(r.cZr, '.', sizeof r.cZr);
  for (int i = 0; i < 5; ++i) r.Sym[i] = 50 + i;
  return r;
}

// The table holds addresses inside r, so r must outlive it and stay where it is. Each kind has to
// match the width of the member it points at, since one table takes addresses of different types.
// For arrays the two numbers after the address are the subscript bounds: V has 1..27, and Sym has
// -1..3, so Sym(-1) is r.Sym[0]. The last number of a text item is its length in characters.
std::array<NmlItem, 10> Items(Rec& r) {
  using K = NmlItem::Kind;
  // These are the names the input text uses, and they need not match the members: Ein%cZrFilename
  // fills cZr. The expected messages quote them too, so renaming an item means changing the tables
  // of texts below.
  return {{
      {"UtIn", K::Int32, &r.UtIn},
      {"Ein%iType", K::Int32, &r.iType},
      {"Ein%Zonebimsize", K::Int64, &r.Zonebimsize},
      {"Ein%Mtotvis", K::Int16, &r.Mtotvis},
      {"Ein%Vtotshow", K::Int8, &r.Vtotshow},
      {"Ein%V", K::Int32, r.V, 1, 27, false},
      {"Ein%MCvis", K::Int8, r.MCvis, 1, 10, false},
      {"Ein%cTitle", K::Text, r.cTitle, 1, 1, true, sizeof r.cTitle},
      {"Ein%cZrFilename", K::Text, r.cZr, 1, 3, false, 8},
      {"Sym", K::Int32, r.Sym, -1, 3, false},
  }};
}

// The tests compare records through this text, so a failure prints which values differ. It has to
// show every member, because one left out would go unchecked.
std::string Dump(const Rec& r) {
  std::ostringstream o;
  // int{} is needed because a stream prints an int8_t as a character: 65 would come out as A.
  o << "UtIn=" << r.UtIn << " iType=" << r.iType << " Zonebimsize=" << r.Zonebimsize << " Mtotvis=" << r.Mtotvis
    << " Vtotshow=" << int{r.Vtotshow} << "\nV=";
  for (int v : r.V) o << v << ' ';
  o << "\nMCvis=";
  // Taking each int8_t as an int makes it print as a number.
  for (int v : r.MCvis) o << v << ' ';
  // The char arrays have no terminating zero, so their lengths are passed. The three texts of cZr
  // lie one after another and print as one run of 24 characters.
  o << "\ncTitle=[" << std::string(r.cTitle, sizeof r.cTitle) << "] cZr=[" << std::string(&r.cZr[0][0], sizeof r.cZr)
    << "]\nSym=";
  for (int v : r.Sym) o << v << ' ';
  return o.str();
}

// Builds the expected form of a stored text: blanks over the whole length, then as many characters
// as fit, with no terminating zero. "twolines" in 20 characters gets 12 blanks after it;
// "Pocket-Ein.bim" in 8 is cut to "Pocket-E".
void SetChars(char* dst, std::size_t len, std::string_view s) {
  std::memset(dst, ' ', len);
  std::memcpy(dst, s.data(), std::min(len, s.size()));
}

// Everything one read leaves behind. The record is kept on failure too, because the faulty texts
// are also judged by what was stored before the fault.
struct Outcome {
  bool ok;
  IoStatus st;
  Rec rec;
};

// Reads one text as group NnNml into a fresh record. Taking a std::string lets the garbage test
// pass texts with zero bytes inside; a text given as a char pointer ends at its first zero byte.
Outcome ReadGroup(const std::string& text) {
  Outcome out{false, {}, Fresh()};
  // The items point into out.rec, so they are built from the record that is returned, after it has
  // its starting values.
  auto items = Items(out.rec);
  StringLines src(text);
  out.ok = ReadNamelistFrom(src, "NnNml", items, out.st);
  return out;
}

// A text and its effect, written as a change to a fresh record. Whatever the change leaves alone
// must come out of the read untouched, so a case also checks that nothing else was written.
struct GoodCase {
  const char* text;
  std::function<void(Rec&)> change;  // what the read changes in a fresh record
};

TEST(Namelist, GoodTextsSetTheirItems) {
  // A null value moves on one element without storing. In "2*3, 2*, 4" the 3 goes to V(1) and
  // V(2), the two nulls pass over V(3) and V(4), and the 4 lands in V(5). Nulls may even run past
  // the end: 30* on the 27 elements of V is accepted, as nothing has to be stored. A range may
  // also get fewer values than it has elements, so V(2:4) = 1 sets V(2) alone.
  const GoodCase cases[] = {
      // 1: text before the group is passed over; '&' or '$'; any case
      {"&NnNml UtIn = 12 /", [](Rec& r) { r.UtIn = 12; }},
      {"junk line\n! a comment\n  UtIn = 99 is not read here\n&NnNml\n  UtIn = 3\n/", [](Rec& r) { r.UtIn = 3; }},
      {"$NnNml UtIn = 4 $end", [](Rec& r) { r.UtIn = 4; }},
      {"&nnnml utin=5, EIN%ITYPE=6 &END", [](Rec& r) { r.UtIn = 5; r.iType = 6; }},
      {"   &NnNml UtIn=7/", [](Rec& r) { r.UtIn = 7; }},
      {"&Other UtIn=1 /\n&NnNmlX UtIn=2 /\n&NnNml UtIn=8 /", [](Rec& r) { r.UtIn = 8; }},
      {"&NnNml /", [](Rec&) {}},
      {"&NnNml\n/\nUtIn=9", [](Rec&) {}},  // nothing after the group end is read
      // 2: separators, comments, values over lines
      {"&NnNml UtIn=5,Ein%iType=1/", [](Rec& r) { r.UtIn = 5; r.iType = 1; }},
      {"&NnNml\n  UtIn = 12   ! the report file\n  Ein%iType = 5 ! the search\n/",
       [](Rec& r) { r.UtIn = 12; r.iType = 5; }},
      {"&NnNml Ein%V = 1, 2,\n   3\n 4 ! four\n\n 5\n Ein%iType = 2 /",
       [](Rec& r) { r.V[0] = 1; r.V[1] = 2; r.V[2] = 3; r.V[3] = 4; r.V[4] = 5; r.iType = 2; }},
      {"&NnNml ! comment after the group name\nUtIn=1 /", [](Rec& r) { r.UtIn = 1; }},
      // 3: simple items and record components, widths and signs
      {"&NnNml Ein%iType = -4 Ein%Mtotvis = +32767 Ein%Vtotshow = -128 /",
       [](Rec& r) { r.iType = -4; r.Mtotvis = 32767; r.Vtotshow = -128; }},
      {"&NnNml Ein%Zonebimsize = -9223372036854775808 /", [](Rec& r) { r.Zonebimsize = INT64_MIN; }},
      {"&NnNml Ein%Zonebimsize = 11022480 /", [](Rec& r) { r.Zonebimsize = 11022480; }},
      // 4: arrays without subscript, with one, with a range
      {"&NnNml Ein%V = 4 5 6 /", [](Rec& r) { r.V[0] = 4; r.V[1] = 5; r.V[2] = 6; }},
      {"&NnNml Ein%V(3) = 7 8 /", [](Rec& r) { r.V[2] = 7; r.V[3] = 8; }},
      {"&NnNml Ein%V(27) = 1 /", [](Rec& r) { r.V[26] = 1; }},
      {"&NnNml Ein%V ( 2 : 4 ) = 3*9 /", [](Rec& r) { r.V[1] = r.V[2] = r.V[3] = 9; }},
      {"&NnNml Ein%V(2:4) = 1 /", [](Rec& r) { r.V[1] = 1; }},
      {"&NnNml Ein%V(26:) = 1 2 /", [](Rec& r) { r.V[25] = 1; r.V[26] = 2; }},
      {"&NnNml Ein%V(:2) = 5 6 /", [](Rec& r) { r.V[0] = 5; r.V[1] = 6; }},
      {"&NnNml Sym(-1) = 4 /", [](Rec& r) { r.Sym[0] = 4; }},
      {"&NnNml Sym(0:1) = 5 6 /", [](Rec& r) { r.Sym[1] = 5; r.Sym[2] = 6; }},
      {"&NnNml Ein%MCvis = 19 -19 0 /", [](Rec& r) { r.MCvis[0] = 19; r.MCvis[1] = -19; r.MCvis[2] = 0; }},
      // 5: repeat counts, null values
      {"&NnNml Ein%V = 8*1 /", [](Rec& r) { for (int i = 0; i < 8; ++i) r.V[i] = 1; }},
      {"&NnNml Ein%V = 27*0 /", [](Rec& r) { for (int& v : r.V) v = 0; }},
      {"&NnNml Ein%V = 2*3, 2*, 4 /", [](Rec& r) { r.V[0] = r.V[1] = 3; r.V[4] = 4; }},
      {"&NnNml Ein%V = 1,,3 /", [](Rec& r) { r.V[0] = 1; r.V[2] = 3; }},
      {"&NnNml Ein%V = ,5 /", [](Rec& r) { r.V[1] = 5; }},
      {"&NnNml Ein%V = 1, 2, Ein%iType = 3 /", [](Rec& r) { r.V[0] = 1; r.V[1] = 2; r.iType = 3; }},
      {"&NnNml UtIn = 5,, Ein%iType = 1 /", [](Rec& r) { r.UtIn = 5; r.iType = 1; }},  // a spare null harms nothing
      {"&NnNml Ein%V = 30* /", [](Rec&) {}},
      {"&NnNml Ein%V = 99999999999999999999* 99999999999999999999* /", [](Rec&) {}},
      {"&NnNml UtIn = /", [](Rec&) {}},
      // 5: texts in either quote, doubled quotes, quotes keep '!', '/', ',' and '&'
      {"&NnNml Ein%cTitle = 'it''s here' /", [](Rec& r) { SetChars(r.cTitle, 20, "it's here"); }},
      {"&NnNml Ein%cTitle = \"say \"\"hi\"\"\" /", [](Rec& r) { SetChars(r.cTitle, 20, "say \"hi\""); }},
      {"&NnNml Ein%cTitle = 'a! b/c, &end' /", [](Rec& r) { SetChars(r.cTitle, 20, "a! b/c, &end"); }},
      {"&NnNml Ein%cTitle = '2x2x2: every state of the nine' /",
       [](Rec& r) { SetChars(r.cTitle, 20, "2x2x2: every state o"); }},  // cut at 20
      {"&NnNml Ein%cTitle = '' /", [](Rec& r) { SetChars(r.cTitle, 20, ""); }},
      {"&NnNml Ein%cTitle = 'two\nlines' /", [](Rec& r) { SetChars(r.cTitle, 20, "twolines"); }},
      {"&NnNml Ein%cZrFilename = 'a' \"b\" /",
       [](Rec& r) { SetChars(r.cZr[0], 8, "a"); SetChars(r.cZr[1], 8, "b"); }},
      {"&NnNml Ein%cZrFilename(2) = 'Pocket-Ein.bim' /", [](Rec& r) { SetChars(r.cZr[1], 8, "Pocket-E"); }},
      {"&NnNml Ein%cZrFilename = 3*'z' /",
       [](Rec& r) { for (auto& z : r.cZr) SetChars(z, 8, "z"); }},
      {"&NnNml Ein%cZrFilename = , 'q' /", [](Rec& r) { SetChars(r.cZr[1], 8, "q"); }},
      {"&NnNml\r\nUtIn = 6\r\n/\r\n", [](Rec& r) { r.UtIn = 6; }},
  };
  for (const GoodCase& c : cases) {
    const Outcome got = ReadGroup(c.text);
    // The wanted record starts from the same values as the one read, so the two differ only where
    // the read and the listed change disagree.
    Rec want = Fresh();
    c.change(want);
    // The message is printed on failure, since it says why a text that should be good was refused.
    EXPECT_TRUE(got.ok) << c.text << "\n" << got.st.message;
    EXPECT_FALSE(got.st.failed) << c.text;
    EXPECT_EQ(Dump(got.rec), Dump(want)) << c.text;
  }
}

// A faulty text with three things to check: how the fault is classed, what the message says and
// what the record holds afterwards.
struct BadCase {
  const char* text;
  // True when the input ran out before the group began or before it was closed. A text that breaks
  // off inside a subscript, such as "Ein%V(", counts as malformed instead and has false here.
  bool eof;
  // Only a part of the message is given, so the rest of its wording can change without touching
  // the table.
  const char* message_part;
  std::function<void(Rec&)> kept;  // the assignments before the fault
};

// Values are stored one at a time as they are read, and a fault undoes nothing. V(26) = 1 2 3
// therefore leaves V(26) = 1 and V(27) = 2 before the 3 fails, and 28*1 fills all 27 elements
// first.
TEST(Namelist, FaultsFailAndKeepTheAssignmentsBefore) {
  // For texts whose fault comes before anything is stored; the record must then equal a fresh one.
  const auto none = [](Rec&) {};
  // Numbers too long for 64 bits appear as values, subscripts and repeat counts, and must be
  // refused or capped, not wrap around. Two null runs of 99999999999999999999 in a row must still
  // leave the 1 after them without a place. An unclosed quote takes in the lines after it, so the
  // UtIn = 4 that follows 'never closed is text and UtIn stays at -1.
  const BadCase cases[] = {
      // 7: a name not in the group, after valid ones
      {"&NnNml UtIn = 3\n Ein%V = 1 2\n Ein%Foo = 1\n Ein%iType = 2 /", false, "\"Ein%Foo\" is not in the group",
       [](Rec& r) { r.UtIn = 3; r.V[0] = 1; r.V[1] = 2; }},
      {"&NnNml Ein = 1 /", false, "not in the group", none},
      {"&NnNml UtIn=1 Ein%iTypo=1 /", false, "line 1", [](Rec& r) { r.UtIn = 1; }},
      // values that do not fit their item
      {"&NnNml UtIn = 2 Ein%iType = x /", false, "\"x\" is not an integer", [](Rec& r) { r.UtIn = 2; }},
      {"&NnNml Ein%iType = 1.5 /", false, "not an integer", none},
      {"&NnNml Ein%iType = 5x /", false, "not an integer", none},
      {"&NnNml Ein%iType = 'five' /", false, "takes an integer", none},
      {"&NnNml Ein%cTitle = abc /", false, "takes a text in quotes", none},
      {"&NnNml Ein%cTitle = My title /", false, "takes a text in quotes", none},
      {"&NnNml Ein%cZrFilename = 'a' b /", false, "Ein%cZrFilename(2)", [](Rec& r) { SetChars(r.cZr[0], 8, "a"); }},
      {"&NnNml Ein%Vtotshow = 200 /", false, "does not fit Ein%Vtotshow", none},
      {"&NnNml Ein%MCvis = 1 2 300 /", false, "Ein%MCvis(3)", [](Rec& r) { r.MCvis[0] = 1; r.MCvis[1] = 2; }},
      {"&NnNml Ein%Mtotvis = 70000 /", false, "2-byte", none},
      {"&NnNml UtIn = 2147483648 /", false, "does not fit", none},
      {"&NnNml Ein%Zonebimsize = 9223372036854775808 /", false, "does not fit", none},
      {"&NnNml Ein%Zonebimsize = 99999999999999999999999999999 /", false, "does not fit", none},
      {"&NnNml Ein%cTitle = 'a'b /", false, "more values than Ein%cTitle", [](Rec& r) { SetChars(r.cTitle, 20, "a"); }},
      {"&NnNml Ein%V = 0*1 /", false, "repeat count of zero", none},
      // subscripts outside the bounds, or malformed
      {"&NnNml UtIn = 1 Ein%V(28) = 1 /", false, "outside 1..27", [](Rec& r) { r.UtIn = 1; }},
      {"&NnNml Ein%V(0) = 1 /", false, "outside", none},
      {"&NnNml Ein%V(-3) = 1 /", false, "outside", none},
      {"&NnNml Ein%V(99999999999) = 1 /", false, "outside", none},
      {"&NnNml Ein%V(99999999999999999999999999999999) = 1 /", false, "outside", none},
      {"&NnNml Ein%V(2:30) = 1 /", false, "outside", none},
      {"&NnNml Sym(-2) = 1 /", false, "outside -1..3", none},
      {"&NnNml Ein%V(3:1) = 1 /", false, "empty range", none},
      {"&NnNml Ein%V( = 1 /", false, "malformed subscript", none},
      {"&NnNml Ein%V(", false, "malformed subscript", none},
      {"&NnNml Ein%V() = 1 /", false, "malformed subscript", none},
      {"&NnNml Ein%V(1:2:1) = 1 /", false, "malformed subscript", none},
      {"&NnNml Ein%V(-) = 1 /", false, "sign without digits", none},
      {"&NnNml Ein%V(x) = 1 /", false, "malformed subscript", none},
      {"&NnNml UtIn(1) = 3 /", false, "takes no subscript", none},
      // more values than elements from the starting subscript: those that fit are kept
      {"&NnNml Ein%V(26) = 1 2 3 /", false, "more values than Ein%V", [](Rec& r) { r.V[25] = 1; r.V[26] = 2; }},
      {"&NnNml Ein%V(2:3) = ,, 9 /", false, "more values", none},
      {"&NnNml Ein%V = 28*1 /", false, "more values", [](Rec& r) { for (int& v : r.V) v = 1; }},
      {"&NnNml Ein%V = 1000000000000000000000000000000*1 /", false, "more values",
       [](Rec& r) { for (int& v : r.V) v = 1; }},
      {"&NnNml Ein%V = 2*5, 99999999999999999999*, 99999999999999999999*, 1 /", false, "more values",
       [](Rec& r) { r.V[0] = r.V[1] = 5; }},
      {"&NnNml UtIn = 1 2 /", false, "more values than UtIn", [](Rec& r) { r.UtIn = 1; }},
      {"&NnNml Ein%cTitle = 'a' 'b' /", false, "more values", [](Rec& r) { SetChars(r.cTitle, 20, "a"); }},
      // other malformed text
      {"&NnNml UtIn 3 /", false, "'=' expected after UtIn", none},
      {"&NnNml UtIn\n= 3 /", false, "'=' expected", none},
      {"&NnNml 5 = 3 /", false, "where a name is expected", none},
      {"&NnNml = 3 /", false, "where a name is expected", none},
      {"&NnNml UtIn=3 &foo /", false, "where a value is expected", [](Rec& r) { r.UtIn = 3; }},
      {"&NnNml UtIn=3 &foo=1 /", false, "where a value is expected", [](Rec& r) { r.UtIn = 3; }},
      {"&NnNml UtIn=3, &foo", false, "where a value is expected", [](Rec& r) { r.UtIn = 3; }},
      // the end of the input before the group or before its end
      {"", true, "no group &NnNml", none},
      {"\n\n\n", true, "no group", none},
      {"& NnNml UtIn = 3 /", true, "no group", none},  // nothing may stand between '&' and the name
      {"UtIn = 3\n&Other UtIn = 3 /\n", true, "no group", none},
      {"&NnNml UtIn = 3", true, "before the end of group &NnNml", [](Rec& r) { r.UtIn = 3; }},
      {"&NnNml UtIn = 3\n Ein%V = 1,\n", true, "before the end", [](Rec& r) { r.UtIn = 3; r.V[0] = 1; }},
      {"&NnNml Ein%cTitle = 'never closed\n UtIn = 4\n/\n", true, "quoted text", none},
  };
  for (const BadCase& c : cases) {
    const Outcome got = ReadGroup(c.text);
    Rec want = Fresh();
    c.kept(want);
    EXPECT_FALSE(got.ok) << c.text;
    EXPECT_TRUE(got.st.failed) << c.text;
    // Checked in both directions: a malformed text must not pass for an early end of input, nor
    // the reverse.
    EXPECT_EQ(got.st.eof, c.eof) << c.text << "\n" << got.st.message;
    EXPECT_NE(got.st.message.find(c.message_part), std::string::npos) << c.text << "\n" << got.st.message;
    // This is the check that earlier assignments survive and that the faulty one stored no more
    // than the values before its fault.
    EXPECT_EQ(Dump(got.rec), Dump(want)) << c.text;
  }
}

TEST(Namelist, FaultMessagesNameTheLine) {
  const Outcome got = ReadGroup("! settings\n&NnNml\n  UtIn = 12\n  Ein%Mmax = 30\n/\n");
  EXPECT_FALSE(got.ok);
  // The whole message is compared here, so a change of wording, quotes or punctuation fails this
  // test even where the table of faults still passes.
  EXPECT_EQ(got.st.message, "group &NnNml, line 4: \"Ein%Mmax\" is not in the group");
  EXPECT_EQ(got.rec.UtIn, 12);
}

// The texts need no known result: the read has to return, and its result and status have to agree.
// The seed is fixed, so a failing round number leads back to the same text on each run.
TEST(Namelist, GarbageOnlyFails) {
  std::mt19937 rng(77);
  const std::string pieces[] = {"&NnNml ", "Ein%V", "(", ")", ":", "=", "'", "\"", "*", ",", "/", "!", "\n",
                                " ", "1", "99999999999999999999", "-", "UtIn", "&end", "$", "\0", "\xff", "Sym"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // Even rounds use raw bytes, odd rounds a mix of valid pieces. Raw bytes seldom get past the
    // search for the group name, while the pieces reach the code for subscripts, quotes and repeat
    // counts.
    if (round % 2 == 0) {
      // Raw bytes, as when a binary file is named as the namelist file.
      text.resize(rng() % 4000);
      for (char& ch : text) ch = static_cast<char>(rng() & 0xff);
      // Every fourth round puts the group name in front, so that raw bytes are also read as the
      // inside of a group.
      if (round % 4 == 0) text = "&NnNml " + text;
    } else {
      text = "&NnNml ";
      const int n = static_cast<int>(rng() % 40);
      // Between 0 and 39 pieces are joined with nothing put between them, so they also run
      // together into names and numbers that no case above lists.
      for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
    }
    const Outcome got = ReadGroup(text);
    // Garbage may happen to be a valid group; otherwise the read fails and says why.
    EXPECT_EQ(got.ok, !got.st.failed) << round;
    // A good result needs no further check, as the record may then hold whatever the random text
    // assigned.
    if (!got.ok) {
      EXPECT_FALSE(got.st.message.empty()) << round;
    }
  }
}

// ---------------------------------------------------------------- on a unit
TEST(NamelistOnAUnit, ReadsTheGroupFromAFile) {
  zqtest::TempDir dir;
  const std::string path = dir.file("pocket.nml");
  // Lines end in CR LF here, and neither the comments nor the values may pick up the CR. The title
  // has double quotes inside single ones, which stay in the text as they are.
  zqtest::WriteFile(path,
                    "! The 2x2x2 puzzle, searched whole\r\n"
                    "&NnNml\r\n"
                    "  UtIn          = 12                ! the report goes to a file\r\n"
                    "  Ein%cTitle    = '2x2x2 \"-\" moves'\r\n"
                    "  Ein%V         = 1, 2, 3, 4, 5, 6, 7\r\n"
                    "/\r\n");
  Rec r = Fresh();
  auto items = Items(r);
  IoStatus st;
  // ASSERT stops the test if the file can't be opened, since the read after it would only report a
  // second failure.
  ASSERT_TRUE(Open(11, path, {Status::Old, Access::Sequential, Action::Read}, &st)) << st.message;
  ASSERT_TRUE(ReadNamelist(11, "NnNml", items, &st)) << st.message;
  Close(11);
  EXPECT_EQ(r.UtIn, 12);
  // The title has 15 characters, so 5 blanks fill it up to 20.
  EXPECT_EQ(std::string(r.cTitle, 20), "2x2x2 \"-\" moves     ");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.V[i], i + 1);
  // Seven values were given, so V(8) still has its starting value of 100 + 8.
  EXPECT_EQ(r.V[7], 108);
}

// googletest runs suites whose names end in DeathTest before the others, which is why this one is
// kept apart from NamelistOnAUnit.
TEST(NamelistOnAUnitDeathTest, FailureWithoutStatusEndsTheRun) {
  zqtest::TempDir dir;
  const std::string path = dir.file("faulty.nml");
  zqtest::WriteFile(path, "&NnNml UtIn = 12 Ein%Nothing = 1 /\n");
  // The block runs in a child process. With no status passed, the faulty read must end that
  // process with code 2; if it returned, the exit(0) would give the wrong code and fail the test.
  // EXPECT_EXIT matches its pattern against standard error only, so standard output is sent there
  // first. The pattern wants the file name ahead of the item name.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the failure line goes to the console
        Rec r = Fresh();
        auto items = Items(r);
        Open(11, path, {Status::Old, Access::Sequential, Action::Read});
        ReadNamelist(11, "NnNml", items);
        std::exit(0);
      },
      testing::ExitedWithCode(2), "faulty.nml.*Ein%Nothing");
}

}  // namespace
}  // namespace zq::io
