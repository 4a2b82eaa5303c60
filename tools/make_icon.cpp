// Draws the desktop icon with the game's own screen services: the player's disc among chows
// and enemies, cut from the page and enlarged pixel for pixel. Writes the PNG files installed
// for the desktop and the C++ source of the pixels the programs give their window (sdl_icon.h).
// Usage: make_icon [--source <size> <output.cpp>] <size> <output.png> [<size> <output.png> ...]
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen.h"

namespace {

constexpr int kLeft = 100, kTop = 100, kCrop = 32;  // the part of the page the icon shows

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBig(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& d) {
  putBig(png, static_cast<std::uint32_t>(d.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), d.begin(), d.end());
  png.insert(png.end(), body.begin(), body.end());
  putBig(png, crc32(body.data(), body.size()));
}

// An RGBA PNG with stored (uncompressed) deflate blocks: small code, and icons are small.
std::vector<std::uint8_t> encodePng(int size, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + y * size * 4, rgba.begin() + (y + 1) * size * 4);
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
  }
  putBig(z, b << 16 | a);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBig(header, static_cast<std::uint32_t>(size));
  putBig(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// The icon at `size` pixels a side as 0xAARRGGBB, row by row; the page's black is transparent.
std::vector<std::uint32_t> iconPixels(int size) {
  const int scale = size / kCrop;
  std::vector<std::uint32_t> argb;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = pixelAt(0, kLeft + x / scale, kTop + y / scale) & 0xFFFFFF;
      argb.push_back(p == 0 ? 0 : 0xFF000000u | p);
    }
  }
  return argb;
}

bool validSize(int size) {
  if (size >= kCrop && size % kCrop == 0) return true;
  std::fprintf(stderr, "size must be a multiple of %d\n", kCrop);
  return false;
}

bool writeFile(const char* path, const void* data, std::size_t n) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(data, 1, n, f) != n || std::fclose(f) != 0) {
    std::perror(path);
    return false;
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
  if (argc > 3 && std::string(argv[1]) == "--source") {
    sourceSize = std::atoi(argv[2]);
    sourcePath = argv[3];
    first = 4;
  }
  if ((argc - first) % 2 != 0 || (argc == first && sourcePath == nullptr)) {
    std::fprintf(stderr, "usage: %s [--source <size> <output.cpp>] <size> <output.png> [...]\n",
                 argv[0]);
    return 2;
  }
  openScreen(640, 480, kDepth, 2, 0, 0);
  fillCircle(kLeft + 5, kTop + 26, 5, 0x0000C0);  // chows
  fillCircle(kLeft + 27, kTop + 28, 5, 0x0000C0);
  fillCircle(kLeft + 26, kTop + 5, 6, 0xFF2001);    // enemies closing in
  fillCircle(kLeft + 4, kTop + 3, 6, 0x801001);     // one stunned by a blast
  fillCircle(kLeft + 15, kTop + 15, 10, 0x00FF00);  // the player
  if (sourcePath != nullptr) {
    if (!validSize(sourceSize)) return 2;
    const std::string text = iconSource(sourceSize, iconPixels(sourceSize));
    if (!writeFile(sourcePath, text.data(), text.size())) return 1;
  }
  for (int i = first; i + 1 < argc; i += 2) {
    const int size = std::atoi(argv[i]);
    if (!validSize(size)) return 2;
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t p : iconPixels(size)) {
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
    const std::vector<std::uint8_t> png = encodePng(size, rgba);
    if (!writeFile(argv[i + 1], png.data(), png.size())) return 1;
  }
  return 0;
}
