// Draws the desktop icon with the game's own screen services: the player's disc among chows
// and enemies, drawn on the page at each size asked for and cut from it. Writes the PNG files
// installed for the desktop (through libpng), the C++ source of the pixels the programs give
// their window (sdl_icon.h), or checks that PNG files hold exactly what the services draw.
// Usage: make_icon [--source <size> <output.cpp>] <size> <output.png> [<size> <output.png> ...]
//        make_icon --check <size> <icon.png> [<size> <icon.png> ...]
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen.h"

namespace {

constexpr int kLeft = 100, kTop = 100;  // where on the page the icon is drawn
constexpr int kGrid = 32;               // the scene's units: 1/32 of the icon's side
constexpr int kSmallest = 16, kLargest = 256;

struct Disc {
  float x, y, radius;
  std::int32_t colour;
};
constexpr Disc kScene[] = {
    {5, 26, 5, 0x0000C0},    // chows
    {27, 28, 5, 0x0000C0},   //
    {26, 5, 6, 0xFF2001},    // enemies closing in
    {4, 3, 6, 0x801001},     // one stunned by a blast
    {15, 15, 10, 0x00FF00},  // the player, over the rest
};

// The icon at `size` pixels a side as 0xAARRGGBB, row by row; the page's black is transparent.
// Each size is drawn at its own scale, so none is a resampling of another.
std::vector<std::uint32_t> iconPixels(int size) {
  clearWorkPage();
  const float scale = static_cast<float>(size) / kGrid;
  // Unit centres sit mid-unit, so the scene keeps its place at every scale.
  const auto at = [scale](float unit) { return (unit + 0.5f) * scale - 0.5f; };
  for (const Disc& d : kScene) {
    fillCircle(kLeft + at(d.x), kTop + at(d.y), d.radius * scale, d.colour);
  }
  std::vector<std::uint32_t> argb;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = pixelAt(0, kLeft + x, kTop + y) & 0xFFFFFF;
      argb.push_back(p == 0 ? 0 : 0xFF000000u | p);
    }
  }
  return argb;
}

bool validSize(int size) {
  if (size >= kSmallest && size <= kLargest) return true;
  std::fprintf(stderr, "size must be from %d to %d\n", kSmallest, kLargest);
  return false;
}

bool writeFile(const char* path, const std::string& text) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0) {
    std::perror(path);
    return false;
  }
  return true;
}

bool writePng(const char* path, int size, const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> rgba;
  for (const std::uint32_t p : argb) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path, 0, rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  return true;
}

// Decodes the PNG as alpha, red, green, blue (the writer hands libpng red first, so a swap on
// either side shows) and compares it with what the services draw at `size`.
bool checkPng(const char* path, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  if (image.width != static_cast<png_uint_32>(size) ||
      image.height != static_cast<png_uint_32>(size)) {
    std::fprintf(stderr, "%s: %u x %u pixels, not %d x %d\n", path, image.width, image.height, size,
                 size);
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_ARGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "%s: %s\n", path, image.message);
    return false;
  }
  const std::vector<std::uint32_t> drawn = iconPixels(size);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const std::uint8_t* b = &bytes[4 * i];
    const std::uint32_t read =
        std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    if (read != drawn[i]) {
      std::fprintf(stderr, "%s: pixel (%zu, %zu) is 0x%08X, the services drew 0x%08X\n", path,
                   i % static_cast<std::size_t>(size), i / static_cast<std::size_t>(size),
                   static_cast<unsigned>(read), static_cast<unsigned>(drawn[i]));
      return false;
    }
  }
  return true;
}

std::string iconSource(int size, const std::vector<std::uint32_t>& argb) {
  std::string text = "// The window's icon, " + std::to_string(size) + " x " +
                     std::to_string(size) +
                     " pixels as 0xAARRGGBB, drawn at build time by tools/make_icon.cpp.\n"
                     "// Generated: do not edit. Given to the window by sdl_icon.cpp.\n"
                     "#include \"sdl_icon.h\"\n\n"
                     "const int kIconSize = " +
                     std::to_string(size) + ";\nconst std::uint32_t kIconPixels[" +
                     std::to_string(argb.size()) + "] = {\n";
  char word[16];
  for (std::size_t i = 0; i < argb.size(); ++i) {
    std::snprintf(word, sizeof word, "0x%08X,", static_cast<unsigned>(argb[i]));
    text += (i % 8 == 0 ? "    " : " ") + std::string(word) + (i % 8 == 7 ? "\n" : "");
  }
  return text + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* sourcePath = nullptr;
  int sourceSize = 0;
  bool check = false;
  if (argc > 3 && std::string(argv[1]) == "--source") {
    sourceSize = std::atoi(argv[2]);
    sourcePath = argv[3];
    first = 4;
  } else if (argc > 1 && std::string(argv[1]) == "--check") {
    check = true;
    first = 2;
  }
  if ((argc - first) % 2 != 0 || (argc == first && sourcePath == nullptr)) {
    std::fprintf(stderr,
                 "usage: %s [--source <size> <output.cpp>] <size> <output.png> [...]\n"
                 "       %s --check <size> <icon.png> [...]\n",
                 argv[0], argv[0]);
    return 2;
  }
  openScreen(640, 480, kDepth, 2, 0, 0);
  if (sourcePath != nullptr) {
    if (!validSize(sourceSize)) return 2;
    if (!writeFile(sourcePath, iconSource(sourceSize, iconPixels(sourceSize)))) return 1;
  }
  bool ok = true;
  for (int i = first; i + 1 < argc; i += 2) {
    const int size = std::atoi(argv[i]);
    if (!validSize(size)) return 2;
    if (check) {
      ok = checkPng(argv[i + 1], size) && ok;  // every file is reported, not just the first
    } else if (!writePng(argv[i + 1], size, iconPixels(size))) {
      return 1;
    }
  }
  return ok ? 0 : 1;
}
