// The state shared between the game thread and a window backend's thread (window_state.h).
#include "window_state.h"

namespace {

// Pointer word: x (10 bits), y (9 bits), buttons (3 bits), active, inside, held presses
// (3 bits), releases waiting for a held press to be read (3 bits), then the wheel count in the
// high 32 bits. One word so a reading is one load.
constexpr std::uint64_t kActiveBit = 1u << 22;
constexpr std::uint64_t kInsideBit = 1u << 23;
constexpr std::uint64_t kButtonsShift = 19;
constexpr std::uint64_t kButtonsMask = 7u << kButtonsShift;
constexpr std::uint64_t kHeldShift = 24;
constexpr std::uint64_t kHeldMask = 7u << kHeldShift;
constexpr std::uint64_t kReleasedShift = 27;
constexpr std::uint64_t kReleasedMask = 7u << kReleasedShift;

struct KeyBuffer {
  static constexpr int kCapacity = 15;
  std::array<std::uint16_t, kCapacity> codes{};
  int first = 0;
  int count = 0;
};

// The input the window publishes for the game: the key table, the pointer word, the key buffer
// and the input count (the table's first four rows). Reset by sharedInputReset, but for the
// count, which only grows.
struct SharedInput {
  std::array<std::atomic<std::uint8_t>, kKeyTableSize> keys{};
  std::atomic<std::uint64_t> pointer{0};
  std::mutex bufferLock;
  KeyBuffer buffer;
  std::atomic<std::uint64_t> count{0};
};
SharedInput sharedInput;

// The pages the game draws on and the window shows, their palette, what the presenter knows of
// them, and the lock over all of it. Reset by openScreen, under the lock.
struct SharedPages {
  std::mutex lock;
  PageStamp stamp;
  std::array<std::uint32_t, 256> palette;
  alignas(64) Pixel pixels[2][kPagePixels];
};
SharedPages sharedPages;

// The game's requests to the window, and the window's rest flag. Reset by requestsReset, but
// for the end, which is never taken back, and the rest flag, which is the window's.
Requests requests;

std::uint64_t withPosition(std::uint64_t word, bool active, bool inside, int x, int y) {
  word &= ~(std::uint64_t{0x7FFFF} | kActiveBit | kInsideBit);
  if (active) word |= kActiveBit;
  if (inside && x >= 0 && x < kAreaWidth && y >= 0 && y < kAreaHeight) {
    word |= kInsideBit | static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(y) << 10;
  }
  return word;
}

template <typename Change>
void updatePointer(Change change) {
  std::uint64_t old = sharedInput.pointer.load(std::memory_order_relaxed);
  while (!sharedInput.pointer.compare_exchange_weak(old, change(old), std::memory_order_relaxed)) {
  }
}

std::uint64_t bitOf(int bit, std::uint64_t shift) {
  return std::uint64_t{1} << (shift + static_cast<unsigned>(bit));
}

PointerReading decodePointer(std::uint64_t word) {
  PointerReading r;
  r.active = (word & kActiveBit) != 0;
  r.inside = (word & kInsideBit) != 0;
  r.x = static_cast<int>(word & 0x3FF);
  r.y = static_cast<int>(word >> 10 & 0x1FF);
  r.buttons = static_cast<int>((word & kButtonsMask) >> kButtonsShift);
  r.held = static_cast<int>((word & kHeldMask) >> kHeldShift);
  r.wheel = static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32));
  return r;
}

}  // namespace

PointerReading pointerNow() {
  return decodePointer(sharedInput.pointer.load(std::memory_order_relaxed));
}

void clearButtonsIfOutside() {
  updatePointer([](std::uint64_t w) {
    return (w & kInsideBit) ? w : w & ~(kButtonsMask | kHeldMask | kReleasedMask);
  });
}

void consumeHeldPresses() {
  updatePointer([](std::uint64_t w) {
    const std::uint64_t released = (w & kReleasedMask) >> kReleasedShift << kButtonsShift;
    return w & ~(kHeldMask | kReleasedMask | released);
  });
}

void keyTableSet(int scanCode, bool down) {
  if (scanCode < 0 || scanCode >= kKeyTableSize) return;
  sharedInput.keys[static_cast<std::size_t>(scanCode)].store(down ? 1 : 0,
                                                             std::memory_order_relaxed);
}

void keyTableClear() {
  for (auto& key : sharedInput.keys) key.store(0, std::memory_order_relaxed);
}

std::int32_t keyState(int scanCode) {
  return sharedInput.keys[static_cast<std::size_t>(scanCode)].load(std::memory_order_relaxed);
}

void keyBufferPut(int code) {
  std::lock_guard lock(sharedInput.bufferLock);
  KeyBuffer& buffer = sharedInput.buffer;
  if (buffer.count == KeyBuffer::kCapacity) {  // the oldest waiting code is pushed out
    buffer.first = (buffer.first + 1) % KeyBuffer::kCapacity;
    --buffer.count;
  }
  buffer.codes[(buffer.first + buffer.count) % KeyBuffer::kCapacity] =
      static_cast<std::uint16_t>(code);
  ++buffer.count;
}

bool keyBufferTake(int& code) {
  std::lock_guard lock(sharedInput.bufferLock);
  KeyBuffer& buffer = sharedInput.buffer;
  if (buffer.count == 0) return false;
  code = buffer.codes[buffer.first];
  buffer.first = (buffer.first + 1) % KeyBuffer::kCapacity;
  --buffer.count;
  return true;
}

void pointerWordSetPosition(bool active, bool inside, int x, int y) {
  updatePointer([&](std::uint64_t w) { return withPosition(w, active, inside, x, y); });
}

void pointerWordSetButton(int bit, bool down) {
  if (bit < 0 || bit > 2) return;
  updatePointer([&](std::uint64_t w) {
    if (down) return (w | bitOf(bit, kButtonsShift)) & ~bitOf(bit, kReleasedShift);
    if (w & bitOf(bit, kHeldShift)) return w | bitOf(bit, kReleasedShift);
    return w & ~bitOf(bit, kButtonsShift);
  });
}

void pointerWordHoldPress(int bit, bool released) {
  if (bit < 0 || bit > 2) return;
  updatePointer([&](std::uint64_t w) {
    w |= bitOf(bit, kButtonsShift) | bitOf(bit, kHeldShift);
    return released ? w | bitOf(bit, kReleasedShift) : w & ~bitOf(bit, kReleasedShift);
  });
}

void pointerWordClearButtons() {
  updatePointer([](std::uint64_t w) { return w & ~(kButtonsMask | kHeldMask | kReleasedMask); });
}

void pointerWordTurnWheel(int steps) {
  updatePointer([&](std::uint64_t w) {
    const auto wheel = static_cast<std::uint32_t>(w >> 32) + static_cast<std::uint32_t>(steps);
    return (w & 0xFFFFFFFFu) | static_cast<std::uint64_t>(wheel) << 32;
  });
}

void sharedInputLoseFocus() {
  keyTableClear();
  pointerWordClearButtons();
}

void sharedInputReset() {
  keyTableClear();
  {
    std::lock_guard lock(sharedInput.bufferLock);
    sharedInput.buffer = KeyBuffer{};
  }
  sharedInput.pointer.store(kActiveBit, std::memory_order_relaxed);
}

void requestsReset() {
  requests.warp.store(0);
  requests.visibility.store(-1);
  {
    std::lock_guard lock(requests.beepLock);
    requests.beeps.clear();
  }
}

void windowStateReset() {
  sharedInputReset();
  requestsReset();
}

void inputCountAdd() {
  sharedInput.count.fetch_add(1, std::memory_order_release);
}

std::uint64_t inputCount() {
  return sharedInput.count.load(std::memory_order_acquire);
}

Pixel* pageBuffer(int page) {
  return sharedPages.pixels[page & 1];
}

std::uint32_t* paletteTable() {
  return sharedPages.palette.data();
}

std::mutex& pageLock() {
  return sharedPages.lock;
}

PageStamp& pageStamp() {
  return sharedPages.stamp;
}

int visiblePage() {
  return sharedPages.stamp.visible;
}

void markFrameStart(int page) {
  sharedPages.stamp.frameInput[page & 1] = inputCount();
}

Requests& gameRequests() {
  return requests;
}
