// What the machine offers the counter: whether the CPU keeps its time-stamp counter invariant
// (CPUID), whether the kernel keeps time by it, and a reading of it paired with the raw clock.
// Used by the system counter (counter.cpp), the rating, the steering and their tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#define GRAZER_HAS_COUNTER 1
#else
#define GRAZER_HAS_COUNTER 0
#endif

// One CPUID leaf as the CPU answers it; `read` is false where it has no such leaf.
struct CpuidLeaf {
  bool read = false;
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
// Where the probe asks: this CPU (systemCpuid), or a test's table of leaves.
using CpuidReader = std::function<CpuidLeaf(std::uint32_t leaf)>;
CpuidLeaf systemCpuid(std::uint32_t leaf);
// The invariant-counter bit (EDX bit 8 of leaf 0x80000007), where the CPU has that leaf.
bool counterIsInvariant(const CpuidReader& cpuid);

// The contents of /sys/devices/system/clocksource/clocksource0/current_clocksource; empty
// where it cannot be read.
std::string kernelClockSource();
// The counter only where it is invariant and it is the kernel's own clock source.
bool counterIsUsable(bool invariantCounter, std::string_view kernelClockSource);

// One sample: the counter read just before and just after a reading of CLOCK_MONOTONIC_RAW.
// The raw clock was read between the two, so the narrower they lie, the truer the pair.
struct PairedReading {
  std::uint64_t ticksBefore = 0;
  std::uint64_t nanoseconds = 0;
  std::uint64_t ticksAfter = 0;
  bool read = false;  // false: there is no raw clock
};
// Where the clock takes its samples from: the system (systemPairedReading), or a test's script.
using PairedReader = std::function<PairedReading()>;
PairedReading systemPairedReading();
