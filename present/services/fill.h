// Filling a run of pixels: the innermost step of every disc, box, clear and scroll of the screen
// services (screen.cpp), and what the kernel bench measures of them.
#pragma once

#include <cstddef>
#include <cstring>

#include "edition.h"

// Fills n pixels. Most runs of a frame are the 10 to 25 bytes of a small disc's row or the up to
// 241 of a ring's, where a library memset costs more than the writing: those take a few
// overlapping 16-byte stores (or smaller ones below 16 bytes).
inline void fillPixels(Pixel* p, std::size_t n, Pixel colour) {
  const std::size_t bytes = n * sizeof(Pixel);
  if (bytes > 256 && colour == static_cast<Pixel>(0x01010101u * (colour & 0xFF))) {
    std::memset(p, colour & 0xFF, bytes);  // the clear, and long runs of one byte value
    return;
  }
  unsigned char pattern[16];
  for (std::size_t i = 0; i < 16; i += sizeof(Pixel))
    std::memcpy(pattern + i, &colour, sizeof(Pixel));
  auto* out = reinterpret_cast<unsigned char*>(p);
  if (bytes >= 16) {
    for (std::size_t i = 0; i + 16 < bytes; i += 16) std::memcpy(out + i, pattern, 16);
    std::memcpy(out + bytes - 16, pattern, 16);  // the last 16, overlapping the one before
  } else if (bytes >= 8) {
    std::memcpy(out, pattern, 8);
    std::memcpy(out + bytes - 8, pattern, 8);
  } else if (bytes >= 4) {
    std::memcpy(out, pattern, 4);
    std::memcpy(out + bytes - 4, pattern, 4);
  } else if (bytes >= 2) {
    std::memcpy(out, pattern, 2);
    std::memcpy(out + bytes - 2, pattern, 2);
  } else if (bytes == 1) {
    out[0] = pattern[0];
  }
}
