// The keyboard's one UTF-8 decoder: characters of every length, and the malformed text that
// decodes to nothing.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Utf8, TheFirstCharacterOfText) {
  const std::pair<std::string, char32_t> cases[] = {
      {"@", U'@'},
      {"q@", U'q'},
      {"\xC3\xA9", U'é'},
      {"\xC3\xA9x", U'é'},
      {"\xE2\x82\xAC", U'€'},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xD0\x96", 0x416},
      {"\xED\x95\x9C", 0xD55C},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"", 0},
      {"\xC3", 0},
      {"\xE2\x82", 0},
      {"\xF0\x9F\x98", 0},
      // Malformed: a stray continuation byte, a bad lead, a lead cut off by a new one.
      {"\x80", 0},
      {"\xFF@", 0},
      {"\xC3@", 0},
      {"\xE2\x82@", 0},
  };
  for (const auto& [text, character] : cases) {
    EXPECT_EQ(utf8::firstCharacter(text), character) << "text of " << text.size() << " bytes";
  }
}

TEST(Utf8, SequenceLengthsAndWhereTheyAreMalformed) {
  struct Row {
    std::string text;
    std::size_t at, length;
  };
  const Row rows[] = {
      {"a", 0, 1},
      {"\xC3\xA9", 0, 2},
      {"\xE2\x82\xAC", 0, 3},
      {"\xF0\x9F\x98\x80", 0, 4},
      {"\xC3\xA9", 1, 0},
      {"\xC3", 0, 0},
      {"\xC3@", 0, 0},
      {"\xF8\x80\x80\x80\x80", 0, 0},
      {"x\xE2\x82\xAC", 1, 3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(utf8::sequenceLength(r.text, r.at), r.length)
        << r.text.size() << " bytes at " << r.at;
  }
}

}  // namespace
