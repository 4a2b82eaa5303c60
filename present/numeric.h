// Conversions between reals and 32-bit integers, and 32-bit wrapping arithmetic, shared by the
// rules and the drawing. No conversion here can run undefined behaviour.
//
// Every real-to-integer conversion saturates: a value above INT32_MAX gives INT32_MAX, one
// below INT32_MIN gives INT32_MIN, and NaN gives 0. That is the one result used everywhere,
// so a huge difficulty makes a target that cannot be reached rather than a wrapped one.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline std::int32_t saturateToInt32(long double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (whole <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(whole);
}

// Rounded down, towards minus infinity.
inline std::int32_t floorToInt32(long double v) {
  return saturateToInt32(std::floor(v));
}

// Rounded to nearest, a tie going to the even integer (the default rounding mode). rint gives
// nearbyint's value; it only skips saving the floating-point environment, which is ten times
// the cost of the rounding itself, and the game reads no floating-point flags.
inline std::int32_t roundEvenToInt32(long double v) {
  return saturateToInt32(std::rint(v));
}

// Rounded to nearest, a half going away from zero: how drawing coordinates become pixels.
inline std::int32_t roundAwayToInt32(long double v) {
  return saturateToInt32(std::round(v));
}

// Truncated towards zero.
inline std::int32_t truncToInt32(long double v) {
  return saturateToInt32(std::trunc(v));
}

// 32-bit two's-complement arithmetic, wrapping on overflow.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
