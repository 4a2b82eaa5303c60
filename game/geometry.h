// Integer geometry of the field: rounded-down distance, circle contact, heading in degrees.
// Used by spawning, contact, pursuit and the blast.
#pragma once

#include <cstdint>

inline constexpr long double kDegreesToRadians = 0.01745329252L;

std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
bool touches(std::int32_t x1, std::int32_t y1, std::int32_t r1, std::int32_t x2, std::int32_t y2,
             std::int32_t r2);
std::int32_t bearing(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// cos and sin of a heading in whole degrees, h x 0.01745329252 radians.
long double headingCos(std::int32_t h);
long double headingSin(std::int32_t h);
