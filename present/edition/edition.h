// The one compile-time switch: the palette edition (8 bits a pixel, frame counter) or the
// true-colour edition (32 bits a pixel). Set by the build as GRAZER_DEPTH.
#pragma once

#include <cstdint>
#include <type_traits>

#include "area.h"

#ifndef GRAZER_DEPTH
#error "GRAZER_DEPTH must be 8 or 32"
#endif

inline constexpr int kDepth = GRAZER_DEPTH;
inline constexpr bool kPaletteEdition = kDepth == 8;
static_assert(kDepth == 8 || kDepth == 32);

using Pixel = std::conditional_t<kPaletteEdition, std::uint8_t, std::uint32_t>;
