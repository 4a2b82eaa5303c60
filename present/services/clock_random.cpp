// The game clock and the random generator: every time and every chance of the game.
#include <cmath>
#include <cstdint>

#include "input.h"
#include "numeric.h"
#include "window.h"

namespace {

bool clockChosen = false;
bool useCounter = false;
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
    const std::uint64_t frequency = windowCounterFrequency();
    useCounter = frequency != 0;
    if (useCounter) counterPeriod = static_cast<double>(1.0L / static_cast<long double>(frequency));
    clockChosen = true;
  }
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

double randomNumber(std::int32_t n) {
  if (n != 0) lastRandom = std::ldexp(static_cast<double>(nextRandomInteger()), -15);
  return lastRandom;
}
