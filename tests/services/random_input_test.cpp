// Random input through the line editor and the number reading: a reference editor kept alongside
// the real one, and the first-field and number rules checked on random byte strings.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fake_window.h"
#include "game_state.h"
#include "input.h"
#include "page_reading.h"
#include "rules.h"
#include "screen.h"
#include "window_state.h"

namespace {

constexpr int kColumns = 80;
constexpr int kCells = 80 * 60;

// The editing table, written out on its own so the real editor is checked against it.
struct ModelEditor {
  std::string text;
  std::size_t position = 0;
  std::size_t longest = 0;  // the longest the text has been: what the screen may have shown
  int beeps = 0;

  void apply(int code) {
    if (code & kExtended) {
      const int e = code & 0xFF;
      const std::size_t length = text.size();
      if (e == 0x4B && position > 0) position -= 1;
      if (e == 0x4D && position < length) position += 1;
      if (e == 0x47) position = 0;
      if (e == 0x4F) position = length;
      if (e == 0x48 && position >= 80) position -= 80;
      if (e == 0x50 && position + 80 <= length) position += 80;
      if (e == 0x53) {
        if (position < length) {
          text.erase(position, 1);
        } else {
          ++beeps;
        }
      }
    } else if (code >= 32 && code <= 255) {
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(position), static_cast<char>(code));
      ++position;
    } else if (code == 8) {
      if (position > 0) text.erase(--position, 1);
    } else if (code == 9) {
      const std::size_t blanks = 8 - position % 8;
      text.insert(position, blanks, ' ');
      position += blanks;
    } else if (code == 27) {
      text.clear();
      position = 0;
    }
    if (text.size() > longest) longest = text.size();
  }
};

// The first field as the rule states it, written independently of the game's.
std::string modelFirstField(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string field;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) field += line[i];
  } else {
    for (; i < line.size() && line[i] != ','; ++i) field += line[i];
  }
  if (field.size() > 4096) field.resize(4096);
  return field;
}

int randomCode(std::mt19937& rng) {
  static const int kEditKeys[] = {0x47, 0x48, 0x4B, 0x4D, 0x4F, 0x50, 0x53, 0x6B};
  const int kind = static_cast<int>(rng() % 100);
  int code;
  if (kind < 50) {
    code = 32 + static_cast<int>(rng() % 95);  // printable ASCII
  } else if (kind < 65) {
    code = static_cast<int>(rng() % 256);  // any character byte, controls included
  } else if (kind < 70) {
    static const int kControls[] = {8, 9, 27};
    code = kControls[rng() % 3];
  } else if (kind < 92) {
    code = kExtended | kEditKeys[rng() % 8];
  } else {
    code = kExtended | static_cast<int>(rng() % 256);
  }
  return (code == 13 || code == 10) ? 'x' : code;  // only the last code of a line ends it
}

// Compares the text cells of the work page, from `cell` on, with the glyphs of `shown`.
::testing::AssertionResult cellsShow(long cell, const std::string& shown) {
  return ::cellsShow(workPageIndex(), cell, shown, static_cast<Pixel>(foregroundColour()));
}

TEST(RandomInput, LineEditorAgreesWithTheEditingTable) {
  constexpr std::uint32_t kSeed = 20240611;
  constexpr long kWantedCodes = 100000;
  std::mt19937 rng(kSeed);
  fakeReset();
  openScreen(640, 480, kDepth, 2, 0, 0);
  long codes = 0;
  int checkedScreens = 0;
  int scrolledLines = 0;
  int startedAgainLines = 0;
  for (int line = 0; codes < kWantedCodes; ++line) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", line " + std::to_string(line));
    fakeReset();
    clearWorkPage();
    moveCursor(1 + static_cast<int>(rng() % 60), 1 + static_cast<int>(rng() % 80));
    const bool withPrompt = rng() % 2 == 0;
    const std::int32_t questionMark = rng() % 2 == 0 ? -1 : 0;
    const std::int32_t lineBreak = rng() % 2 == 0 ? -1 : 0;
    const std::string prompt = withPrompt ? "Difficulty? (1=easy, higher = harder)" : "";
    const std::string promptShown = prompt + (questionMark != 0 ? "? " : "");
    bool startedAgain = false;

    std::vector<int> keys(1 + rng() % 400);
    for (int& k : keys) k = randomCode(rng);
    keys.push_back(13);
    codes += static_cast<long>(keys.size());

    ModelEditor model;
    std::size_t next = 0;
    long startCell = -1;
    bool cursorFailed = false;
    // One code per read of the buffer, so the buffer never overflows and the model is exactly
    // one step behind the editor at every poll.
    fakeEveryPoll([&] {
      const int row = cursorRow(), column = cursorColumn();
      if (startCell < 0) startCell = (row - 1) * kColumns + column - 1;
      if (!cursorFailed && (row < 1 || row > 60 || column < 1 || column > 80)) {
        ADD_FAILURE() << "cursor off the grid at " << row << "," << column << " after code "
                      << next;
        cursorFailed = true;
      }
      const bool scrolled = startCell + static_cast<long>(model.longest) >= kCells;
      const long want = startCell + static_cast<long>(model.position);
      if (!cursorFailed && !scrolled && (row - 1) * kColumns + column - 1 != want) {
        ADD_FAILURE() << "cursor at " << row << "," << column << ", the position is cell " << want
                      << " after code " << next;
        cursorFailed = true;
      }
      if (next < keys.size()) {
        fakeType(keys[next]);
        if (keys[next] != 13) model.apply(keys[next]);
        // A line that scrolled the page and is emptied starts again on a clear page, after the
        // prompt printed again at the top.
        if (model.text.empty() && startCell + static_cast<long>(model.longest) >= kCells) {
          startCell = static_cast<long>(promptShown.size());
          model.longest = 0;
          startedAgain = true;
        }
        ++next;
      }
    });
    const std::string field = inputLine(prompt, questionMark, lineBreak);
    ASSERT_EQ(next, keys.size()) << "the line ended before its Enter";
    EXPECT_EQ(field, modelFirstField(model.text));
    EXPECT_EQ(fakeRequests().beeps, model.beeps);
    if (cursorFailed) break;

    const long endCell = startCell + static_cast<long>(model.text.size());
    const bool scrolled = startCell + static_cast<long>(model.longest) >= kCells;
    if (scrolled) {
      ++scrolledLines;
      EXPECT_GE(cursorRow(), 1);
      EXPECT_LE(cursorRow(), 60);
      EXPECT_GE(cursorColumn(), 1);
      EXPECT_LE(cursorColumn(), 80);
      continue;
    }
    // The line break scrolls the page once when the text ends on the last row.
    const long endRow = endCell / kColumns + 1;
    const long shift = (lineBreak != 0 && endRow == 60) ? kColumns : 0;
    if (lineBreak != 0) {
      EXPECT_EQ(cursorRow(), endRow == 60 ? 60 : endRow + 1);
      EXPECT_EQ(cursorColumn(), 1);
    } else {
      EXPECT_EQ((cursorRow() - 1) * kColumns + cursorColumn() - 1, endCell);
    }
    // Removed characters leave blanks behind: the cells show the text, then blanks up to the
    // longest the text has been.
    std::string shown = model.text;
    shown.resize(model.longest, ' ');
    ASSERT_TRUE(cellsShow(startCell - shift, shown));
    if (startedAgain) {
      ASSERT_TRUE(cellsShow(-shift, promptShown)) << "the prompt printed again at the top";
      ++startedAgainLines;
      ++scrolledLines;
    }
    ++checkedScreens;
  }
  EXPECT_GE(codes, kWantedCodes);
  EXPECT_GT(checkedScreens, 300);   // most lines fit; the screen check must not be vacuous
  EXPECT_GT(scrolledLines, 5);      // and some start low enough to scroll
  EXPECT_GT(startedAgainLines, 0);  // and some of those are emptied and start again
  std::printf("%d lines checked on screen, %d scrolled, %d emptied after a scroll\n",
              checkedScreens, scrolledLines, startedAgainLines);
}

// Strings rich in the characters the rules care about, with some plain random bytes.
std::string randomLine(std::mt19937& rng) {
  static const char* const kPieces[] = {" ",           "\t",
                                        ",",           "\"",
                                        "-",           "+",
                                        ".",           "e",
                                        "E",           "&",
                                        "H",           "h",
                                        "O",           "o",
                                        "B",           "b",
                                        "0",           "1",
                                        "7",           "9",
                                        "12",          "F",
                                        "inf",         "nan",
                                        "0x1p3",       "1e9",
                                        "1e400",       "1e-400",
                                        "214748364.7", "&HFFFFFFFF",
                                        "\n",          "\r",
                                        "  ",          "9999999999999999999999"};
  std::string s;
  if (rng() % 100 == 0) {  // long lines, most of them past the 4096-character cut
    const std::size_t n = 4000 + rng() % 6000;
    const bool commas = rng() % 3 == 0;
    if (rng() % 3 == 0) s = "  \"";
    while (s.size() < n) {
      const char c = static_cast<char>(' ' + rng() % 90);
      if (c == ',' || c == '"') {
        if (commas) s += c;
      } else {
        s += c;
      }
    }
    return s;
  }
  const int pieces = static_cast<int>(rng() % 12);
  for (int i = 0; i < pieces; ++i) {
    if (rng() % 5 == 0) {
      s += static_cast<char>(rng() % 256);
    } else {
      s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return s;
}

// Length of the decimal number at the start of s (after blanks), 0 when there is none.
std::size_t modelDecimalLength(const std::string& s, std::size_t i) {
  auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  const std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (digit(i)) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit(i)) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
    }
  }
  return i - start;
}

TEST(RandomInput, FirstFieldAndNumberHoldTheirRulesOnRandomLines) {
  constexpr std::uint32_t kSeed = 77003;
  std::mt19937 rng(kSeed);
  int decimals = 0, based = 0, quoted = 0, cut = 0;
  for (int n = 0; n < 100000; ++n) {
    const std::string line = randomLine(rng);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", string " + std::to_string(n));
    const std::string field = firstField(line);

    // The field is the piece of the line the rule picks: after the leading blanks and tabs
    // (and the opening quote), up to the closing quote, the first comma or the end, at most
    // 4096 characters.
    ASSERT_LE(field.size(), 4096u);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) {
      ASSERT_TRUE(field.empty());
    } else {
      const bool isQuoted = line[start] == '"';
      if (isQuoted) ++start, ++quoted;
      ASSERT_EQ(line.compare(start, field.size(), field), 0) << "not a piece of the line";
      const char stop = isQuoted ? '"' : ',';
      ASSERT_EQ(field.find(stop), std::string::npos);
      const std::size_t after = start + field.size();
      if (field.size() == 4096) {
        ++cut;
      } else {
        ASSERT_TRUE(after == line.size() || line[after] == stop) << "the field stops early";
      }
    }

    const double v = textToNumber(field);
    ASSERT_FALSE(std::isnan(v)) << "from " << field.substr(0, 80);
    // Ten times the number, rounded down, where that lies from 10 to the largest 32-bit
    // integer; 10 (difficulty 1) for anything else.
    const std::int32_t d = difficultyFromNumber(v);
    const long double tenfold = std::floor(10.0L * static_cast<long double>(v));
    const bool playable = tenfold >= 10.0L && tenfold <= 2147483647.0L;
    ASSERT_EQ(d, playable ? static_cast<std::int32_t>(tenfold) : 10) << "from " << v;

    // The number itself, where the rules fix it.
    const std::size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos) {
      ASSERT_EQ(v, 0.0);
      continue;
    }
    const char second = i + 1 < field.size() ? field[i + 1] : '\0';
    if (field[i] == '&' && std::string("HhOoBb").find(second) != std::string::npos &&
        second != '\0') {
      ++based;
      ASSERT_EQ(v, std::trunc(v));
      ASSERT_GE(v, -2147483648.0);
      ASSERT_LE(v, 2147483647.0);
      // All digits of the base, fitting 32 bits: the value as a signed 32-bit integer.
      const unsigned base = (second == 'H' || second == 'h')   ? 16
                            : (second == 'O' || second == 'o') ? 8
                                                               : 2;
      const std::string digits = field.substr(i + 2);
      std::uint64_t value = 0;
      bool plain = !digits.empty() && digits.size() <= (base == 16 ? 8u : base == 8 ? 10u : 32u);
      for (const char c : digits) {
        unsigned dv = 99;
        if (c >= '0' && c <= '9') dv = static_cast<unsigned>(c - '0');
        if (c >= 'A' && c <= 'F') dv = static_cast<unsigned>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') dv = static_cast<unsigned>(c - 'a' + 10);
        if (dv >= base) plain = false;
        value = value * base + dv;
      }
      if (plain) {
        ASSERT_EQ(
            v, static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))));
      }
      continue;
    }
    std::size_t j = i;
    while (j < field.size() && std::string(" \t\n\v\f\r").find(field[j]) != std::string::npos) ++j;
    const std::size_t length = modelDecimalLength(field, j);
    if (length == 0) {
      ASSERT_EQ(v, 0.0) << "no number in " << field.substr(0, 80);
      continue;
    }
    ++decimals;
    std::string number = field.substr(j, length);
    if (number[0] == '+') number.erase(0, 1);
    double want = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), want);
    ASSERT_EQ(end, number.data() + number.size());
    if (error == std::errc::result_out_of_range) {
      const double m = std::fabs(v);
      ASSERT_TRUE(m >= std::numeric_limits<double>::max() ||
                  m <= std::numeric_limits<double>::min())
          << number << " gives " << v;
    } else {
      ASSERT_EQ(v, want) << number;
    }
  }
  // The generator must reach every branch often, or the checks above say little.
  EXPECT_GT(decimals, 20000);
  EXPECT_GT(based, 1000);
  EXPECT_GT(quoted, 2000);
  EXPECT_GT(cut, 100);
}

TEST(RandomInput, DifficultyFromExtremeNumbers) {
  struct Case {
    double typed;
    std::int32_t difficulty;
  };
  const Case cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 10},
      {std::numeric_limits<double>::infinity(), 10},
      {-std::numeric_limits<double>::infinity(), 10},
      {std::numeric_limits<double>::max(), 10},
      {-std::numeric_limits<double>::max(), 10},
      {std::numeric_limits<double>::denorm_min(), 10},
      {-0.0, 10},
      // The double nearest 214748364.7 lies just below it: its exact tenfold rounds down to
      // 2147483646, and 214748364.75 is needed to reach the largest difficulty.
      {214748364.7, 2147483646},
      {214748364.75, 2147483647},
      {214748364.8, 10},
      {-214748364.8, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(difficultyFromNumber(c.typed), c.difficulty) << c.typed;
  }
}

}  // namespace
