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

// The nearest integer in the x87 unit's rounding mode (round to nearest, set by startPlatform),
// for |v| < 2^62, as one fistp. A cast switches the control word to truncation and back around
// its fistp, and std::floor does so again around frndint: those switches, not the roundings,
// were most of the rules' time.
inline std::int64_t nearestInt64(long double v) {
#if defined(__x86_64__) || defined(__i386__)
  std::int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(v) : "st");
  return r;
#else
  return std::llrint(v);
#endif
}

// Where nearestInt64 is used; outside it the saturating conversion gives the result.
inline bool nearInt32Range(long double v) {
  return v > -4294967296.0L && v < 4294967296.0L;
}

inline std::int32_t saturateInt64(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Rounded down, towards minus infinity.
inline std::int32_t floorToInt32(long double v) {
  if (!nearInt32Range(v)) return saturateToInt32(std::floor(v));
  std::int64_t r = nearestInt64(v);
  if (static_cast<long double>(r) > v) --r;
  return saturateInt64(r);
}

// Rounded to nearest, a tie going to the even integer (the default rounding mode): the value
// std::nearbyint gives, without saving the floating-point environment around it.
inline std::int32_t roundEvenToInt32(long double v) {
  if (!nearInt32Range(v)) return saturateToInt32(std::rint(v));
  return saturateInt64(nearestInt64(v));
}

// Rounded to nearest, a half going away from zero: how drawing coordinates become pixels.
inline std::int32_t roundAwayToInt32(long double v) {
  return saturateToInt32(std::round(v));
}

// floor(k / 32768 x multiplier) for a random draw k / 32768 (k from 0 to 32767): the product is
// exact in long double (15 + 31 bits), so its floor is the arithmetic shift of the integer one.
inline std::int32_t floorOfDraw(int k, std::int32_t multiplier) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(k) * multiplier >> 15);
}

// Truncated towards zero.
inline std::int32_t truncToInt32(long double v) {
  return saturateToInt32(std::trunc(v));
}

// The whole part of v counted round a period of n, from 0 to n - 1: the phase of a blink. It
// indexes a table, so a reading before the clock's origin, or none at all (NaN, infinity),
// must still give a phase inside it.
inline int wholePhase(long double v, int n) {
  const long double p = std::fmod(std::floor(v), static_cast<long double>(n));
  if (p < 0) return static_cast<int>(p) + n;
  return p >= 0 ? static_cast<int>(p) : 0;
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
