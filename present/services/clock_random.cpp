// The game clock and the random generator: every time and every chance of the game.
#include <cstdint>

#include "input.h"
#include "numeric.h"
#include "window.h"

namespace {

bool clockChosen = false;
bool useCounter = false;
bool periodIsPowerOfTwo = false;
double counterPeriod = 0.0;

// A 15-bit linear congruential generator (the classic constants); one seed, one sequence.
std::uint32_t randomState = 1;
double lastRandom = 0.0;

int nextRandomInteger() {
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<int>(randomState >> 16 & 0x7FFF);
}

}  // namespace

double readClock() {
  if (!clockChosen) {
    const std::uint64_t frequency = windowStartCounter();
    useCounter = frequency != 0;
    if (useCounter) counterPeriod = static_cast<double>(1.0L / static_cast<long double>(frequency));
    periodIsPowerOfTwo = useCounter && (frequency & (frequency - 1)) == 0;
    clockChosen = true;
  }
  // Times a power of two the product is exact, so the one rounding is that of the count to a
  // double: the same result as in long double, without the 80-bit round trip.
  if (periodIsPowerOfTwo) return static_cast<double>(windowCounter()) * counterPeriod;
  if (useCounter) {
    return static_cast<double>(static_cast<long double>(windowCounter()) * counterPeriod);
  }
  return static_cast<double>(static_cast<long double>(windowMilliseconds()) * 0.001L);
}

void seedRandom(double seed) {
  if (seed == -1.0) seed = readClock();
  randomState = static_cast<std::uint32_t>(truncToInt32(seed));
  nextRandomInteger();
}

constexpr double kDrawStep = 0x1p-15;  // k / 32768 is exact: a multiplication, no library call

double randomNumber(std::int32_t n) {
  if (n != 0) lastRandom = static_cast<double>(nextRandomInteger()) * kDrawStep;
  return lastRandom;
}

std::int32_t randomFloor(std::int32_t multiplier) {
  const int k = nextRandomInteger();
  lastRandom = static_cast<double>(k) * kDrawStep;
  return floorOfDraw(k, multiplier);
}
