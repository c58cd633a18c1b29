#pragma once
// 32 x 32 pictures in the 16 colours of the standard VGA palette, and the .ico file of one.

#include <array>
#include <string>

namespace setupassets {

// Indices of the standard palette; kClear is transparent.
enum Colour {
  kBlack = 0,
  kDarkRed,
  kDarkGreen,
  kOlive,
  kNavy,
  kPurple,
  kTeal,
  kSilver,
  kGrey,
  kRed,
  kLime,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite,
  kClear = -1,
};

class Picture {
 public:
  static constexpr int kSize = 32;
  Picture() { pixels_.fill(kClear); }
  int At(int x, int y) const { return pixels_[static_cast<std::size_t>(y * kSize + x)]; }
  // Outside the picture nothing is drawn.
  void Set(int x, int y, int colour);
  // Inclusive corners.
  void Fill(int x0, int y0, int x1, int y1, int colour);
  void Frame(int x0, int y0, int x1, int y1, int colour);

 private:
  std::array<int, kSize * kSize> pixels_{};
};

// An .ico with the picture as its one 16-colour image; transparent pixels are set in the mask.
std::string MakeIco(const Picture& picture);

}  // namespace setupassets
