// The sizes of what lies on the field (the drawing area, area.h). Used by contacts, the blast,
// pursuit, spawning and the drawing.
#pragma once

#include <cstdint>

#include "area.h"

inline constexpr std::int32_t kPlayerRadius = 10;
inline constexpr std::int32_t kChowRadius = 5;
inline constexpr std::int32_t kEnemyRadius = 6;

// The blast reaches every enemy whose disc touches a disc of this radius round the player, and
// throws it this far.
inline constexpr std::int32_t kBlastRadius = 120;
inline constexpr std::int32_t kBlastThrow = 110;
