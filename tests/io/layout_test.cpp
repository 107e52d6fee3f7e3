// Layout strings: parsing, the output walk and the edit of each field, checked
// through Format, which returns exactly the lines a write would produce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io/io.h"
#include "io/layout.h"
#include "testutil.h"

namespace zq::io {
namespace {

struct Case {
  const char* layout;
  std::vector<Item> items;
  std::string expected;
};

void CheckAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.layout, std::span<const Item>(c.items)), c.expected) << "layout " << c.layout;
  }
}

const std::int32_t kOneTo30[30] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

TEST(LayoutWrite, LinesOfTheReport) {
  const std::string stamp = "2024.08.05.1729.33.250";
  const std::string name54 = "zq-rc-with-a-very-long-program-name-of-54-characters..";
  ASSERT_EQ(name54.size(), 54u);
  CheckAll({
      {"('Clock',SP,i3.2,S,':',f31.3,' sec')", {0, 0.0}, "Clock+00:" + std::string(26, ' ') + "0.000 sec"},
      {"('Clock',SP,i3.2,S,':',f31.3,' sec')", {-3, 12.5}, "Clock-03:" + std::string(25, ' ') + "12.500 sec"},
      {"('Clock',SP,i3.2,S,':',f31.3,' sec')", {10, 123456789.0126}, "Clock+10:" + std::string(18, ' ') + "123456789.013 sec"},
      {"('Ut         = '    ,i2)", {100}, "Ut         = **"},
      {"('Ut         = '    ,i2)", {16}, "Ut         = 16"},
      {"('cOutFile   = ',:,79a1)", {}, "cOutFile   = "},
      {"('cOutFile   = ',:,79a1)", {Item::Chars("Run-Summary.")}, "cOutFile   = Run-Summary."},
      {"(a22,'  Begin:  ',a22,1x,a22)", {stamp, name54, "v1.07"},
       stamp + "  Begin:  " + name54.substr(0, 22) + " " + std::string(17, ' ') + "v1.07"},
      {"('ImportEin done @L769'))", {}, "ImportEin done @L769"},
      {"('RuDO\\nRunSec()@L223: possible seconds timing error:')", {},
       "RuDO\\nRunSec()@L223: possible seconds timing error:"},
      {"(8x,2('         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\'))", {},
       std::string(8, ' ') + "         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\" + "         \\sx\\qn\\qd\\tr\\bl\\ml\\th\\hn\\"},
      {"('   %ZoneFound    =',i40             )", {std::int64_t{3674160}},
       "   %ZoneFound    =" + std::string(33, ' ') + "3674160"},
      {"('%H8     =',i25,'   Rtot8  =',i25)", {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
       "%H8     =      9223372036854775807   Rtot8  =     -9223372036854775808"},
      {"('    if @78654.469/sec =',f16.3,' sec')", {43046721.0 / 78654.469}, "    if @78654.469/sec =         547.289 sec"},
      {"( 'de-recur :',3i3,f24.1,' *',i3,' + ^> =',f24.1)", {2, 8, 24, 6.0e21, 7, 1.0e23},
       "de-recur :  2  8 246000000000000000000000.0 *  7 + ^> =************************"},
      {"(/'Set up Sr as a direct access file:  Unit=',i2)", {18}, "\nSet up Sr as a direct access file:  Unit=18"},
      {"('%Mused  = ',i2,2x,'%MC(1:',i2,') =',:,30a2)", {3, 3, "1", "B", "12"}, "%Mused  =  3  %MC(1: 3) = 1 B12"},
  });
}

TEST(LayoutWrite, ValuesBeyondTheItemsRevertToTheRightmostGroup) {
  const std::string first24 = " 1, 2, 3, 4, 5, 6, 7, 8, 9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24";
  CheckAll({
      // The write stops at the i2 that finds no value: the ',' before it is written.
      {"( :,i2, 23(',',i2))", {Item::Ints(kOneTo30, 30)}, first24 + "\n,25,26,27,28,29,30,"},
      {"( :,i2, 23(',',i2))", {Item::Ints(kOneTo30, 24)}, first24},
      {"( :,i2, 23(',',i2))", {}, ""},
      {"('   %V(1:Vtot)    =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(kOneTo30, 27)},
       "   %V(1:Vtot)    =   1, 2, 3, 4, 5, 6, 7, 8, 9,10\n"
       "                   ,11,12,13,14,15,16,17,18,19,20\n"
       "                   ,21,22,23,24,25,26,27,"},
      {"('   %V(1:Vtot)    =  ',:,i2,9(',',i2),2(/19x,10(',',i2)))", {Item::Ints(kOneTo30, 8)},
       "   %V(1:Vtot)    =   1, 2, 3, 4, 5, 6, 7, 8,"},
      // The group's repeat count holds again after the reversion.
      {"('<',2(i2),'|',2(i1),'>')", {Item::Ints(kOneTo30, 8)}, "< 1 2|34>\n56>\n78>"},
      {"(2(i1,2(i2)))", {Item::Ints(kOneTo30, 7)}, "1 2 34 5 6\n7"},
      // No group: back to the start.
      {"(i2,i3)", {1, 2, 3, 4, 5}, " 1  2\n 3  4\n 5"},
      // Values that no item can take are dropped, not looped over.
      {"('x')", {1, 2, 3}, "x"},
      {"(i2,3('x'))", {1, 2, 3}, " 1xxx"},
  });
}

TEST(LayoutWrite, NestedGroupsOfOneItem) {
  CheckAll({
      // A group of one item inside another: six values a pass, then the reversion.
      {"(2(3(i2)))", {Item::Ints(kOneTo30, 8)}, " 1 2 3 4 5 6\n 7 8"},
      {"(2(3(i2)),'end')", {Item::Ints(kOneTo30, 4)}, " 1 2 3 4"},
      {"(2(3(i2)),'end')", {Item::Ints(kOneTo30, 6)}, " 1 2 3 4 5 6end"},
      // The text before each value is written before the value is looked for.
      {"(2(2('ab',i1)))", {Item::Ints(kOneTo30, 5)}, "ab1ab2ab3ab4\nab5ab"},
      {"(2(2('ab',i1)))", {}, "ab"},
      {"(3'ab',i2)", {7}, "ababab 7"},
  });
}

TEST(LayoutWrite, TextsTooLongToRideAlongAreWrittenAsTheyStand) {
  const std::string x200(200, 'x');
  const std::string x300(300, 'x');
  const std::string b100(100, ' ');
  struct Long {
    std::string layout;
    std::vector<Item> items;
    std::string expected;
  };
  const Long cases[] = {
      {"('" + x300 + "',i3)", {7}, x300 + "  7"},
      {"('" + x300 + "',i3)", {}, x300},
      {"('" + x200 + "',100x,i2)", {7}, x200 + b100 + " 7"},
      {"('" + x200 + "',100x,:,i2)", {}, x200 + b100},
  };
  for (const Long& c : cases) {
    EXPECT_EQ(Format(c.layout, std::span<const Item>(c.items)), c.expected) << "layout " << c.layout.substr(0, 40);
  }
}

TEST(LayoutWrite, ItemsRunningOutAndColons) {
  CheckAll({
      {"(i2,'x',i2,'y')", {1}, " 1x"},
      {"(i2,:,'x')", {1}, " 1"},
      {"(i2,:,'x')", {1, 2}, " 1x\n 2"},
      {"('a',3x)", {}, "a   "},
      {"('a',3x,:,'b')", {}, "a   "},
      {"(/)", {}, "\n"},
      {"(//)", {}, "\n\n"},
      {"('a',/,'b')", {}, "a\nb"},
      {"('a'/'b'//'c')", {}, "a\nb\n\nc"},
      {"(2/)", {}, "\n\n"},
      {"(i4)", {}, ""},
      {"()", {}, ""},
      // Texts and blanks before an item are written before it looks for its value.
      {"(2(1x,a1))", {}, " "},
      {"('x',3i2)", {1}, "x 1"},
      {"(3('ab',i1))", {1, 2}, "ab1ab2ab"},
      {"(i1,2(',',i1))", {1, 2, 3, 4, 5, 6}, "1,2,3\n,4,5\n,6,"},
      {"(3(i1),'|')", {1, 2, 3, 4, 5, 6, 7}, "123|\n456|\n7"},
      {"(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))", {5, "abc", -7, 3, Item::Chars("1B")},
       "          5          abc          -7  3  1 B "},  // the 1x before a third a1 is written
      {"(i11,1x,a12,1x,i11,1x,i2,1x,:,22(1x,a1))", {5, "abc", -7, 0}, "          5          abc          -7  0 "},
      // Held lines: Format adds no marker, and no final line end is cut.
      {"(i4,\\)", {1}, "   1"},
      {"(a1,i8/,20x,',',\\      )", {"x", 5}, "x       5\n" + std::string(20, ' ') + ","},
  });
}

TEST(LayoutWrite, IntegerFields) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::int64_t small = std::numeric_limits<std::int64_t>::min();
  CheckAll({
      {"(i2.2)", {7}, "07"},
      {"(SP,i3.2)", {0}, "+00"},
      {"(SP,i3.2)", {-3}, "-03"},
      {"(SP,i3.2,S,i3)", {5, 5}, "+05  5"},
      {"(i3.3)", {-7}, "***"},
      {"(i4.0)", {0}, "    "},
      {"(i4.0)", {3}, "   3"},
      {"(i1)", {10}, "*"},
      {"(i2)", {-9}, "-9"},
      {"(i2)", {-10}, "**"},
      {"(SP,i2)", {10}, "**"},
      {"(i20)", {small}, "-9223372036854775808"},
      {"(i19)", {small}, "*******************"},
      {"(i19)", {big}, "9223372036854775807"},
      {"(i0,'|',i0)", {-42, 0}, "-42|0"},
      {"(i6.5)", {-42}, "-00042"},
      {"(3i3)", {Item::Ints(std::vector<std::int8_t>{-128, 127, 0}.data(), 3)}, "***127  0"},
  });
}

// The walk builds the usual fields in place (integers up to 32 columns, a
// text cut or padded, a1 taken a run of characters at a time): their edges.
TEST(LayoutWrite, FieldsBuiltInPlace) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::int64_t small = std::numeric_limits<std::int64_t>::min();
  CheckAll({
      {"(i3)", {999}, "999"},
      {"(i3)", {1000}, "***"},
      {"(i3)", {-99}, "-99"},
      {"(i3)", {-100}, "***"},
      {"(i8)", {12345678}, "12345678"},
      {"(i8)", {-1234567}, "-1234567"},
      {"(i4.4)", {12}, "0012"},
      {"(i21.20)", {-1}, "-00000000000000000001"},
      // Either side of 32 bits, where the digits change their arithmetic.
      {"(i10)", {std::int64_t{4294967295}}, "4294967295"},
      {"(i10)", {std::int64_t{4294967296}}, "4294967296"},
      {"(i10)", {std::int64_t{-4294967296}}, "**********"},
      {"(i11)", {std::int64_t{-4294967296}}, "-4294967296"},
      {"(SP,i20)", {big}, "+9223372036854775807"},
      {"(SP,i19)", {big}, "*******************"},
      {"(i32)", {small}, std::string(12, ' ') + "-9223372036854775808"},
      {"(a20,'|',a17,'|',a16,'|',a3)", {"abcdefghijklmnopq", "abcdefghijklmnopq", "abcdefghijklmnopq", "ab"},
       "   abcdefghijklmnopq|abcdefghijklmnopq|abcdefghijklmnop| ab"},
      // a1 runs across sequences, an empty one, a text and a number.
      {"(10(1x,a1))", {Item::Chars("abc"), Item::Chars(""), Item::Chars("de"), "xyz", 5}, " a b c d e x * "},
      {"('[',5a1,']')", {Item::Chars("ab"), Item::Chars("cdefg")}, "[abcde]\n[fg"},
      {"(3a2)", {Item::Chars("ab"), "cde"}, " a bcd"},
      {"(a1,a)", {Item::Chars("xy")}, "xy"},
  });
}

// Lines far longer than the buffer a write starts with.
TEST(LayoutWrite, LongLines) {
  std::string chars;
  for (int k = 0; k < 700; ++k) chars += static_cast<char>('a' + k % 26);
  std::string spaced;
  for (char c : chars) spaced += std::string(" ") + c;
  const std::string text(10000, 't');
  CheckAll({
      {"(700a1)", {Item::Chars(chars)}, chars},
      {"(700(1x,a1))", {Item::Chars(chars)}, spaced},
      {"(800(1x,a1))", {Item::Chars(chars)}, spaced + " "},
      {"(a,'|')", {text}, text + "|"},
      {"(5000x,'|')", {}, std::string(5000, ' ') + "|"},
      {"(i5,9000('-'))", {1}, "    1" + std::string(9000, '-')},
  });
}

// Whether a write leaves its line open shows in where the next write goes.
TEST(LayoutWrite, HoldThenColon) {
  zqtest::TempDir dir;
  const std::string name = dir.file("held.txt");
  ASSERT_TRUE(Open(30, name, {Status::Replace, Access::Sequential, Action::Write}));
  Write(30, "(i2,\\,:,i3)", {1});  // the colon that ends the write keeps the hold
  Write(30, "('|')");
  Write(30, "(i2,\\,'x',:,i3)", {1});  // a text after the hold ends it
  Write(30, "('|')");
  Write(30, "(i2,\\,1x,:,i3)", {1});
  Write(30, "('|')");
  Close(30);
  EXPECT_EQ(zqtest::ReadFile(name), " 1|\n 1x\n|\n 1 \n|\n");
}

TEST(LayoutWrite, RealFieldsRoundOnTheBinaryValue) {
  const double inf = std::numeric_limits<double>::infinity();
  CheckAll({
      {"(f6.3)", {-0.0}, "-0.000"},
      {"(f5.3)", {-0.0}, "-.000"},
      {"(f6.3)", {-0.0001}, "-0.000"},
      {"(f5.3)", {0.5}, "0.500"},
      {"(f4.3)", {0.5}, ".500"},
      {"(f5.3)", {-0.5}, "-.500"},
      {"(f4.3)", {-0.5}, "****"},
      {"(f3.2)", {-0.001}, "***"},
      {"(f3.1)", {-0.04}, "-.0"},
      {"(f4.0)", {2.5}, "  2."},
      {"(f4.0)", {3.5}, "  4."},
      {"(f4.0)", {0.4}, "  0."},
      {"(f1.0)", {0.0}, "*"},
      {"(f5.2)", {0.125}, " 0.12"},
      {"(f5.2)", {0.375}, " 0.38"},
      {"(f16.3)", {12345.6785}, "       12345.678"},  // the double lies below ...6785
      {"(f5.1)", {99.96}, "100.0"},
      {"(f4.1)", {99.96}, "****"},
      {"(f8.3)", {1e10}, "********"},
      {"(f24.1)", {1e23}, std::string(24, '*')},
      {"(SP,f6.2)", {1.5}, " +1.50"},
      {"(SP,f6.2)", {0.0}, " +0.00"},
      {"(f10.3)", {inf}, "  Infinity"},
      {"(f10.3)", {-inf}, " -Infinity"},
      {"(f5.3)", {inf}, "  Inf"},
      {"(f3.1)", {-inf}, "***"},
      {"(f10.3)", {std::nan("")}, "       NaN"},
      {"(f8.1)", {std::numeric_limits<double>::max()}, "********"},
      {"(f0.2)", {-2.5}, "-2.50"},
      {"(2f20.3)", {1.0, -2.0}, "               1.000              -2.000"},
  });
}

TEST(LayoutWrite, TextFieldsAndWrongKinds) {
  CheckAll({
      {"(a3)", {"abcdef"}, "abc"},
      {"(a8)", {"abc"}, "     abc"},
      {"(a,'|',a)", {"hello", ""}, "hello|"},
      // The a1 that finds no fourth character ends the write before ']'.
      {"('[',20a1,']')", {Item::Chars("abc")}, "[abc"},
      {"('[',3a1,']')", {Item::Chars("abc")}, "[abc]"},
      {"(a1,i2)", {Item::Chars(""), "x", Item::Chars(""), 5}, "x 5"},
      {"('It''s',\"-\"\"-\")", {}, "It's-\"-"},
      // An item of the wrong kind shows as asterisks, never as a guess.
      {"(i3,'|',a4,'|',i2)", {"ab", 5, 2.5}, "***|****|**"},
      {"(a)", {7}, "*"},
      {"(f5.1)", {2}, "  2.0"},
      // Case and blanks do not matter outside quotes.
      {"(I3,A2,F5.1,2X,Sp,I2)", {1, "ab", 1.25, 3}, "  1ab  1.2  +3"},
      {"( 1 0 x , 'a' )", {}, "          a"},
  });
}

TEST(LayoutParse, MalformedLayoutsNameTheFaultAndColumn) {
  const std::string deep = std::string(18, '(') + "i1" + std::string(18, ')');
  const struct {
    std::string layout;
    std::string fault;
  } cases[] = {
      {"", "starts with '(' at column 1"},
      {"i2", "starts with '(' at column 1"},
      {"(i2", "ends before its closing ')' at column 4"},
      {"(i2,,i3)", "missing before ',' at column 5"},
      {"(,i2)", "missing before ',' at column 2"},
      {"(i2,)", "missing after ',' at column 5"},
      {"(i1001)", "width is beyond the limit"},
      {"(f5)", "needs its digits"},
      {"(i2.)", "digits are missing"},
      {"(a0)", "width of at least 1"},
      {"(0i2)", "at least 1"},
      {"(200000i2)", "too large"},
      {"(i3.4)", "m <= w"},
      {"(2:)", "no repeat count"},
      {"(q)", "'q' is not a layout item at column 2"},
      {"(e10.3)", "'e' is not a layout item"},
      {"('abc)", "no closing quote"},
      {"(i", "a field width is missing"},
      {deep, "nested too deeply"},
      {"(1000(1000(1000('x'))))", "multiply beyond the limit"},
  };
  for (const auto& c : cases) {
    Layout l;
    std::string error;
    EXPECT_FALSE(ParseLayout(c.layout, l, error)) << c.layout;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.layout << " -> " << error;
  }
}

TEST(LayoutParse, OpsAndReversionPoint) {
  Layout l;
  std::string error;
  ASSERT_TRUE(ParseLayout("( :,i2, 23(',',i2))", l, error)) << error;
  // The group of one item becomes that item, 23 times, each after its ','.
  ASSERT_EQ(l.ops.size(), 4u);
  EXPECT_EQ(l.ops[0].code, OpCode::Colon);
  EXPECT_EQ(l.ops[1].edit, EditKind::Int);
  EXPECT_EQ(l.ops[2].edit, EditKind::Int);
  EXPECT_EQ(l.ops[2].repeat, 23);
  EXPECT_TRUE(l.ops[2].each);
  EXPECT_EQ(l.texts.substr(l.ops[2].arg, l.ops[2].len), ",");
  EXPECT_EQ(l.ops[3].code, OpCode::End);
  EXPECT_EQ(l.revert, 2);
  EXPECT_TRUE(l.revert_has_data);
  ASSERT_TRUE(ParseLayout("(i2,3('x'))", l, error));
  EXPECT_TRUE(l.has_data);
  EXPECT_FALSE(l.revert_has_data);
  // Groups of more than one item keep their Open and Close, pointing at each other.
  ASSERT_TRUE(ParseLayout("('a',2(i2,'b'),i1)", l, error));
  ASSERT_EQ(l.ops.size(), 7u);
  EXPECT_EQ(l.ops[1].code, OpCode::Open);
  EXPECT_EQ(l.ops[1].arg, 4u);
  EXPECT_EQ(l.ops[4].code, OpCode::Close);
  EXPECT_EQ(l.ops[4].arg, 1u);
  EXPECT_EQ(l.revert, 1);
}

TEST(LayoutCache, OneParsePerTextAndStableReferences) {
  const Layout& a = GetLayout("(i5,'cache')");
  const Layout& b = GetLayout(std::string("(i5,'cache')"));
  EXPECT_EQ(&a, &b);
  // The same buffer holding another layout must not be mistaken for the last one.
  std::string buf = "(i3)";
  EXPECT_EQ(Format(buf, {7}), "  7");
  buf[2] = '4';
  EXPECT_EQ(Format(buf, {7}), "   7");
  for (int k = 0; k < 200; ++k) GetLayout("(i" + std::to_string(k + 1) + ")");
  EXPECT_EQ(&GetLayout("(i5,'cache')"), &a);
}

TEST(LayoutCacheDeathTest, MalformedLayoutEndsTheRunQuotingIt) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the failure line goes to the console, standard output
        GetLayout("(i2,q)");
      },
      testing::ExitedWithCode(2), "malformed layout \"\\(i2,q\\)\": 'q' is not a layout item at column 5");
}

TEST(WriteText, FirstLinePaddedOrCut) {
  char field[12];
  WriteText(field, sizeof field, "('Sr(',i1,'):')", {3});
  EXPECT_EQ(std::string(field, sizeof field), "Sr(3):      ");
  WriteText(field, sizeof field, "('MinStepSolver @L373: Sr(',i15,'):')", {3});
  EXPECT_EQ(std::string(field, sizeof field), "MinStepSolve");
  WriteText(field, sizeof field, "('ab'/'cd')", {});
  EXPECT_EQ(std::string(field, sizeof field), "ab          ");
  char stamp[22];
  WriteText(stamp, sizeof stamp, "(i4,'.',i2.2,'.',i2.2,'.',i2.2,i2.2,'.',i2.2,'.',i3.3)", {2025, 1, 5, 19, 46, 7, 3});
  EXPECT_EQ(std::string(stamp, sizeof stamp), "2025.01.05.1946.07.003");
}

TEST(TextFields, TrimmedLengthAndSetText) {
  EXPECT_EQ(TrimmedLength("abc  ", 5), 3u);
  EXPECT_EQ(TrimmedLength("ab\0\0 ", 5), 2u);
  EXPECT_EQ(TrimmedLength("     ", 5), 0u);
  EXPECT_EQ(TrimmedLength(" a", 2), 2u);
  char f[5];
  SetText(f, 5, "xy");
  EXPECT_EQ(std::string(f, 5), "xy   ");
  SetText(f, 5, "abcdefg");
  EXPECT_EQ(std::string(f, 5), "abcde");
  EXPECT_EQ(Trimmed(f, 5), "abcde");
}

}  // namespace
}  // namespace zq::io
