// UTF-8 as SDL's text events carry it: the one decoder of the keyboard's text, used by the
// code page 437 conversion (code_page.cpp) and the AltGr decision (altgr.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the sequence at s[i], 1 to 4; 0 where it is malformed there (a stray
// continuation byte, a bad lead, or a sequence cut short), so the caller skips that byte.
std::size_t sequenceLength(std::string_view s, std::size_t i);

// The character of the well-formed sequence of `n` bytes at s[i].
char32_t decode(std::string_view s, std::size_t i, std::size_t n);

// The first character of the text; 0 when it is empty or starts malformed.
char32_t firstCharacter(std::string_view s);

}  // namespace utf8
