/*
 * Encodes canvases as .ico and .bmp bytes in memory, appending each field to a string in file
 * order. Both formats share the info header, the blue-first palette and rows padded to four bytes
 * and stored bottom-up. MakeIco builds every image body first, because its directory needs their
 * sizes and offsets, while MakeBmp8 can compute its sizes from the canvas alone. A pixel or size
 * that the format cannot hold ends the program through Fail before any bytes are returned.
 */
#include "tools/fmkeep_assets/image_files.h"

#include <cstdio>
#include <cstdlib>

#include "tools/fmkeep_assets/bytes.h"

namespace assets {

namespace {

constexpr int kInfoHeaderSize = 40;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fmkeep_assets: %s\n", what);
  std::abort();
}

int RowBytes(int width, int bits) {
  // Rounds the bits up to whole 32-bit words: 32 pixels of 4 bits take 16 bytes, and 16 pixels of
  // 1 bit take 4, not 2.
  return (width * bits + 31) / 32 * 4;
}

void PutInfoHeader(std::string& out, int width, int height, int bits, std::uint32_t image_size,
                   std::uint32_t colours_used, bool resolution) {
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);  // planes
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // no compression
  Put32(out, image_size);
  Put32(out, resolution ? 2835 : 0);  // 72 dots per inch
  Put32(out, resolution ? 2835 : 0);
  Put32(out, colours_used);
  Put32(out, 0);  // all colours important
}

// Writes exactly ENTRIES colours of four bytes; missing ones become black and surplus ones are
// left out.
void PutPalette(std::string& out, const Rgb* colours, std::size_t count, std::size_t entries) {
  for (std::size_t i = 0; i < entries; ++i) {
    const Rgb c = i < count ? colours[i] : Rgb{};
    Put8(out, c.b);
    Put8(out, c.g);
    Put8(out, c.r);
    Put8(out, 0);
  }
}

// The colour bits and mask of one icon image, bottom row first as in every DIB.
std::string IconImage(const Canvas& image) {
  const int w = image.width(), h = image.height();
  const int colour_row = RowBytes(w, 4), mask_row = RowBytes(w, 1);
  std::string out;
  // An icon's header gives twice the height because the colour rows and the mask rows are counted
  // together. For 32 x 32 the image size is (16 + 4) * 32 = 640 bytes.
  PutInfoHeader(out, w, 2 * h, 4, static_cast<std::uint32_t>((colour_row + mask_row) * h), 0,
                false);
  PutPalette(out, StandardPalette().data(), 16, 16);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(colour_row), '\0');
    for (int x = 0; x < w; ++x) {
      const int v = image.At(x, y);
      if (v != kTransparent && (v < 0 || v > 15)) Fail("an icon pixel is not one of 16 colours");
      // Index 0 matters under a set mask bit: the colour bits are XORed onto the screen there, so
      // any other colour would alter the background.
      const unsigned index = v == kTransparent ? 0u : static_cast<unsigned>(v);
      auto& byte = reinterpret_cast<unsigned char&>(row[static_cast<std::size_t>(x / 2)]);
      // Two pixels share a byte, the left one in the high half: indices 1 and 9 give 0x19.
      byte |= static_cast<unsigned char>(x % 2 == 0 ? index << 4 : index);
    }
    out += row;
  }
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(mask_row), '\0');
    for (int x = 0; x < w; ++x) {
      if (image.At(x, y) != kTransparent) continue;
      auto& byte = reinterpret_cast<unsigned char&>(row[static_cast<std::size_t>(x / 8)]);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      byte |= static_cast<unsigned char>(0x80u >> (x % 8));
    }
    out += row;
  }
  return out;
}

}  // namespace

const std::array<Rgb, 16>& StandardPalette() {
  static const std::array<Rgb, 16> palette = {{
      {0x00, 0x00, 0x00},
      {0x80, 0x00, 0x00},
      {0x00, 0x80, 0x00},
      {0x80, 0x80, 0x00},
      {0x00, 0x00, 0x80},
      {0x80, 0x00, 0x80},
      {0x00, 0x80, 0x80},
      {0xC0, 0xC0, 0xC0},
      {0x80, 0x80, 0x80},
      {0xFF, 0x00, 0x00},
      {0x00, 0xFF, 0x00},
      {0xFF, 0xFF, 0x00},
      {0x00, 0x00, 0xFF},
      {0xFF, 0x00, 0xFF},
      {0x00, 0xFF, 0xFF},
      {0xFF, 0xFF, 0xFF},
  }};
  return palette;
}

std::string MakeIco(const std::vector<const Canvas*>& images) {
  std::vector<std::string> bodies;
  for (const Canvas* c : images) {
    // The directory entry has one byte for each side, so a larger value would be cut off.
    if (c->width() > 255 || c->height() > 255) Fail("an icon image is too large");
    bodies.push_back(IconImage(*c));
  }
  std::string out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, static_cast<unsigned>(images.size()));
  // The first body follows the 6-byte header and one 16-byte entry per image. With a 32 x 32 and a
  // 16 x 16 image it starts at 38, and as it takes 40 + 64 + 640 = 744 bytes, the second starts at
  // 782.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    Put8(out, static_cast<unsigned>(images[i]->width()));
    Put8(out, static_cast<unsigned>(images[i]->height()));
    Put8(out, 16);  // colours
    Put8(out, 0);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  // The bodies must follow in the order of the entries, or the offsets above point to the wrong
  // image.
  for (const std::string& b : bodies) out += b;
  return out;
}

std::string MakeBmp8(const Canvas& image, const std::vector<Rgb>& palette) {
  const int w = image.width(), h = image.height();
  const int row_bytes = RowBytes(w, 8);
  // File header, info header and colour table: 14 + 40 + 1024 = 1078 bytes before the first pixel.
  // The table has 256 entries whatever the palette's size, so this does not vary.
  const std::uint32_t bits_offset = 14 + kInfoHeaderSize + 256 * 4;
  const std::uint32_t image_size = static_cast<std::uint32_t>(row_bytes * h);
  std::string out;
  out += "BM";
  Put32(out, bits_offset + image_size);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, bits_offset);
  PutInfoHeader(out, w, h, 8, image_size, 256, true);
  PutPalette(out, palette.data(), palette.size(), 256);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(row_bytes), '\0');
    for (int x = 0; x < w; ++x) {
      const int v = image.At(x, y);
      // Transparency is -1 and this format has no mask, so a transparent pixel ends here too. The
      // check is against 255, not against the number of colours in PALETTE.
      if (v < 0 || v > 255) Fail("a bitmap pixel is not a palette index");
      row[static_cast<std::size_t>(x)] = static_cast<char>(v);
    }
    out += row;
  }
  return out;
}

}  // namespace assets
