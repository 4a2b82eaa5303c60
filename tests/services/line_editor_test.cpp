// The line editor behind inputLine: each editing key's effect on the returned field and on the
// text shown after the prompt, the cursor it leaves, and long lines that wrap and scroll.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_window.h"
#include "font.h"
#include "input.h"
#include "key_codes.h"
#include "page_reading.h"
#include "screen.h"
#include "window_state.h"

namespace {

constexpr int kBackspace = 8, kTab = 9, kLineFeed = 10, kEnter = 13, kEscape = 27;
constexpr int kLeft = kExtended | key::kLeft, kRight = kExtended | key::kRight,
              kHome = kExtended | key::kHome, kEnd = kExtended | key::kEnd,
              kUp = kExtended | key::kUp, kDown = kExtended | key::kDown,
              kDelete = kExtended | key::kDelete;

// `length` cells from (row, column) on page 0, running on across rows.
std::string textAt(int row, int column, int length) {
  return ::textAt(0, row, column, length, '\x01');
}

// A key sequence written as text and codes: keys({"abc", kLeft, kBackspace}).
struct Codes {
  std::vector<int> codes;
  Codes(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
  Codes(const std::string& text) : Codes(text.c_str()) {}
  Codes(int code) : codes{code} {}
};

std::vector<int> keys(std::initializer_list<Codes> parts) {
  std::vector<int> out;
  for (const auto& part : parts) out.insert(out.end(), part.codes.begin(), part.codes.end());
  return out;
}

// Types one code at every poll, as a player typing while the editor looks at the buffer; the
// buffer never overflows however long the line. A line never ended fails the test.
void feed(std::vector<int> codes) {
  auto queue = std::make_shared<std::vector<int>>(std::move(codes));
  auto next = std::make_shared<std::size_t>(0);
  auto idle = std::make_shared<int>(0);
  fakeEveryPoll([queue, next, idle] {
    if (*next < queue->size()) {
      fakeType((*queue)[(*next)++]);
    } else if (++*idle > 1000) {
      throw std::runtime_error("the editor is still waiting for a key");
    }
  });
}

std::string digits(int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out += static_cast<char>('0' + i % 10);
  return out;
}

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
};

struct EditCase {
  const char* name;
  std::vector<int> codes;  // Enter follows
  std::string field;
  std::string shown;  // on screen after "N? "
};

TEST_F(LineEditorTest, EditingKeysChangeTheFieldAndTheScreen) {
  const std::string d85 = digits(85);
  const EditCase cases[] = {
      {"plain", keys({"abc"}), "abc", "abc"},
      {"backspace replaces", keys({"a", kBackspace, "b"}), "b", "b"},
      {"backspace at 0", keys({kBackspace, "x"}), "x", "x"},
      {"backspace inside", keys({"abc", kLeft, kBackspace}), "ac", "ac"},
      {"backspace all", keys({"ab", kBackspace, kBackspace}), "", ""},
      {"insert inside", keys({"ac", kLeft, "b"}), "abc", "abc"},
      {"home", keys({"ab", kHome, "x"}), "xab", "xab"},
      {"end", keys({"ab", kHome, kEnd, "x"}), "abx", "abx"},
      {"left right", keys({"abc", kLeft, kLeft, kRight, "x"}), "abxc", "abxc"},
      {"left at 0", keys({"ab", kHome, kLeft, "x"}), "xab", "xab"},
      {"right at end", keys({"ab", kRight, "x"}), "abx", "abx"},
      {"tab at 0", keys({kTab, "x"}), "x", "        x"},  // the field drops leading blanks
      {"tab at 3", keys({"abc", kTab, "x"}), "abc     x", "abc     x"},
      {"tab at 8", keys({"abcdefgh", kTab, "x"}), "abcdefgh        x", "abcdefgh        x"},
      {"tab inside", keys({"abcd", kLeft, kLeft, kTab}), "ab      cd", "ab      cd"},
      {"escape", keys({"abc", kEscape, "d"}), "d", "d"},
      {"escape inside", keys({"abc", kLeft, kEscape}), "", ""},
      {"delete inside", keys({"abc", kLeft, kLeft, kDelete}), "ac", "ac"},
      {"delete at 0", keys({"abc", kHome, kDelete, "x"}), "xbc", "xbc"},
      {"delete at end", keys({"abc", kDelete}), "abc", "abc"},
      {"up short", keys({"abc", kUp, "x"}), "abcx", "abcx"},
      {"down short", keys({"abc", kHome, kDown, "x"}), "xabc", "xabc"},
      {"up long", keys({d85, kUp, "x"}), d85.substr(0, 5) + "x" + d85.substr(5),
       d85.substr(0, 5) + "x" + d85.substr(5)},
      {"down long", keys({d85, kHome, kDown, "y"}), d85.substr(0, 80) + "y" + d85.substr(80),
       d85.substr(0, 80) + "y" + d85.substr(80)},
      {"down past end",
       keys({d85, kHome, kRight, kRight, kRight, kRight, kRight, kRight, kDown, "z"}),
       d85.substr(0, 6) + "z" + d85.substr(6), d85.substr(0, 6) + "z" + d85.substr(6)},
      {"down to end", keys({d85, kHome, kRight, kRight, kRight, kRight, kRight, kDown, "z"}),
       d85 + "z", d85 + "z"},
      {"unknown codes",
       keys({"a", 1, 7, 31, kExtended | 0x3B, kExtended | key::kCloseRequest,
             kExtended | key::kShiftF5, kExtended | 0x01, "b"}),
       "ab", "ab"},
      {"high characters", keys({0x82, 0xDB, "x"}), "\x82\xDBx", "\x82\xDBx"},
      {"comma", keys({"2,5"}), "2", "2,5"},
      {"quotes", keys({"\"3\""}), "3", "\"3\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
    std::vector<int> codes = c.codes;
    codes.push_back(kEnter);
    feed(codes);
    EXPECT_EQ(inputLine("N", -1, 0), c.field);
    const int shown = static_cast<int>(c.shown.size());
    EXPECT_EQ(textAt(1, 1, 3 + shown + 10), "N? " + c.shown + std::string(10, ' '));
    // After Enter the cursor stands after the end of the text.
    EXPECT_EQ(cursorRow(), 1 + (3 + shown) / 80);
    EXPECT_EQ(cursorColumn(), 1 + (3 + shown) % 80);
  }
}

TEST_F(LineEditorTest, DeleteAtTheEndBeepsInsteadOfRemoving) {
  feed(keys({"abc", kDelete, kDelete, kLeft, kDelete, kEnter}));
  EXPECT_EQ(inputLine("N", -1, 0), "ab");
  EXPECT_EQ(fakeRequests().beeps, 2);
  EXPECT_EQ(fakeRequests().beepHertz, 1000);
  EXPECT_EQ(fakeRequests().beepMilliseconds, 250);
}

TEST_F(LineEditorTest, LineFeedEndsTheLineAndTheRestStaysInTheBuffer) {
  fakeTypeText("ab\ncd\r");
  EXPECT_EQ(inputLine("N", -1, 0), "ab");
  EXPECT_EQ(textAt(1, 1, 8), "N? ab   ");
  EXPECT_EQ(readKey(), "c");
  EXPECT_EQ(readKey(), "d");
  EXPECT_EQ(readKey(), "\r");
  EXPECT_EQ(readKey(), "");
}

TEST_F(LineEditorTest, ThePromptQuestionMarkAndLineBreak) {
  fakeTypeText("1.5\r");
  EXPECT_EQ(inputLine("Difficulty? (1=easy, higher = harder)", -1, -1), "1.5");
  EXPECT_EQ(textAt(1, 1, 45), "Difficulty? (1=easy, higher = harder)? 1.5   ");
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(cursorColumn(), 1);

  moveCursor(5, 1);
  fakeTypeText("x\r");
  EXPECT_EQ(inputLine("Go", 0, 0), "x");
  EXPECT_EQ(textAt(5, 1, 4), "Gox ");
  EXPECT_EQ(cursorRow(), 5);
  EXPECT_EQ(cursorColumn(), 4);
}

TEST_F(LineEditorTest, AfterEnterTheCursorLeavesTheEndOfTheText) {
  feed(keys({"abc", kHome, kEnter}));
  EXPECT_EQ(inputLine("N", -1, 0), "abc");
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 7);
}

TEST_F(LineEditorTest, TheLineIsPrintedInTheCurrentColours) {
  setColour(44, -1);
  feed(keys({"ab", kLeft, "x", kEnter}));
  inputLine("N", -1, 0);
  int other = 0, dots = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6 * 8; ++x) {
      const Pixel p = pixelAt(0, x, y);
      dots += p == 44;
      other += p != 44 && p != 0;
    }
  EXPECT_GT(dots, 0);
  EXPECT_EQ(other, 0);
}

// Typed on the bottom row: the text wraps at column 80 and the page scrolls under it.
TEST_F(LineEditorTest, ALongLineWrapsAndScrolls) {
  fillBox(100, 76, 100, 76, 9);  // on text row 10
  moveCursor(60, 1);
  const std::string line = digits(100);
  feed(keys({line, kEnter}));
  EXPECT_EQ(inputLine("N", -1, -1), line);
  // Typing scrolled once at the 78th character, the final line break once more.
  EXPECT_EQ(textAt(58, 1, 103 + 10), "N? " + line + std::string(10, ' '));
  EXPECT_EQ(cursorRow(), 60);
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_EQ(pixelAt(0, 100, 76 - 16), 9);
  EXPECT_EQ(pixelAt(0, 100, 76), 0);
}

TEST_F(LineEditorTest, EditingAWrappedLineAfterItScrolled) {
  moveCursor(60, 1);
  const std::string line = digits(100);
  feed(keys({line, kHome, kDelete, kEnd, kBackspace, kUp, kLeft, "Z", kEnter}));
  // Delete takes "0", Backspace the last "9"; Up goes from 98 to 18, Left to 17.
  std::string want = line.substr(1, 98);
  want.insert(want.begin() + 17, 'Z');
  EXPECT_EQ(inputLine("N", -1, 0), want);
  EXPECT_EQ(textAt(59, 1, 102 + 10), "N? " + want + std::string(10, ' '));
  EXPECT_EQ(cursorRow(), 60);
  EXPECT_EQ(cursorColumn(), 23);
}

// A line that scrolled the page took the prompt above the top; once it is emptied the page is
// cleared and the prompt printed again at row 1, column 1, so it and the next text show.
TEST_F(LineEditorTest, AnEmptiedLineThatScrolledStartsAgainOnAClearPage) {
  const std::string prompt = "Difficulty? (1=easy, higher = harder)";
  const std::string line = digits(4790);  // after the prompt's 39 cells: the page scrolls once
  const std::vector<int> backspaces(line.size(), kBackspace);
  std::vector<int> homeThenDeletes(line.size() + 1, kDelete);
  homeThenDeletes[0] = kHome;
  const struct {
    const char* name;
    std::vector<int> clearing;
  } cases[] = {
      {"escape", {kEscape}},
      {"escape inside", {kHome, kRight, kEscape}},
      {"backspace to empty", backspaces},
      {"delete to empty", homeThenDeletes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
    fillBox(100, 300, 100, 300, 9);  // something drawn before the prompt: cleared with the page
    std::vector<int> codes = keys({line});
    codes.insert(codes.end(), c.clearing.begin(), c.clearing.end());
    codes.insert(codes.end(), {'1', '.', '5', kEnter});
    feed(codes);
    EXPECT_EQ(inputLine(prompt, -1, 0), "1.5");
    EXPECT_EQ(textAt(1, 1, 80), prompt + "? 1.5" + std::string(80 - 42, ' '));
    EXPECT_EQ(textAt(2, 1, 59 * 80), std::string(59 * 80, ' '));
    EXPECT_EQ(pixelAt(0, 100, 300), 0);
    EXPECT_EQ(cursorRow(), 1);
    EXPECT_EQ(cursorColumn(), 43);
  }
}

// Only a line that scrolled starts again: one that fits keeps the page and its own cells.
TEST_F(LineEditorTest, AnEmptiedLineThatFitsKeepsThePage) {
  fillBox(100, 300, 100, 300, 9);
  moveCursor(59, 1);
  feed(keys({digits(150), kEscape, "7", kEnter}));  // "N? " and 150 cells end on row 60
  EXPECT_EQ(inputLine("N", -1, 0), "7");
  EXPECT_EQ(textAt(59, 1, 160), "N? 7" + std::string(156, ' '));
  EXPECT_EQ(pixelAt(0, 100, 300), 9);
  EXPECT_EQ(cursorRow(), 59);
  EXPECT_EQ(cursorColumn(), 5);
}

// Longer than the whole screen: the start scrolls off the top, edits there still show below,
// and the field is cut after 4096 characters.
TEST_F(LineEditorTest, ALineLongerThanTheScreen) {
  std::string line;
  for (int i = 0; i < 5000; ++i) line += static_cast<char>('a' + i % 26);
  feed(keys({line, kHome, kDelete, kEnter}));
  const std::string edited = line.substr(1);
  EXPECT_EQ(inputLine("N", -1, -1), edited.substr(0, 4096));
  // "N? " and 4999 characters fill 63 rows; after the line break the last is row 59.
  const std::string full = "N? " + edited;
  EXPECT_EQ(textAt(1, 1, static_cast<int>(full.size()) - 320), full.substr(320));
  EXPECT_EQ(textAt(59, 43, 38 + 80), std::string(38 + 80, ' '));
  EXPECT_EQ(cursorRow(), 60);
  EXPECT_EQ(cursorColumn(), 1);
}

}  // namespace
