/*
 * Turns a 32 x 32 grid of colour indices into the bytes of a one-image .ico file. Fill and Frame
 * draw through Set, which clips, so shapes may run over the edge. MakeIco then appends directory,
 * bitmap header, palette, colour rows and mask rows in the order the format fixes, numbers low
 * byte first.
 */
#include "tools/setup_assets/ico_file.h"

#include <cstdint>

namespace setupassets {

namespace {

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr std::uint8_t kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

}  // namespace

void Picture::Set(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
  pixels_[static_cast<std::size_t>(y * kSize + x)] = colour;
}

void Picture::Fill(int x0, int y0, int x1, int y1, int colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, colour);
}

void Picture::Frame(int x0, int y0, int x1, int y1, int colour) {
  for (int x = x0; x <= x1; ++x) {
    Set(x, y0, colour);
    Set(x, y1, colour);
  }
  for (int y = y0; y <= y1; ++y) {
    Set(x0, y, colour);
    Set(x1, y, colour);
  }
}

std::string MakeIco(const Picture& p) {
  constexpr int n = Picture::kSize;
  // A row takes 16 bytes of colour and 4 of mask, both multiples of four, so no padding is needed;
  // image_bytes comes to 40 + 64 + 512 + 128 = 744.
  constexpr std::uint32_t xor_bytes = n * n / 2, and_bytes = n * 4;
  constexpr std::uint32_t image_bytes = 40 + 16 * 4 + xor_bytes + and_bytes;
  std::string out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out += static_cast<char>(n);
  out += static_cast<char>(n);
  out += static_cast<char>(16);
  out += '\0';
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, image_bytes);
  Put32(out, 6 + 16);
  // BITMAPINFOHEADER: the height counts the colour bits and the mask.
  Put32(out, 40);
  Put32(out, n);
  Put32(out, 2 * n);
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, 0);
  Put32(out, xor_bytes + and_bytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 16);
  Put32(out, 0);
  for (const auto& c : kPalette) {
    // Palette entries are stored blue, green, red, then a reserved zero.
    out += static_cast<char>(c[2]);
    out += static_cast<char>(c[1]);
    out += static_cast<char>(c[0]);
    out += '\0';
  }
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; x += 2) {
      // Clear pixels get index 0, black, so that XOR leaves the background the mask keeps; red (9)
      // beside blue (12) gives 0x9C.
      const int a = p.At(x, y) < 0 ? 0 : p.At(x, y), b = p.At(x + 1, y) < 0 ? 0 : p.At(x + 1, y);
      out += static_cast<char>((a << 4) | b);
    }
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; x += 8) {
      // The leftmost pixel takes the highest bit: if only x = 0 is clear, the byte is 0x80.
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i)
        if (p.At(x + i, y) < 0) bits |= 0x80u >> i;
      out += static_cast<char>(bits);
    }
  return out;
}

}  // namespace setupassets
