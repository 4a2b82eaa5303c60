// Inside the input services: the shared state behind platform.h, read by input.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform.h"

struct KeyBuffer {
  static constexpr int kCapacity = 15;
  std::array<std::uint16_t, kCapacity> codes{};
  int first = 0;
  int count = 0;
};

struct PlatformState {
  std::array<std::atomic<std::uint8_t>, 128> keys{};
  std::atomic<std::uint64_t> pointer{0};
  std::mutex bufferLock;
  KeyBuffer buffer;
};

extern PlatformState platformState;

struct PointerReading {
  bool active;
  bool inside;
  int x;
  int y;
  int buttons;
  std::int32_t wheel;
};

PointerReading decodePointer(std::uint64_t word);
// A reading off the drawing area of the active window forgets the buttons, so one released
// outside does not stay pressed.
void clearButtonsIfOutside();
bool takeQueuedKey(int& code);
