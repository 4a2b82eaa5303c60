// The field the game is played on and the sizes of what lies on it. Used by contacts, the
// blast, pursuit, spawning, the drawing, the pointer's clamp and the window's scaling.
#pragma once

#include <cstdint>

#include "edition.h"

inline constexpr std::int32_t kFieldWidth = kScreenWidth;
inline constexpr std::int32_t kFieldHeight = kScreenHeight;

inline constexpr std::int32_t kPlayerRadius = 10;
inline constexpr std::int32_t kChowRadius = 5;
inline constexpr std::int32_t kEnemyRadius = 6;

// The blast reaches every enemy whose disc touches a disc of this radius round the player, and
// throws it this far.
inline constexpr std::int32_t kBlastRadius = 120;
inline constexpr std::int32_t kBlastThrow = 110;
