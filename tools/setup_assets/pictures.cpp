#include "tools/setup_assets/pictures.h"

namespace setupassets {

Picture ProgramIcon() {
  Picture p;
  // The carton: front, side and open flaps.
  p.Fill(4, 14, 21, 29, kOlive);
  p.Frame(4, 14, 21, 29, kBlack);
  p.Fill(22, 11, 27, 26, kDarkRed);
  for (int i = 0; i < 4; ++i) p.Set(22 + i, 13 - i, kBlack);
  p.Frame(22, 11, 27, 26, kBlack);
  p.Fill(5, 10, 20, 13, kYellow);
  p.Frame(4, 10, 21, 14, kBlack);
  // The arrow into it.
  p.Fill(11, 1, 15, 12, kBlue);
  for (int row = 0; row < 6; ++row) p.Fill(7 + row, 13 + row, 19 - row, 13 + row, kBlue);
  p.Frame(11, 1, 15, 1, kNavy);
  return p;
}

Picture DisketteFrame(int frame) {
  Picture p;
  p.Fill(3, 3, 28, 28, kNavy);
  p.Frame(3, 3, 28, 28, kBlack);
  p.Set(28, 3, kClear);  // the cut corner
  p.Set(27, 3, kBlack);
  p.Set(28, 4, kBlack);
  // The shutter with its window.
  p.Fill(9, 3, 22, 11, kSilver);
  p.Frame(9, 3, 22, 11, kBlack);
  p.Fill(17, 5, 19, 9, kNavy);
  // The label, written line by line.
  p.Fill(7, 15, 24, 27, kWhite);
  p.Frame(7, 15, 24, 27, kBlack);
  const int lines = frame < 0 ? 0 : (frame > 8 ? 8 : frame);
  for (int i = 0; i < lines && i < 5; ++i)
    p.Fill(9, 17 + 2 * i, 22 - (i % 2) * 4, 17 + 2 * i, kBlue);
  // The drive light: on while reading, blinking at the end.
  const bool light = frame < 7 || frame == 8;
  p.Fill(25, 24, 27, 26, light ? kLime : kDarkGreen);
  if (frame >= 6) p.Fill(9, 27 - 1, 22, 27 - 1, frame == 8 ? kRed : kBlue);
  return p;
}

Picture DriveFrame(int frame) {
  Picture p;
  p.Fill(2, 9, 29, 24, kSilver);
  p.Frame(2, 9, 29, 24, kBlack);
  p.Fill(3, 10, 28, 10, kWhite);
  p.Fill(3, 23, 28, 23, kGrey);
  // The slot and the light.
  p.Fill(6, 14, 21, 15, kBlack);
  p.Fill(24, 18, 26, 20, frame == 0 ? kLime : kDarkGreen);
  p.Frame(23, 17, 27, 21, kGrey);
  return p;
}

}  // namespace setupassets
