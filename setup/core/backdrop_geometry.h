#pragma once
// The arithmetic of the backdrop: its gradient palette, the height of its bands, and how the
// lettering font is shrunk until the lettering fits the screen. No drawing here.

#include <array>
#include <functional>

#include "setup/core/setup_script.h"

namespace setup {

inline constexpr int kPaletteSize = 64;
using TGradientPalette = std::array<TRgb, kPaletteSize>;

// Entry i: each background component / 63 * i, truncated (entry 63 is the background, 0 black).
TGradientPalette MakeGradientPalette(const TRgb& background);

// The height of one band for a window HEIGHT pixels high: HEIGHT / 64 + 1 rounded, halves away
// from zero (480 gives 9, 768 gives 13).
int BandHeight(int height);

// The widest the lettering may be: (SCREEN_WIDTH - 30) / 100 * PERCENT, truncated.
int LetteringWidthLimit(int screen_width, int percent);

// The smallest font height the shrinking goes down to. Lettering that does not fit even then
// is drawn at this height and cut by the screen's edge, rather than vanishing.
inline constexpr int kMinFontHeight = 8;

// The first height of the font: half the screen height.
inline int StartFontHeight(int screen_height) {
  return screen_height / 2;
}

struct TTextExtent {
  int Width = 0;
  int Height = 0;
};

// Shrinks the font in steps of 4 pixels from START_HEIGHT while the lettering that MEASURE
// gives for a height is wider than WIDTH_LIMIT or higher than SCREEN_HEIGHT, and the next step
// stays at or above kMinFontHeight; PUMP runs before each step. Returns the final height.
int FitFontHeight(int start_height, int width_limit, int screen_height,
                  const std::function<TTextExtent(int height)>& measure,
                  const std::function<void()>& pump = {});

// The filled part of a bar W pixels wide after DONE of TOTAL files: DONE / TOTAL * W, rounded
// half away from zero. An empty list (TOTAL 0) counts as done: the whole bar.
int BarFill(std::size_t done, std::size_t total, int width);

// The text on the bar for a file: its description and "...", at most 255 characters (a longer
// description is cut so that the dots stay).
std::string BarText(const std::string& description);

}  // namespace setup
