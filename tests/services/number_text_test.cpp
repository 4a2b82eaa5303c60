// The first field of a typed line and the number at the start of a text.
#include <gtest/gtest.h>

#include <string>

#include "input.h"

namespace {

struct FieldCase {
  std::string line;
  std::string field;
};

TEST(FirstField, ReadsTheLineLikeOneLineOfCommaSeparatedValues) {
  const FieldCase cases[] = {
      {"2,5", "2"},
      {"   1.5", "1.5"},
      {"\t \t1.5 ,2", "1.5 "},  // blanks and tabs before go, blanks at the end stay
      {"a b,c", "a b"},
      {"\"3\"", "3"},
      {"  \"a, b\",c", "a, b"},
      {"\"3\"4,5", "3"},  // after the closing quote the rest is dropped
      {"\"open, never closed", "open, never closed"},
      {"\"\"", ""},
      {"ab\"cd\",e", "ab\"cd\""},  // a quote inside an unquoted field is kept
      {",5", ""},
      {"", ""},
      {"    ", ""},
      {"\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(firstField(c.line), c.field) << "line [" << c.line << "]";
}

TEST(FirstField, IsCutAfter4096Characters) {
  const std::string exact(4096, 'x');
  EXPECT_EQ(firstField(exact), exact);
  EXPECT_EQ(firstField(exact + "yz"), exact);
  EXPECT_EQ(firstField("  " + exact + "y,z"), exact);
  EXPECT_EQ(firstField("\"" + exact + "y, z\""), exact);
  EXPECT_EQ(firstField(std::string(4095, 'x') + "," + exact), std::string(4095, 'x'));
}

struct NumberCase {
  std::string text;
  double value;
};

TEST(TextToNumber, DecimalNumbersInTheUsualNotation) {
  const NumberCase cases[] = {
      {"2", 2},         {"1.5", 1.5},
      {"   1.5", 1.5},  {"3", 3},
      {"-2", -2},       {"+5", 5},
      {".5", 0.5},      {"5.", 5},
      {"1e1", 10},      {"1E1", 10},
      {"1.5e-1", 0.15}, {"2.5E+3", 2500},
      {"1e10", 1e10},   {"1.2", 1.2},
      {"0.1", 0.1},     {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"12abc", 12},    {"1,5", 1},
      {"1 5", 1},       {"1e", 1},  // an exponent needs digits
      {"1e+", 1},       {"1.5.5", 1.5},
      {"\t5", 5},  // white space after the blanks is part of the usual notation
  };
  for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << "[" << c.text << "]";
}

TEST(TextToNumber, TextWithoutANumberGivesZero) {
  const char* cases[] = {"",    "   ", "abc", "-",   "+",        ".",    "-.", "e5",   "- 3",
                         "inf", "nan", "INF", "NaN", "infinity", "0x10", "&",  "&X10", "$5"};
  // Neither infinities nor hexadecimal: "0x10" reads its 0 and stops at the x.
  for (const char* text : cases) EXPECT_EQ(textToNumber(text), 0.0) << "[" << text << "]";
}

TEST(TextToNumber, AmpersandChoosesHexadecimalOctalOrBinary) {
  const NumberCase cases[] = {
      {"&H10", 16},
      {"&h10", 16},
      {"&Hff", 255},
      {"&HfF", 255},
      {"&O17", 15},
      {"&o17", 15},
      {"&B101", 5},
      {"&b101", 5},
      {"  &H10", 16},
      {"&H7FFFFFFF", 2147483647},
      {"&HFFFFFFFF", -1},  // a signed 32-bit result
      {"&H80000000", -2147483648.0},
      {"&H100000010", 16},  // wraps as it grows
      {"&O37777777777", -1},
      {"&B11111111111111111111111111111110", -2},
      {"&H", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << "[" << c.text << "]";
}

}  // namespace
