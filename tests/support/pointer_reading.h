// The pointer as the game reads it (readPointer), as one comparable value: used by the input
// tests of the services and of the shared state.
#pragma once

#include <cstdint>
#include <ostream>

#include "input.h"

struct Reading {
  std::int32_t x, y, wheel, buttons;
  bool operator==(const Reading&) const = default;
};

inline Reading pointer() {
  Reading r{};
  readPointer(r.x, r.y, r.wheel, r.buttons);
  return r;
}

inline std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << "(" << r.x << ", " << r.y << ", wheel " << r.wheel << ", buttons " << r.buttons
             << ")";
}

// What readPointer gives while the pointer is off the drawing area or the window is not active.
inline constexpr Reading kNoPosition{-1, -1, -1, -1};
