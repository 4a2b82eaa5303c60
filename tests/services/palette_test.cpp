// The palette edition's start-up palette as the window shows it: 0xFFRRGGBB, the VGA default
// colours with each 6-bit component v shown as floor(v * 255 / 63).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "fake_window.h"
#include "screen.h"
#include "window_state.h"

namespace {

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (!kPaletteEdition) GTEST_SKIP() << "the true-colour edition has no palette";
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
  static std::uint32_t argb(unsigned r, unsigned g, unsigned b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
  }
};

TEST_F(PaletteTest, TheEntriesTheGameUses) {
  struct Entry {
    int index;
    unsigned r, g, b;
  };
  const Entry entries[] = {
      {0, 0, 0, 0},       {1, 0, 0, 170},      {4, 170, 0, 0},      {6, 170, 85, 0},
      {7, 170, 170, 170}, {15, 255, 255, 255}, {31, 255, 255, 255}, {32, 0, 0, 255},
      {40, 255, 0, 0},    {44, 255, 255, 0},   {48, 0, 255, 0},
  };
  const std::uint32_t* palette = paletteTable();
  for (const auto& e : entries) {
    EXPECT_EQ(palette[e.index], argb(e.r, e.g, e.b)) << "entry " << e.index;
  }
}

TEST_F(PaletteTest, TheChargeBarGreyRamp) {
  const unsigned greys[] = {0, 20, 32, 44, 56, 68, 80, 97, 113, 129, 145, 161, 182, 202, 226};
  const std::uint32_t* palette = paletteTable();
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(palette[16 + i], argb(greys[i], greys[i], greys[i])) << "entry " << 16 + i;
  }
}

// One entry from each stretch of the table: the three intensities at high, medium and low
// saturation, and the blacks at the end.
TEST_F(PaletteTest, TheHueRingsAndTheBlacks) {
  struct Entry {
    int index;
    unsigned r, g, b;  // 6-bit components
  };
  const Entry entries[] = {
      {36, 63, 0, 63},   {56, 31, 31, 63}, {80, 45, 45, 63}, {104, 0, 0, 28},   {128, 14, 14, 28},
      {152, 20, 20, 28}, {176, 0, 0, 16},  {200, 8, 8, 16},  {224, 11, 11, 16}, {247, 11, 12, 16},
  };
  auto scaled = [](unsigned v) { return v * 255 / 63; };
  const std::uint32_t* palette = paletteTable();
  for (const auto& e : entries) {
    EXPECT_EQ(palette[e.index], argb(scaled(e.r), scaled(e.g), scaled(e.b))) << "entry " << e.index;
  }
  for (int i = 248; i < 256; ++i) EXPECT_EQ(palette[i], 0xFF000000u) << "entry " << i;
}

// Every component of every entry is some floor(v * 255 / 63): nothing was scaled another way.
TEST_F(PaletteTest, EveryComponentIsASixBitLevelScaledDown) {
  std::set<unsigned> levels;
  for (unsigned v = 0; v < 64; ++v) levels.insert(v * 255 / 63);
  const std::uint32_t* palette = paletteTable();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(palette[i] >> 24, 0xFFu) << "entry " << i;
    for (const int shift : {16, 8, 0}) {
      EXPECT_TRUE(levels.count(palette[i] >> shift & 0xFF)) << "entry " << i << " shift " << shift;
    }
  }
}

}  // namespace
