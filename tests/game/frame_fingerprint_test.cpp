// The fingerprints of the frame loads (tests/support/frame_loads.h), which the frame bench prints
// and tools/bench_versus compares: what 135 scripted frames of each load leave (every enemy's
// place and step time, MegaChow, both pages), so a change of any pixel or move fails here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "edition.h"
#include "frame_loads.h"

namespace {

struct FingerprintCase {
  const char* load;
  std::uint64_t palette;     // grazer8
  std::uint64_t trueColour;  // grazer32
};

// A change meant to alter what the frames draw or do writes its new values here (the failure
// below prints them) in the commit that makes it.
constexpr FingerprintCase kFingerprints[] = {
    {"light", 0xa604e57bc1990436, 0xdb26eec45fec2c22},
    {"crowd", 0x4364c938e9fda64a, 0x2dec472f3bf7f206},
    {"hardest", 0x3d26f158abb1b3cf, 0xe03cd322cc8e4880},
    {"stress", 0x966823f234922a24, 0xd4dca1711e784633},
};

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

TEST(FrameLoads, EachLoadDrawsAndMovesExactlyAsItsFingerprintSays) {
  ASSERT_EQ(std::size(load::kPlayedLoads), std::size(kFingerprints));
  for (std::size_t i = 0; i < std::size(kFingerprints); ++i) {
    const load::PlayedLoad& played = load::kPlayedLoads[i];
    const FingerprintCase& c = kFingerprints[i];
    ASSERT_STREQ(played.name, c.load);
    EXPECT_EQ(hex(load::fingerprint(played.setUp)), hex(kPaletteEdition ? c.palette : c.trueColour))
        << played.name << " load, edition " << kDepth;
    // The loads keep the enemies off the player, so the frames measured are frames of play.
    EXPECT_TRUE(load::fieldKept()) << played.name;
  }
}

}  // namespace
