// The presenter's window-surface path (sdl_present.h) on SDL's dummy video driver: what a
// picture sends is the pixels that changed, at the window's scale, and the surface then holds
// the page's colours.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "presenter_parts.h"
#include "sdl_present.h"

namespace {

// SDL_Rect has no equality of its own, so its four fields are copied here and whole lists can be
// compared, order included.
struct Sent {
  int x, y, w, h;
  bool operator==(const Sent&) const = default;
};

class PresenterSurface : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The hint must come before SDL_Init, which picks the video driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }

  // The window surface's path, as the presenter opens it where the order chooses it.
  void open(int w, int h) {
    window_ = SDL_CreateWindow("presenter", 0, 0, w, h, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    p_.window = window_;
    p_.taken.assign(kPagePixels, 0);
    p_.shown.assign(kPagePixels, 0);
    p_.cpu.surface = SDL_GetWindowSurface(window_);
    ASSERT_NE(p_.cpu.surface, nullptr) << SDL_GetError();
    // surfaceRgb reads each surface pixel as one 32-bit value, so any other depth stops the set-up
    // here.
    ASSERT_EQ(p_.cpu.surface->format->BytesPerPixel, 4);
    surfaceOpen(p_);
    presenterMeasure(p_);
    for (std::uint32_t& c : palette_) c = 0;
    palette_[1] = 0xFF8000;
    palette_[2] = 0x00FF40;
  }
  void TearDown() override {
    // The surface belongs to the window and goes with it, so it is not freed separately. The
    // window is null if open was not called or could not create it.
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }

  // A page pixel is a palette index in the palette edition and the RGB value itself otherwise. The
  // values here must match the entries open puts in palette_, so that both editions expect the
  // same surface colours.
  static Pixel colour(int index) {
    if constexpr (kPaletteEdition) {
      return static_cast<Pixel>(index);
    } else {
      return index == 1 ? 0xFF8000u : index == 2 ? 0x00FF40u : 0u;
    }
  }

  // Runs one picture through the presenter and returns the rectangles it lists as sent, in window
  // pixels.
  std::vector<Sent> show(const std::vector<Pixel>& page) {
    presenterTakePage(p_, page.data(), palette_);
    presenterShow(p_, false);
    std::vector<Sent> sent;
    for (const SDL_Rect& r : p_.cpu.sent) sent.push_back({r.x, r.y, r.w, r.h});
    return sent;
  }

  std::uint32_t surfaceRgb(int x, int y) const {
    const SDL_Surface* s = p_.cpu.surface;
    // The pitch counts bytes, so the row is found on a byte pointer before the cast to 32-bit
    // pixels.
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(reinterpret_cast<const std::uint32_t*>(row)[x], s->format, &r, &g, &b);
    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  }

  SDL_Window* window_ = nullptr;
  Presenter p_;
  std::uint32_t palette_[256] = {};
};

TEST_F(PresenterSurface, APictureSendsOnlyThePixelsThatChanged) {
  open(kAreaWidth, kAreaHeight);
  std::vector<Pixel> page(kPagePixels, 0);
  // The page equals the zeros open put in taken and shown, yet the first picture must still send
  // the whole area.
  EXPECT_EQ(show(page), (std::vector<Sent>{{0, 0, kAreaWidth, kAreaHeight}})) << "the first: all";
  EXPECT_TRUE(show(page).empty()) << "nothing changed";
  page[static_cast<std::size_t>(100 * kPageStride + 37)] = colour(1);
  EXPECT_EQ(show(page), (std::vector<Sent>{{37, 100, 1, 1}})) << "one pixel, not its tile";
  EXPECT_EQ(surfaceRgb(37, 100), 0xFF8000u);
  // A small disc's worth in one tile, and a pixel far off: two rectangles, each shrunk.
  for (int y = 200; y < 203; ++y) {
    for (int x = 305; x < 309; ++x) page[static_cast<std::size_t>(y * kPageStride + x)] = colour(2);
  }
  page[static_cast<std::size_t>(470 * kPageStride + 630)] = colour(2);
  // Columns 305 to 308 and rows 200 to 202 give 4 by 3; column 309, checked below, stays black.
  EXPECT_EQ(show(page), (std::vector<Sent>{{305, 200, 4, 3}, {630, 470, 1, 1}}));
  EXPECT_EQ(surfaceRgb(308, 202), 0x00FF40u);
  EXPECT_EQ(surfaceRgb(309, 202), 0u);
}

TEST_F(PresenterSurface, AtTwiceThePagesSizeAChangedPixelSendsItsTwoByTwo) {
  open(2 * kAreaWidth, 2 * kAreaHeight);
  std::vector<Pixel> page(kPagePixels, 0);
  // Uses up the full first picture, so the next one sends just the change.
  show(page);
  page[static_cast<std::size_t>(10 * kPageStride + 20)] = colour(1);
  // Page pixel (20, 10) doubles to (40, 20) and covers columns 40 to 41 and rows 20 to 21.
  EXPECT_EQ(show(page), (std::vector<Sent>{{40, 20, 2, 2}}));
  for (const auto& [x, y] : {std::pair{40, 20}, {41, 20}, {40, 21}, {41, 21}}) {
    EXPECT_EQ(surfaceRgb(x, y), 0xFF8000u) << x << "," << y;
  }
  EXPECT_EQ(surfaceRgb(42, 20), 0u);
}

}  // namespace
