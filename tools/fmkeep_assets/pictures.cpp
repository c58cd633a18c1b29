#include "tools/fmkeep_assets/pictures.h"

#include <cmath>
#include <string_view>

#include "tools/fmkeep_assets/pixel_font.h"

namespace assets {

namespace {

// A four-pointed sparkle of arm length R (1..3) around (X, Y).
void Sparkle(Canvas& c, int x, int y, int r) {
  for (int i = 1; i <= r; ++i) {
    const int colour = (i == 1 && r >= 3) ? kWhite : kYellow;
    c.Set(x + i, y, colour);
    c.Set(x - i, y, colour);
    c.Set(x, y + i, colour);
    c.Set(x, y - i, colour);
  }
  if (r >= 2) {
    c.Set(x + 1, y + 1, kYellow);
    c.Set(x - 1, y - 1, kYellow);
    c.Set(x + 1, y - 1, kYellow);
    c.Set(x - 1, y + 1, kYellow);
  }
  c.Set(x, y, kWhite);
}

// COUNT sheets, the front one with its top-left corner at (X, Y), each further one DX to the
// right and DY up; the front sheet carries lines of text.
void Pages(Canvas& c, int x, int y, int w, int h, int count, int dx, int dy) {
  for (int i = count - 1; i >= 0; --i) {
    const int x0 = x + i * dx, y0 = y - i * dy;
    c.FillRect(x0, y0, x0 + w - 1, y0 + h - 1, kWhite);
    c.Frame(x0, y0, x0 + w - 1, y0 + h - 1, i == 0 ? kBlack : kGrey);
  }
  // A turned-down corner at the front sheet's top right: the cut corner shows what lies
  // behind, the flap lies on the sheet, and the fold is its edge.
  const int right = x + w - 1;
  const int behind = count > 1 ? kWhite : kTransparent;
  for (int py = y; py <= y + 3; ++py) {
    for (int px = right - 3; px <= right; ++px) {
      const int from_corner = (right - px) + (py - y);
      if (from_corner < 3) {
        c.Set(px, py, behind);
      } else if (from_corner == 3 || px == right - 3 || py == y + 3) {
        c.Set(px, py, kBlack);
      } else {
        c.Set(px, py, kSilver);
      }
    }
  }
  // Text: a heading and body lines of differing lengths.
  static const int kLengths[] = {0, 2, 0, 3, 1, 0, 4, 2};
  int line = 0;
  for (int ly = y + 3; ly + 2 < y + h; ly += 2, ++line) {
    const int len = w - 5 - kLengths[line % 8] - (line == 0 ? 3 : 0);
    for (int lx = x + 2; lx < x + 2 + len; ++lx) c.Set(lx, ly, line == 0 ? kNavy : kGrey);
  }
}

// A black wand from PIVOT, ANGLE degrees above the horizontal, LENGTH long, with a white tip.
Point Wand(Canvas& c, Point pivot, double angle, double length, double width) {
  const Point dir{CosDeg(angle), -SinDeg(angle)};
  const Point tip{pivot.x + dir.x * length, pivot.y + dir.y * length};
  const Point tip_start{pivot.x + dir.x * length * 0.72, pivot.y + dir.y * length * 0.72};
  c.Line(pivot, tip, width + 1.2, kBlack);
  c.Line(tip_start, tip, width - 0.4, kWhite);
  return Point{tip.x + dir.x * 2.5, tip.y + dir.y * 2.5};
}

int Round(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

Canvas ProgramIcon(int size) {
  Canvas c(size, size);
  if (size >= 32) {
    Pages(c, 10, 8, 15, 20, 3, 2, 2);
    const Point spark = Wand(c, {2.5, 29.5}, 45, 19.5, 2.0);
    Sparkle(c, Round(spark.x), Round(spark.y), 3);
    Sparkle(c, 27, 28, 1);
    Sparkle(c, 5, 6, 2);
  } else {
    Pages(c, 5, 4, 9, 11, 2, 1, 1);
    const Point spark = Wand(c, {1.0, 15.0}, 45, 9.5, 1.6);
    Sparkle(c, Round(spark.x) - 1, Round(spark.y) - 1, 1);
  }
  return c;
}

Canvas WandFrame(int frame) {
  Canvas c(32, 32);
  Pages(c, 13, 6, 13, 16, 3, 2, 2);
  const double angle = (frame - 1) * 6.0;
  const Point spark = Wand(c, {2.5, 29.5}, angle, 18.5, 2.0);
  const int sx = Round(spark.x), sy = Round(spark.y);
  if (frame == 5) Sparkle(c, sx, sy, 1);
  if (frame == 6) Sparkle(c, sx, sy, 2);
  if (frame >= 7) Sparkle(c, sx, sy, 3);
  if (frame >= 7) Sparkle(c, 23, 10, frame == 7 ? 1 : 2);
  if (frame == 8) {
    Sparkle(c, 29, 24, 1);
    Sparkle(c, 10, 3, 1);
  }
  return c;
}

Canvas WarningIcon(char mark) {
  Canvas c(32, 32);
  c.FillPolygon({{16.0, 0.5}, {31.5, 30.5}, {0.5, 30.5}}, kYellow, kBlack);
  // A shadow line under the base gives the sign some depth.
  for (int x = 2; x <= 30; ++x) c.Set(x, 31, kOlive);
  if (mark == '!') {
    c.FillRect(14, 9, 17, 17, kBlack);
    c.FillRect(15, 18, 16, 20, kBlack);
    c.FillRect(14, 23, 17, 26, kBlack);
    for (int x : {14, 17})
      for (int y : {23, 26}) c.Set(x, y, kYellow);
  } else if (mark >= '1' && mark <= '9') {
    const char digit[2] = {mark, '\0'};
    DrawText(c, 11, 14, std::string_view(digit, 1), 2, [](int) { return kBlack; });
  }
  return c;
}

Logo AboutLogo() {
  Logo logo;
  // Palette: the 16 standard colours, a 192-step banner ramp, a 16-step gold ramp and a
  // 32-step grey ramp.
  for (const Rgb& c : StandardPalette()) logo.palette.push_back(c);
  constexpr int kRamp = 16, kRampSize = 192, kGold = kRamp + kRampSize, kGoldSize = 16;
  const Rgb stops[] = {{8, 16, 72}, {24, 56, 152}, {16, 128, 144}};
  auto mix = [](std::uint8_t a, std::uint8_t b, double t) {
    return static_cast<std::uint8_t>(Round(a + (b - a) * t));
  };
  for (int i = 0; i < kRampSize; ++i) {
    const double t = double(i) / (kRampSize - 1);
    const int k = t < 0.55 ? 0 : 1;
    const double u = k == 0 ? t / 0.55 : (t - 0.55) / 0.45;
    logo.palette.push_back({mix(stops[k].r, stops[k + 1].r, u), mix(stops[k].g, stops[k + 1].g, u),
                            mix(stops[k].b, stops[k + 1].b, u)});
  }
  for (int i = 0; i < kGoldSize; ++i) {
    const double t = double(i) / (kGoldSize - 1);
    logo.palette.push_back({mix(255, 214, t), mix(240, 132, t), mix(150, 16, t)});
  }
  for (int i = 0; i < 32; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 8);
    logo.palette.push_back({v, v, v});
  }

  Canvas& c = logo.image;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const double p = 0.8 * x / (c.width() - 1) + 0.2 * y / (c.height() - 1);
      c.Set(x, y, kRamp + Round(p * (kRampSize - 1)));
    }
  }
  c.Frame(0, 0, c.width() - 1, c.height() - 1, kGold + 6);
  c.Frame(1, 1, c.width() - 2, c.height() - 2, kNavy);

  constexpr std::string_view kTitle = "ZEL Forumkeeper";
  const int tx = (c.width() - TextWidth(kTitle, 2)) / 2, ty = 6;
  DrawText(c, tx + 2, ty + 2, kTitle, 2, [](int) { return kBlack; });
  DrawText(c, tx, ty, kTitle, 2, [&](int row) { return kGold + row * (kGoldSize - 1) / 8; });

  for (int x = tx; x < tx + TextWidth(kTitle, 2); ++x) c.Set(x, 30, kGold + 3);

  constexpr std::string_view kSubtitle = "Message base maintenance";
  const int sx = (c.width() - TextWidth(kSubtitle, 1)) / 2, sy = 35;
  DrawText(c, sx + 1, sy + 1, kSubtitle, 1, [](int) { return kBlack; });
  DrawText(c, sx, sy, kSubtitle, 1, [](int) { return kWhite; });

  Sparkle(c, 5, 41, 2);
  Sparkle(c, 194, 41, 2);
  Sparkle(c, 195, 6, 1);
  Sparkle(c, 14, 33, 1);
  return logo;
}

}  // namespace assets
