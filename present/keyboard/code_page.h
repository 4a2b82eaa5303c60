// Typed text as the PC's key buffer holds it: code page 437. Pure; used by sdl_input.cpp.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text to code page 437 bytes, one for each character; characters code page 437 lacks,
// and malformed bytes, are dropped.
std::string toCodePage437(std::string_view utf8);
