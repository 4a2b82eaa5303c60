// The state shared between a window backend's thread and the game's input services.
#include "platform.h"

#include <array>
#include <atomic>

#include "platform_state.h"

namespace {

// Pointer word: x (10 bits), y (9 bits), buttons (3 bits), active, inside, then the wheel
// count in the high 32 bits. One word so a reading is one load.
constexpr std::uint64_t kActiveBit = 1u << 22;
constexpr std::uint64_t kInsideBit = 1u << 23;
constexpr std::uint64_t kButtonsShift = 19;
constexpr std::uint64_t kButtonsMask = 7u << kButtonsShift;

// Replaces the position and both flags but keeps buttons and wheel. A position off the area is
// stored as 0, 0 with the inside bit clear; x = 5, y = 2 is stored as 2 << 10 | 5 = 2053.
std::uint64_t withPosition(std::uint64_t word, bool active, bool inside, int x, int y) {
  word &= ~(std::uint64_t{0x7FFFF} | kActiveBit | kInsideBit);
  if (active) word |= kActiveBit;
  if (inside && x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
    word |= kInsideBit | static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(y) << 10;
  }
  return word;
}

// A failed exchange reloads old and runs change again, so change must depend only on the word it
// is given and have no side effects. Relaxed order is enough because the word carries the whole
// pointer state and publishes no other data.
template <typename Change>
void updatePointer(Change change) {
  std::uint64_t old = platformState.pointer.load(std::memory_order_relaxed);
  while (
      !platformState.pointer.compare_exchange_weak(old, change(old), std::memory_order_relaxed)) {
  }
}

}  // namespace

PlatformState platformState;

PointerReading decodePointer(std::uint64_t word) {
  PointerReading r;
  r.active = (word & kActiveBit) != 0;
  r.inside = (word & kInsideBit) != 0;
  r.x = static_cast<int>(word & 0x3FF);
  r.y = static_cast<int>(word >> 10 & 0x1FF);
  r.buttons = static_cast<int>((word & kButtonsMask) >> kButtonsShift);
  r.wheel = static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32));
  return r;
}

// The inside test and the clearing are one exchange, so a move arriving between them forces a
// fresh test.
void clearButtonsIfOutside() {
  updatePointer([](std::uint64_t w) { return (w & kInsideBit) ? w : w & ~kButtonsMask; });
}

void platformSetKey(int scanCode, bool down) {
  if (scanCode < 0 || scanCode > 127) return;
  platformState.keys[static_cast<std::size_t>(scanCode)].store(down ? 1 : 0,
                                                               std::memory_order_relaxed);
}

void platformClearKeys() {
  for (auto& key : platformState.keys) key.store(0, std::memory_order_relaxed);
}

void platformQueueKey(int code) {
  std::lock_guard lock(platformState.bufferLock);
  KeyBuffer& b = platformState.buffer;
  // With first = 14 and count = 15, first becomes 0 and count 14, so the new code lands in slot
  // 14, the one just freed.
  if (b.count == KeyBuffer::kCapacity) {  // the oldest waiting code is pushed out
    b.first = (b.first + 1) % KeyBuffer::kCapacity;
    --b.count;
  }
  b.codes[(b.first + b.count) % KeyBuffer::kCapacity] = static_cast<std::uint16_t>(code);
  ++b.count;
}

// An empty buffer returns false and leaves code untouched.
bool takeQueuedKey(int& code) {
  std::lock_guard lock(platformState.bufferLock);
  KeyBuffer& b = platformState.buffer;
  if (b.count == 0) return false;
  code = b.codes[b.first];
  b.first = (b.first + 1) % KeyBuffer::kCapacity;
  --b.count;
  return true;
}

void platformSetPointerPosition(bool active, bool inside, int x, int y) {
  updatePointer([&](std::uint64_t w) { return withPosition(w, active, inside, x, y); });
}

void platformSetButton(int bit, bool down) {
  if (bit < 0 || bit > 2) return;
  const std::uint64_t mask = std::uint64_t{1} << (kButtonsShift + static_cast<unsigned>(bit));
  updatePointer([&](std::uint64_t w) { return down ? w | mask : w & ~mask; });
}

void platformClearButtons() {
  updatePointer([](std::uint64_t w) { return w & ~kButtonsMask; });
}

void platformTurnWheel(int steps) {
  updatePointer([&](std::uint64_t w) {
    // Unsigned addition wraps within 32 bits, so no carry reaches the position or buttons. One
    // step of -1 from 0 stores 0xFFFFFFFF, which decodePointer reads as -1.
    const auto wheel = static_cast<std::uint32_t>(w >> 32) + static_cast<std::uint32_t>(steps);
    return (w & 0xFFFFFFFFu) | static_cast<std::uint64_t>(wheel) << 32;
  });
}

void platformReset() {
  platformClearKeys();
  {
    std::lock_guard lock(platformState.bufferLock);
    platformState.buffer = KeyBuffer{};
  }
  // The active bit alone means pointer outside, position 0, no buttons and wheel 0.
  platformState.pointer.store(kActiveBit, std::memory_order_relaxed);
}
