// The counter's rating at the start (counter_rating.h): bursts of paired readings, the narrowest
// pair as the yardstick, and stretches retaken while a noisy moment lasts.
#include "counter_rating.h"

#include <algorithm>

namespace {

// Long enough to land within some 10 ppm of a one-second rating from tight pairs, short enough
// to go unnoticed before the difficulty prompt; the checks while the game runs do the rest.
constexpr std::uint64_t kCalibrationNanoseconds = 20000000u;
// Pairs a burst takes back to back, about half a microsecond: a thread switched out, or an
// interrupt, spoils one or two of them, not all.
constexpr int kBurst = 8;
// Stretches the rating starts afresh from a good pair before it gives up.
constexpr int kStretches = 8;

// Within twice the narrowest, written so that no width can overflow it.
bool tight(const PairedReading& pair, std::uint64_t narrowest) {
  return widthOf(pair) <= narrowest || widthOf(pair) - narrowest <= narrowest;
}

}  // namespace

bool tightestOf(const PairedReader& read, PairedReading& tightest) {
  for (int i = 0; i < kBurst; ++i) {
    const PairedReading pair = read();
    if (!pair.read) return false;
    if (i == 0 || widthOf(pair) < widthOf(tightest)) tightest = pair;
  }
  return true;
}

bool calibrateFromReadings(const PairedReader& read, Calibration& calibration) {
  // The process's first clock call pays for the clock's pages (some 9 us): never a sample.
  read();
  // The yardstick of a tight pair: the narrowest of the stretches' many. A pair whose counter
  // ran back is as wide as can be.
  std::uint64_t narrowest = ~std::uint64_t{0};
  PairedReading first;
  if (!tightestOf(read, first)) return false;
  for (int stretch = 0; stretch < kStretches; ++stretch) {
    // The whole stretch, however long a pause inside it: the last pair is taken after it. (A raw
    // clock lost on the way reads 0 and ends it; the burst after finds it out.)
    PairedReading pair;
    do {
      pair = read();
      narrowest = std::min(narrowest, widthOf(pair));
    } while (pair.nanoseconds - first.nanoseconds < kCalibrationNanoseconds);
    // The last pair, retaken while a noisy moment lasts, for up to another stretch.
    const std::uint64_t stretchEnd = pair.nanoseconds;
    PairedReading last;
    do {
      if (!tightestOf(read, last)) return false;
    } while (!tight(last, narrowest) && last.nanoseconds - stretchEnd < kCalibrationNanoseconds);
    if (!tight(last, narrowest)) return false;
    if (tight(first, narrowest)) {
      calibration.first = first;
      calibration.last = last;
      calibration.narrowest = narrowest;
      return calibrateCounter(midpointOf(first), first.nanoseconds, midpointOf(last),
                              last.nanoseconds, calibration.scale);
    }
    // The first burst was spoilt throughout: a fresh stretch from the good pair.
    first = last;
  }
  return false;
}
