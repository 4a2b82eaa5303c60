// The keyboard's UTF-8 decoder (utf8.h).
#include "utf8.h"

namespace utf8 {

// Measures a UTF-8 sequence from its lead byte, then joins the payload bits into a character. The
// index must lie inside the text, and decode checks nothing, so its length must be a nonzero
// result of sequenceLength.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = lead < 0x80         ? 1
                        : lead >> 5 == 0x6  ? 2
                        : lead >> 4 == 0xE  ? 3
                        : lead >> 3 == 0x1E ? 4
                                            : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

char32_t decode(std::string_view s, std::size_t i, std::size_t n) {
  const auto lead = static_cast<unsigned char>(s[i]);
  // For two bytes the mask is 0x1F: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

char32_t firstCharacter(std::string_view s) {
  if (s.empty()) return 0;
  const std::size_t n = sequenceLength(s, 0);
  return n == 0 ? 0 : decode(s, 0, n);
}

}  // namespace utf8
