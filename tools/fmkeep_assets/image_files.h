#pragma once
// Icon (.ico) and device-independent bitmap (.bmp) files as the old system wrote them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fmkeep_assets/canvas.h"

namespace assets {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The 16 colours of the standard VGA palette, in the system's order.
const std::array<Rgb, 16>& StandardPalette();

// An .ico with one 16-colour image per canvas (each at most 255 x 255 pixels, indices 0..15
// or transparent). Transparent pixels are black in the colour bits and set in the mask.
std::string MakeIco(const std::vector<const Canvas*>& images);

// An uncompressed 8-bit .bmp with a colour table of 256 entries (PALETTE, padded with black).
// Every pixel of IMAGE must be an index 0..255.
std::string MakeBmp8(const Canvas& image, const std::vector<Rgb>& palette);

}  // namespace assets
