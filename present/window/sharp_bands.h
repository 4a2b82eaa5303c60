// A large picture cut into bands of rows, which the painting helpers (paint_crew.h) paint at
// once. Pure; used by the window surface's painting and its tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scaling.h"

namespace sharp {

// A picture this large (output pixels) is painted in bands by several threads (paint_crew.h);
// below it, waking them would cost about what they save.
inline constexpr std::int64_t kCrewPixels = 256 * 1024;
// The bands: about this many pixels each, so the threads share the work evenly, and never
// fewer rows than this, as a band scales its first page rows again.
inline constexpr std::int64_t kBandPixels = 64 * 1024;
inline constexpr int kLeastBandRows = 16;

// The output rectangle `out` cut into bands of rows, added to `pieces`; paint() gives the same
// pixels for the bands as for the whole.
inline void bands(const scaling::Rect& out, std::vector<scaling::Rect>& pieces) {
  const int count = static_cast<int>(std::clamp<std::int64_t>(
      std::int64_t{out.w} * out.h / kBandPixels, 1, std::max(1, out.h / kLeastBandRows)));
  for (int b = 0; b < count; ++b) {
    const int top = out.y + out.h * b / count;
    const int bottom = out.y + out.h * (b + 1) / count;
    pieces.push_back({out.x, top, out.w, bottom - top});
  }
}

}  // namespace sharp
