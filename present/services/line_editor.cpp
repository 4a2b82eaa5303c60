// The line editor behind inputLine, and the first-field rule applied to the finished line.
#include <string>

#include "input.h"
#include "key_codes.h"
#include "screen.h"
#include "window.h"
#include "window_state.h"

namespace {

constexpr int kCells = kTextColumns * kTextRows;
// Up and Down move the position by one text row.
constexpr std::size_t kRowLength = kTextColumns;

// The line as typed, and the screen cell of its first character (cells counted from 0 at the
// top left). The cell goes negative once the start of a long line has scrolled off the top.
struct Editor {
  std::string_view prompt;
  bool questionMark = false;
  std::string text;
  std::size_t position = 0;
  long startCell = 0;
  bool scrolled = false;

  void printPrompt() {
    printText(prompt, false);
    if (questionMark) printText("? ", false);
    startCell = (cursorRow() - 1) * kTextColumns + cursorColumn() - 1;
    scrolled = false;
  }

  long cellOf(std::size_t p) const { return startCell + static_cast<long>(p); }

  void placeCursor(std::size_t p) const {
    const long cell = cellOf(p) < 0 ? 0 : cellOf(p);
    moveCursor(static_cast<int>(cell / kTextColumns) + 1,
               static_cast<int>(cell % kTextColumns) + 1);
  }

  // Shows the text from p to its end again, then `blanks` blanks where removed characters
  // stood, and follows the page when that printing scrolled it.
  void reprintFrom(std::size_t p, std::size_t blanks) {
    std::string shown = text.substr(p) + std::string(blanks, ' ');
    const long from = cellOf(p);
    const std::size_t hidden = from < 0 ? static_cast<std::size_t>(-from) : 0;
    if (hidden < shown.size()) {
      const long cell = from + static_cast<long>(hidden);
      moveCursor(static_cast<int>(cell / kTextColumns) + 1,
                 static_cast<int>(cell % kTextColumns) + 1);
      printText(std::string_view(shown).substr(hidden), false);
    }
    for (long end = from + static_cast<long>(shown.size()); end >= kCells; end -= kTextColumns) {
      startCell -= kTextColumns;
      scrolled = true;
    }
    placeCursor(position);
  }

  void insert(std::size_t count, char c) {
    text.insert(position, count, c);
    const std::size_t from = position;
    position += count;
    reprintFrom(from, 0);
  }

  // A line that scrolled the page took the prompt up with it, and reprinting from a start cell
  // above the top would show nothing: once such a line is emptied, it starts again on a clear
  // page, so the prompt and what is typed next are seen.
  void remove(std::size_t at, std::size_t count) {
    text.erase(at, count);
    position = at;
    if (text.empty() && scrolled) {
      clearWorkPage();
      printPrompt();
      return;
    }
    reprintFrom(at, count);
  }
};

int waitForCode() {
  int code = 0;
  for (;;) {
    windowPoll();
    if (keyBufferTake(code)) return code;
    windowPause(0.025);
  }
}

// Applies one code; false once the line has ended.
bool edit(Editor& e, int code) {
  const std::size_t length = e.text.size();
  if (!(code & kExtended)) {
    if (code >= 32) {
      e.insert(1, static_cast<char>(code));
    } else if (code == key::kBackspace.character) {
      if (e.position > 0) e.remove(e.position - 1, 1);
    } else if (code == key::kTab.character) {
      e.insert(8 - e.position % 8, ' ');
    } else if (code == key::kEscape.character) {
      e.position = 0;
      e.remove(0, length);
    } else if (code == key::kEnter.character || code == key::kLineFeed) {
      return false;
    }
    return true;
  }
  switch (code & 0xFF) {
    case key::kLeft:
      if (e.position > 0) --e.position;
      break;
    case key::kRight:
      if (e.position < length) ++e.position;
      break;
    case key::kHome:
      e.position = 0;
      break;
    case key::kEnd:
      e.position = length;
      break;
    case key::kUp:
      if (e.position >= kRowLength) e.position -= kRowLength;
      break;
    case key::kDown:
      if (e.position + kRowLength <= length) e.position += kRowLength;
      break;
    case key::kDelete:
      if (e.position == length) {
        windowBeep(1000, 250);
      } else {
        e.remove(e.position, 1);
      }
      break;
    default:
      return true;  // unknown keys and the close request are ignored
  }
  e.placeCursor(e.position);
  return true;
}

}  // namespace

std::string inputLine(std::string_view prompt, std::int32_t questionMark, std::int32_t lineBreak) {
  Editor e;
  e.prompt = prompt;
  e.questionMark = questionMark != 0;
  e.printPrompt();
  while (edit(e, waitForCode())) {
  }
  e.placeCursor(e.text.size());
  if (lineBreak != 0) printText("", true);
  return firstField(e.text);
}

std::string firstField(std::string_view line) {
  constexpr std::size_t kLongestField = 4096;
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return {};
  std::string_view field;
  if (line[i] == '"') {
    const std::string_view rest = line.substr(i + 1);
    field = rest.substr(0, rest.find('"'));
  } else {
    const std::string_view rest = line.substr(i);
    field = rest.substr(0, rest.find(','));
  }
  return std::string(field.substr(0, kLongestField));
}
