// The system counter behind the game clock: counts of 2^-30 s from the system's start, never
// decreasing. Read by the SDL window's windowCounter (window_game_thread.cpp) and by the fake
// window on the system clock (the benchmarks' real-clock loads); the headers it includes are its
// parts (the probe, the rate arithmetic, the rating and the steering), for the counter's tests.
#pragma once

#include <cstdint>

#include "counter_probe.h"
#include "counter_rate.h"
#include "counter_rating.h"
#include "counter_steering.h"

// Chooses the source: the time-stamp counter where the CPU keeps it invariant and the kernel
// keeps time by it, rated here against CLOCK_MONOTONIC_RAW for some 20 ms and confirmed while
// the game reads it; clock_gettime otherwise. Called before the first reading; later calls do
// nothing.
void startCounter();
// A fresh reading, on the game's thread (one thread reads it at a time; it takes no lock).
std::uint64_t readCounter();
// Whether the readings come from the time-stamp counter now.
bool readsTimeStampCounter();
