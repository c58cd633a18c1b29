#pragma once
// A picture of palette indices with a transparency mask, and the few drawing operations the
// program's pictures need. Everything is computed with plain arithmetic on doubles (no
// library trigonometry, no font rendering), so the same source gives the same bytes on every
// machine.

#include <cstdint>
#include <vector>

namespace assets {

inline constexpr int kTransparent = -1;

struct Point {
  double x = 0;
  double y = 0;
};

class Canvas {
 public:
  // A WIDTH x HEIGHT picture filled with FILL (an index, or kTransparent).
  Canvas(int width, int height, int fill = kTransparent);

  int width() const { return width_; }
  int height() const { return height_; }
  int At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
  [[nodiscard]] bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // Pixels outside the picture are ignored by every operation.
  void Set(int x, int y, int index);
  void FillRect(int x0, int y0, int x1, int y1, int index);  // inclusive corners
  void Frame(int x0, int y0, int x1, int y1, int index);     // outline, inclusive corners
  // Every pixel whose centre lies within WIDTH / 2 of the segment A-B.
  void Line(Point a, Point b, double width, int index);
  // Every pixel whose centre lies inside the polygon; with OUTLINE >= 0 the pixels of the
  // polygon that touch an outside pixel (4-neighbourhood) get OUTLINE instead.
  void FillPolygon(const std::vector<Point>& points, int fill, int outline = kTransparent);
  // Every pixel whose centre lies within RADIUS of C.
  void FillCircle(Point c, double radius, int index);

 private:
  int width_;
  int height_;
  std::vector<int> pixels_;
};

// Sine and cosine of an angle in degrees, by series (deterministic across machines).
double SinDeg(double degrees);
double CosDeg(double degrees);
// Sine of an angle in radians.
double Sine(double radians);

}  // namespace assets
