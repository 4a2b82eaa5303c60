// How the window draws: the order of renderers and its own window surface tried on each video
// driver, with and without a GPU and a renderer named through SDL's hint, and what each
// attempt's outcome leads to.
#include "render_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using render::Attempt;
using Fb = render::Attempt::Framebuffer;
using Kind = render::Outcome::Kind;
using Path = render::Attempt::Path;

// The window surface, painted by the presenter: where SDL's software renderer stood on X11.
const Attempt kSurface{"window surface", Fb::Direct, false, Path::WindowSurface};

// SDL 2.26's renderers on Linux, in its own order.
const std::vector<std::string> kSdl = {"opengl", "opengles2", "opengles", "software"};

// One row of the order table. The situation reads as video driver, whether there is a GPU, the
// renderer named by the hint (empty for none) and the renderers SDL offers, in SDL's order.
struct OrderCase {
  const char* what;
  render::Situation situation;
  // Each entry reads as name, framebuffer setting and whether to refuse GL that draws on the CPU;
  // only kSurface also names a path. A name may stand twice: on X11 with a GPU, opengl comes first
  // with true and again after software with false, so a renderer passed over for drawing on the
  // CPU gets a second turn once the window surface and software have failed.
  std::vector<Attempt> expected;
};

// The rows differ in length because the refusing pass depends on the GPU: X11 with one gives eight
// attempts, three GL refusing the CPU, two on the CPU, three GL taking anything; without one the
// first three fall away and five are left. A hinted renderer moves to the front and is not listed
// again among attempts of the same kind, so opengl hinted on Xvfb still makes five. The window
// surface appears on X11 only.
TEST(RenderChoiceTest, TheOrderTriedByTheTable) {
  const OrderCase cases[] = {
      {"X11 with a GPU: accelerated unless it draws on the CPU, then the window surface, then "
       "software direct, then any GL",
       {"x11", true, "", kSdl},
       {{"opengl", Fb::Leave, true},
        {"opengles2", Fb::Leave, true},
        {"opengles", Fb::Leave, true},
        kSurface,
        {"software", Fb::Direct, false},
        {"opengl", Fb::Leave, false},
        {"opengles2", Fb::Leave, false},
        {"opengles", Fb::Leave, false}}},
      {"X11 without a GPU (Xvfb): the window surface first, then software direct",
       {"x11", false, "", kSdl},
       {kSurface,
        {"software", Fb::Direct, false},
        {"opengl", Fb::Leave, false},
        {"opengles2", Fb::Leave, false},
        {"opengles", Fb::Leave, false}}},
      {"Wayland: GL first, GLES 2 before desktop GL, software through GL last",
       {"wayland", true, "", kSdl},
       {{"opengles2", Fb::Leave, false},
        {"opengl", Fb::Leave, false},
        {"opengles", Fb::Leave, false},
        {"software", Fb::ThroughGl, false}}},
      {"Wayland without a GPU: the same, llvmpipe is still GL",
       {"wayland", false, "", kSdl},
       {{"opengles2", Fb::Leave, false},
        {"opengl", Fb::Leave, false},
        {"opengles", Fb::Leave, false},
        {"software", Fb::ThroughGl, false}}},
      {"the hint chooses first, on X11 software as the window surface, then software direct",
       {"x11", true, "software", kSdl},
       {kSurface,
        {"software", Fb::Direct, false},
        {"opengl", Fb::Leave, true},
        {"opengles2", Fb::Leave, true},
        {"opengles", Fb::Leave, true},
        {"opengl", Fb::Leave, false},
        {"opengles2", Fb::Leave, false},
        {"opengles", Fb::Leave, false}}},
      {"the hint names GL on Xvfb: taken even where it draws on the CPU",
       {"x11", false, "opengl", kSdl},
       {{"opengl", Fb::Leave, false},
        kSurface,
        {"software", Fb::Direct, false},
        {"opengles2", Fb::Leave, false},
        {"opengles", Fb::Leave, false}}},
      {"the hint names software on Wayland: through GL, as it only works that way",
       {"wayland", true, "software", kSdl},
       {{"software", Fb::ThroughGl, false},
        {"opengles2", Fb::Leave, false},
        {"opengl", Fb::Leave, false},
        {"opengles", Fb::Leave, false}}},
      {"a hint SDL lacks still comes first, and fails on its own",
       {"wayland", true, "vulkan", kSdl},
       {{"vulkan", Fb::Leave, false},
        {"opengles2", Fb::Leave, false},
        {"opengl", Fb::Leave, false},
        {"opengles", Fb::Leave, false},
        {"software", Fb::ThroughGl, false}}},
      {"Wayland with SDL built without GLES 2",
       {"wayland", true, "", {"opengl", "software"}},
       {{"opengl", Fb::Leave, false}, {"software", Fb::ThroughGl, false}}},
      {"another video driver: SDL's own order",
       {"kmsdrm", true, "", kSdl},
       {{"opengl", Fb::Leave, false},
        {"opengles2", Fb::Leave, false},
        {"opengles", Fb::Leave, false},
        {"software", Fb::Leave, false}}},
  };
  for (const OrderCase& c : cases) {
    // Comparing whole vectors checks length and sequence too, so an extra, missing or swapped
    // attempt fails the row. EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(render::order(c.situation), c.expected) << c.what;
  }
}

// One row of the choice table. Outcomes are keyed by name alone, so a renderer that stands twice
// in the order reports the same both times, and only the attempt's own refusal flag can make the
// two turns end differently.
struct ChoiceCase {
  const char* what;
  render::Situation situation;
  std::map<std::string, render::Outcome> outcomes;  // by name; missing ones draw
  std::string chosen;                               // empty: none draws
  // The reasons of the attempts that did not draw, in the order tried, joined by semicolons. Empty
  // when the first attempt draws; an empty order gives a message of its own.
  std::string tried;
};

// Traced for the llvmpipe row: the order has eight attempts, opengl and opengles2 refuse llvmpipe,
// opengles fails, and the window surface at index 3 draws. So four attempts are seen, three
// reasons are reported, and the four after it are left alone.
TEST(RenderChoiceTest, WhatEachRendererReportsLeadsToTheChoiceAndTheMessage) {
  // For CpuGl the text is the rasteriser's name, which the message wraps in a sentence; for Failed
  // the text is the reason itself and appears unchanged.
  const render::Outcome llvmpipe{Kind::CpuGl, "llvmpipe"};
  const ChoiceCase cases[] = {
      {"X11, a real GPU: OpenGL", {"x11", true, "", kSdl}, {}, "opengl", ""},
      {"X11, the GPU's GL is llvmpipe: the window surface",
       {"x11", true, "", kSdl},
       {{"opengl", llvmpipe}, {"opengles2", llvmpipe}, {"opengles", {Kind::Failed, "no GLES 1"}}},
       "window surface",
       "opengl: left for a cheaper renderer (llvmpipe draws on the CPU); opengles2: left for a "
       "cheaper renderer (llvmpipe draws on the CPU); opengles: no GLES 1"},
      {"X11, a window surface of 16 bits: SDL's software renderer, which converts",
       {"x11", false, "", kSdl},
       {{"window surface", {Kind::Failed, "its pixels are SDL_PIXELFORMAT_RGB565, not 32-bit"}}},
       "software",
       "window surface: its pixels are SDL_PIXELFORMAT_RGB565, not 32-bit"},
      {"X11, no framebuffer at all: llvmpipe after all",
       {"x11", false, "", kSdl},
       {{"window surface", {Kind::Failed, "no framebuffer"}},
        {"software", {Kind::Failed, "no framebuffer"}}},
       "opengl",
       "window surface: no framebuffer; software: no framebuffer"},
      {"Wayland: the GLES 2 renderer", {"wayland", false, "", kSdl}, {}, "opengles2", ""},
      {"Wayland, no EGL for GLES 2: OpenGL",
       {"wayland", false, "", kSdl},
       {{"opengles2", {Kind::Failed, "Could not load EGL"}}},
       "opengl",
       "opengles2: Could not load EGL"},
      {"nothing draws: each named with its reason",
       {"wayland", true, "", {"opengles2", "software"}},
       {{"opengles2", {Kind::Failed, "no EGL"}},
        {"software", {Kind::Failed, "Couldn't find matching render driver"}}},
       "",
       "opengles2: no EGL; software: Couldn't find matching render driver"},
      {"no renderers at all", {"wayland", true, "", {}}, {}, "", "SDL has no renderers"},
  };
  for (const ChoiceCase& c : cases) {
    // The order comes from render::order, so a change there can fail this test as well. It is kept
    // in a variable because the choice is an index into it.
    const std::vector<Attempt> order = render::order(c.situation);
    std::vector<std::string> seen;
    const render::Choice choice = render::choose(order, [&](const Attempt& a) {
      // Recorded before the outcome is worked out, so failed and refused attempts count as well as
      // the one that draws.
      seen.push_back(a.name);
      const auto found = c.outcomes.find(a.name);
      render::Outcome out =
          found != c.outcomes.end() ? found->second : render::Outcome{Kind::Draws, ""};
      // A CPU rasteriser is only a reason to go on where the attempt refuses one.
      if (out.kind == Kind::CpuGl && !a.refuseCpuGl) out.kind = Kind::Draws;
      return out;
    });
    // A negative index means that nothing drew. It is tested before indexing and becomes the empty
    // name the table expects.
    const std::string chosen = choice.chosen >= 0 ? order[choice.chosen].name : "";
    EXPECT_EQ(chosen, c.chosen) << c.what;
    EXPECT_EQ(choice.tried, c.tried) << c.what;
    if (choice.chosen >= 0) {
      // Indexes start at 0, so a choice at index 3 means exactly four calls.
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(choice.chosen) + 1)
          << c.what << ": tried past the one that draws";
    } else {
      // This also holds for an empty order, where no call is made and both sizes are 0.
      EXPECT_EQ(seen.size(), order.size()) << c.what << ": gave up before the last";
    }
  }
}

}  // namespace
