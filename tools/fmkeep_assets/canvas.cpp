/*
 * Draws shapes into a grid of palette indices by testing pixel centres, at (x + 0.5, y + 0.5),
 * against exact geometry. Lines, circles and rectangles walk a bounding box that may reach past
 * the picture, while polygons scan the whole canvas; all of them write through Set, which does the
 * clipping. Later drawing simply replaces earlier pixels. The sine functions at the end stand
 * apart from the canvas and touch no state.
 */
#include "tools/fmkeep_assets/canvas.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // T is the place of P's projection along A-B, 0 at A and 1 at B; clamping it makes the ends of a
  // line round. When A equals B the division is avoided and the distance is that to the point.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool InsidePolygon(const std::vector<Point>& poly, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    // Counting an end as above only when its y is strictly greater makes a corner shared by two
    // edges count correctly, and leaves out horizontal edges, which would divide by zero below.
    if ((a.y > y) != (b.y > y)) {
      const double cross = (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x;
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

}  // namespace

Canvas::Canvas(int width, int height, int fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

void Canvas::Set(int x, int y, int index) {
  if (Inside(x, y)) pixels_[static_cast<std::size_t>(y * width_ + x)] = index;
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, int index) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Set(x, y, index);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, int index) {
  for (int x = x0; x <= x1; ++x) {
    Set(x, y0, index);
    Set(x, y1, index);
  }
  for (int y = y0; y <= y1; ++y) {
    Set(x0, y, index);
    Set(x1, y, index);
  }
}

void Canvas::Line(Point a, Point b, double width, int index) {
  // With width 2 from (2, 2) to (6, 2), r is 1: rows 1 and 2 have centres 0.5 away and are drawn,
  // rows 0 and 3 are 1.5 away and are not.
  const double r = width / 2;
  const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r));
  const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r));
  const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r));
  const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (DistanceToSegment({x + 0.5, y + 0.5}, a, b) <= r) Set(x, y, index);
}

void Canvas::FillPolygon(const std::vector<Point>& points, int fill, int outline) {
  if (points.size() < 3) return;
  auto inside = [&](int x, int y) { return InsidePolygon(points, x + 0.5, y + 0.5); };
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!inside(x, y)) continue;
      // Neighbours are tested against the polygon, not the picture, so a polygon running past the
      // picture's border gets no outline along that border.
      const bool edge = outline != kTransparent && (!inside(x - 1, y) || !inside(x + 1, y) ||
                                                    !inside(x, y - 1) || !inside(x, y + 1));
      Set(x, y, edge ? outline : fill);
    }
  }
}

void Canvas::FillCircle(Point c, double radius, int index) {
  const int x0 = static_cast<int>(std::floor(c.x - radius));
  const int x1 = static_cast<int>(std::ceil(c.x + radius));
  const int y0 = static_cast<int>(std::floor(c.y - radius));
  const int y1 = static_cast<int>(std::ceil(c.y + radius));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
      // Comparing squares saves the root. Radius 1 around (2, 2) gives the four pixels with x and
      // y in 1..2, whose squared distance is 0.5.
      if (dx * dx + dy * dy <= radius * radius) Set(x, y, index);
    }
  }
}

double Sine(double radians) {
  // Reduce to [-pi, pi], then to [-pi/2, pi/2] by symmetry, then a Taylor series that is
  // exact to double precision there.
  double x = radians - 2 * kPi * std::floor(radians / (2 * kPi) + 0.5);
  // Mirroring about pi/2 keeps the sine: 3 becomes about 0.1416.
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 11; ++n) {
    // Each term comes from the one before: n = 1 turns x into -x^3/6, n = 2 that into x^5/120, up
    // to x^23 at n = 11.
    term *= -x2 / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double SinDeg(double degrees) {
  return Sine(degrees * kPi / 180);
}
double CosDeg(double degrees) {
  // The cosine is the sine a quarter turn further on, so both share one series.
  return Sine((degrees + 90) * kPi / 180);
}

}  // namespace assets
