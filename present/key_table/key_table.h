// The key-state table's size: set-1 scan codes 0 to kKeyTableSize - 1. Beneath both faces of the
// services, so the table (window_state.cpp), keyDown, the SDL window's keys and the game's look
// at every key share one bound.
#pragma once

inline constexpr int kKeyTableSize = 128;
