// The backdrop's arithmetic: the palette, the bands, the lettering limit and the shrinking
// font; and the progress bar's fill and text.
#include "setup/core/backdrop_geometry.h"

#include <gtest/gtest.h>

namespace {

using setup::TRgb;

// Checks the setup's drawing arithmetic against numbers worked out by hand, with no window
// involved. Palette entry i is the colour times i / 63 with the fraction dropped, so entry 63 is
// the exact background. The font fitting takes its text measuring as a callback, which lets the
// tests feed it invented extents and count its steps. The bar and the wait animation are checked
// the same way, from plain numbers in to plain numbers out.
TEST(BackdropGeometry, ThePaletteRunsFromBlackToTheBackground) {
  const setup::TGradientPalette blue = setup::MakeGradientPalette({0, 0, 255});
  EXPECT_EQ(blue[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(blue[1], (TRgb{0, 0, 4}));     // 255 / 63 = 4.05
  EXPECT_EQ(blue[32], (TRgb{0, 0, 129}));  // 129.5
  EXPECT_EQ(blue[62], (TRgb{0, 0, 250}));  // 250.95
  EXPECT_EQ(blue[63], (TRgb{0, 0, 255}));
  const setup::TGradientPalette mixed = setup::MakeGradientPalette({100, 51, 7});
  EXPECT_EQ(mixed[63], (TRgb{100, 51, 7}));
  EXPECT_EQ(mixed[10], (TRgb{15, 8, 1}));  // 15.87, 8.10, 1.11
}

TEST(BackdropGeometry, BandHeights) {
  // The rows fit height / 64, rounded half up, plus 1: 480 / 64 = 7.5 becomes 8 and gives 9, and
  // 32 / 64 = 0.5 becomes 1 and gives 2.
  const struct {
    int height, band;
  } cases[] = {{480, 9}, {768, 13}, {600, 10}, {1080, 18}, {32, 2}, {96, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(setup::BandHeight(c.height), c.band);
  }
  // With 480 lines the last band that shows has entry 63 - 53 = 10.
  EXPECT_EQ(480 / setup::BandHeight(480), 53);
}

TEST(BackdropGeometry, TheLetteringLimit) {
  // The limit stays below the plain percentage: 75 % of 640 would be 480, but 457 is allowed.
  EXPECT_EQ(setup::LetteringWidthLimit(640, 75), 457);
  EXPECT_EQ(setup::LetteringWidthLimit(1024, 100), 994);
  EXPECT_EQ(setup::LetteringWidthLimit(800, 10), 77);
}

// A lettering whose width and height grow with the font height, as real text does.
setup::TTextExtent Lines(int height, double width_per_pixel, int lines) {
  return {static_cast<int>(height * width_per_pixel), height * lines};
}

TEST(BackdropGeometry, AWideLineShrinksInStepsOfFour) {
  std::vector<int> measured;
  int pumps = 0;
  const int limit = setup::LetteringWidthLimit(640, 75);
  // Each height is measured first and lowered by 4 only if it does not fit, so the result is
  // always a height that was measured.
  const int h = setup::FitFontHeight(
      setup::StartFontHeight(480), limit, 480,
      [&](int height) {
        measured.push_back(height);
        return Lines(height, 10.0, 1);  // 10 px of width per pixel of height
      },
      [&pumps] { ++pumps; });
  EXPECT_EQ(measured.front(), 240);
  EXPECT_EQ(measured.at(1), 236);
  EXPECT_EQ(h, 44);  // 440 <= 457 < 480
  EXPECT_EQ(measured.back(), 44);
  // The pump runs between two measurements and not after the last: 240 down to 44 makes 50
  // measurements and 49 pumps.
  EXPECT_EQ(pumps, static_cast<int>(measured.size()) - 1);
}

TEST(BackdropGeometry, TwoLinesTooTallShrinkAlthoughTheyAreNarrow) {
  // At 240 the text is only 120 wide, but three lines are 720 high against 480. Two lines make
  // exactly 480, and equal still fits.
  const int h =
      setup::FitFontHeight(240, 457, 480, [](int height) { return Lines(height, 0.5, 3); });
  EXPECT_EQ(h, 160);  // 3 x 160 = 480
  const int fits =
      setup::FitFontHeight(240, 457, 480, [](int height) { return Lines(height, 0.5, 2); });
  EXPECT_EQ(fits, 240);
}

TEST(BackdropGeometry, TheShrinkingStopsAtTheLowerBound) {
  int calls = 0;
  const int h = setup::FitFontHeight(240, 457, 480, [&calls](int) {
    ++calls;
    return setup::TTextExtent{100000, 10};
  });
  // No height fits here, so 8 comes back although the text is still too wide; callers cannot take
  // the result as proof of a fit.
  EXPECT_EQ(h, 8);
  EXPECT_EQ(calls, (240 - 8) / 4 + 1);
  // From a height that does not reach 8 in steps of four it stops above it.
  EXPECT_EQ(setup::FitFontHeight(125, 10, 480, [](int) { return setup::TTextExtent{1000, 1}; }), 9);
}

TEST(BackdropGeometry, TheBarFill) {
  const struct {
    std::size_t done, total;
    // The fill rounds half up, 12.5 to 13, and a total of 0 counts as finished, which also avoids
    // dividing by zero.
    int width, fill;
  } cases[] = {{1, 8, 100, 13},  {3, 10, 200, 60}, {0, 5, 150, 0},
               {5, 5, 150, 150}, {1, 3, 150, 50},  {0, 0, 150, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
    EXPECT_EQ(setup::BarFill(c.done, c.total, c.width), c.fill);
  }
}

TEST(BackdropGeometry, TheBarTextKeepsItsDots) {
  EXPECT_EQ(setup::BarText("Forumkeeper"), "Forumkeeper...");
  EXPECT_EQ(setup::BarText(""), "...");
  // The limit of 255 includes the dots, so 252 characters of the name remain.
  const std::string text = setup::BarText(std::string(300, 'x'));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(252), "...");
}

}  // namespace

#include "setup/core/wait_animation.h"

namespace {

// The removable drive's frames run once from 100 to 108 and then swap between 107 and 108; the
// other drive swaps two frames from the start.
TEST(WaitAnimation, TheFramesOfBothDrives) {
  const struct {
    bool removable;
    std::vector<int> icons;  // shown first, then after each tick
  } cases[] = {
      {true, {100, 101, 102, 103, 104, 105, 106, 107, 108, 107, 108, 107}},
      {false, {200, 201, 200, 201}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removable);
    setup::TWaitAnimation a(c.removable);
    // IconId gives the first frame without advancing, so the list holds one entry more than there
    // were ticks.
    std::vector<int> shown{a.IconId()};
    while (shown.size() < c.icons.size()) shown.push_back(a.Tick());
    EXPECT_EQ(shown, c.icons);
  }
}

}  // namespace
