/*
 * Turns sizes, colours and file counts into the numbers and text that painting the backdrop and
 * its bar needs. Nothing is kept between calls, and only the font fitting calls back out, through
 * the functions it is handed.
 */
#include "setup/core/backdrop_geometry.h"

#include <cmath>

namespace setup {

TGradientPalette MakeGradientPalette(const TRgb& bg) {
  TGradientPalette p{};
  for (int i = 0; i < kPaletteSize; ++i) {
    p[static_cast<std::size_t>(i)] = {static_cast<int>(bg.Red / 63.0 * i),
                                      static_cast<int>(bg.Green / 63.0 * i),
                                      static_cast<int>(bg.Blue / 63.0 * i)};
  }
  return p;
}

int BandHeight(int height) {
  return static_cast<int>(std::lround(height / 64.0 + 1.0));
}

int LetteringWidthLimit(int screen_width, int percent) {
  return static_cast<int>((screen_width - 30) / 100.0 * percent);
}

int FitFontHeight(int start_height, int width_limit, int screen_height,
                  const std::function<TTextExtent(int)>& measure,
                  const std::function<void()>& pump) {
  int height = start_height;
  for (;;) {
    const TTextExtent e = measure(height);
    if (e.Width <= width_limit && e.Height <= screen_height) return height;
    // Tests the next step, not the current height: from 18 the tries are 18, 14 and 10, and 10 is
    // returned because 6 would be under the minimum.
    if (height - 4 < kMinFontHeight) return height;
    if (pump) pump();
    height -= 4;
  }
}

int BarFill(std::size_t done, std::size_t total, int width) {
  // Without this, 0 / 0 would hand lround a NaN.
  if (total == 0) return width;
  return static_cast<int>(
      std::lround(static_cast<double>(done) / static_cast<double>(total) * width));
}

std::string BarText(const std::string& description) {
  // Keeps at most 252 characters of the description.
  constexpr std::size_t kMax = 255, kDots = 3;
  return description.substr(0, kMax - kDots) + "...";
}

}  // namespace setup
