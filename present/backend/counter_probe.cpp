// The probe of the machine's counter and clock source (counter_probe.h): CPUID, the kernel's
// clock source, and the paired reading of the counter and the raw clock.
#include "counter_probe.h"

#include <time.h>

#include <cstdio>

#include "counter_rate.h"

#if GRAZER_HAS_COUNTER
#include <cpuid.h>
#include <x86intrin.h>
#endif

CpuidLeaf systemCpuid(std::uint32_t leaf) {
  CpuidLeaf answer;
#if GRAZER_HAS_COUNTER
  unsigned a, b, c, d;
  answer.read = __get_cpuid(leaf, &a, &b, &c, &d) != 0;
  if (answer.read) answer = {true, a, b, c, d};
#else
  static_cast<void>(leaf);
#endif
  return answer;
}

bool counterIsInvariant(const CpuidReader& cpuid) {
  const CpuidLeaf highest = cpuid(0x80000000u);
  if (!highest.read || highest.eax < 0x80000007u) return false;
  const CpuidLeaf power = cpuid(0x80000007u);
  if (!power.read) return false;
  return (power.edx & (1u << 8)) != 0;
}

std::string kernelClockSource() {
  std::FILE* f =
      std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
  if (f == nullptr) return {};
  char text[64] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  return read ? text : "";
}

bool counterIsUsable(bool invariantCounter, std::string_view kernelClockSource) {
  while (!kernelClockSource.empty() &&
         (kernelClockSource.back() == '\n' || kernelClockSource.back() == ' ')) {
    kernelClockSource.remove_suffix(1);
  }
  return invariantCounter && kernelClockSource == "tsc";
}

PairedReading systemPairedReading() {
  PairedReading pair;
#if GRAZER_HAS_COUNTER
  timespec raw{};
  pair.ticksBefore = __rdtsc();
  pair.read = clock_gettime(CLOCK_MONOTONIC_RAW, &raw) == 0;
  // The raw clock's own counter read is done before this one starts.
  _mm_lfence();
  pair.ticksAfter = __rdtsc();
  pair.nanoseconds = nanosecondsOf(raw);
#endif
  return pair;
}
