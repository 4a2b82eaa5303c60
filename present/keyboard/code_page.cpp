// Typed text to code page 437, the PC's characters, for the key buffer (code_page.h).
#include "code_page.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

#include "utf8.h"

std::string toCodePage437(std::string_view utf8) {
  // Opened once and used from the window's thread only: iconv keeps state per handle.
  static const iconv_t converter = iconv_open("CP437", "UTF-8");
  const iconv_t failed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = utf8::sequenceLength(utf8, i);
    if (n == 0) {  // malformed: the byte is dropped
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (n == 1 && lead < 0x80) {
      if (lead != 0) out.push_back(static_cast<char>(lead));  // code page 437 extends ASCII
    } else if (n > 1 && converter != failed) {
      char in[4];
      std::memcpy(in, utf8.data() + i, n);
      char converted[8];
      char* inPtr = in;
      char* outPtr = converted;
      std::size_t inLeft = n;
      std::size_t outLeft = sizeof converted;
      if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
        for (const char* c = converted; c != outPtr; ++c) {
          if (*c != 0) out.push_back(*c);
        }
      }
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    i += n;
  }
  return out;
}
