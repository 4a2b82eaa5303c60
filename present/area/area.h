// The drawing area's size: one page of the game's screen, and the window's picture of it. The
// same in both editions, so the edition-free window rules use it too.
#pragma once

inline constexpr int kAreaWidth = 640;
inline constexpr int kAreaHeight = 480;
// A page's pixels from one row to the next: the page is stored without padding.
inline constexpr int kPageStride = kAreaWidth;
inline constexpr int kPagePixels = kPageStride * kAreaHeight;
