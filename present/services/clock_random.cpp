// The game clock and the random generator: every time and every chance of the game.
#include <cstdint>

#include "input.h"
#include "numeric.h"
#include "window.h"

namespace {

// How the game clock reads the backend's counter, chosen at its first reading.
struct GameClock {
  bool chosen = false;
  bool useCounter = false;
  bool periodIsPowerOfTwo = false;
  double counterPeriod = 0.0;
};
GameClock gameClock;

// A 15-bit linear congruential generator (the classic constants); one seed, one sequence.
struct RandomStream {
  std::uint32_t state = 1;
  double last = 0.0;  // what randomNumber(0) repeats
};
RandomStream randomStream;

int nextRandomInteger() {
  randomStream.state = randomStream.state * 1103515245u + 12345u;
  return static_cast<int>(randomStream.state >> 16 & 0x7FFF);
}

}  // namespace

double readClock() {
  GameClock& c = gameClock;
  if (!c.chosen) {
    const std::uint64_t frequency = windowStartCounter();
    c.useCounter = frequency != 0;
    if (c.useCounter) {
      c.counterPeriod = static_cast<double>(1.0L / static_cast<long double>(frequency));
    }
    c.periodIsPowerOfTwo = c.useCounter && (frequency & (frequency - 1)) == 0;
    c.chosen = true;
  }
  // Times a power of two the product is exact, so the one rounding is that of the count to a
  // double: the same result as in long double, without the 80-bit round trip.
  if (c.periodIsPowerOfTwo) return static_cast<double>(windowCounter()) * c.counterPeriod;
  if (c.useCounter) {
    return static_cast<double>(static_cast<long double>(windowCounter()) * c.counterPeriod);
  }
  return static_cast<double>(static_cast<long double>(windowMilliseconds()) * 0.001L);
}

void seedRandom(double seed) {
  if (seed == -1.0) seed = readClock();
  randomStream.state = static_cast<std::uint32_t>(truncToInt32(seed));
  nextRandomInteger();
}

constexpr double kDrawStep = 0x1p-15;  // k / 32768 is exact: a multiplication, no library call

double randomNumber(std::int32_t n) {
  if (n != 0) randomStream.last = static_cast<double>(nextRandomInteger()) * kDrawStep;
  return randomStream.last;
}

std::int32_t randomFloor(std::int32_t multiplier) {
  const int k = nextRandomInteger();
  randomStream.last = static_cast<double>(k) * kDrawStep;
  return floorOfDraw(k, multiplier);
}
