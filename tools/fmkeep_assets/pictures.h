#pragma once
// The program's pictures: the program icon, the eight frames of the progress animation, the
// warning icons of the confirmation dialog and the logo of the about box.

#include <vector>

#include "tools/fmkeep_assets/canvas.h"
#include "tools/fmkeep_assets/image_files.h"

namespace assets {

// Indices of the standard palette.
enum Colour {
  kBlack = 0,
  kDarkRed = 1,
  kDarkGreen = 2,
  kOlive = 3,
  kNavy = 4,
  kPurple = 5,
  kTeal = 6,
  kSilver = 7,
  kGrey = 8,
  kRed = 9,
  kLime = 10,
  kYellow = 11,
  kBlue = 12,
  kMagenta = 13,
  kCyan = 14,
  kWhite = 15,
};

// A wand over a stack of pages, with a sparkle at its tip; SIZE 32 or 16.
Canvas ProgramIcon(int size);

// Frame 1..8 of the progress animation: the wand swings up from lying flat (1) to pointing at
// the stack of pages (8); from frame 5 on its tip sparkles, more with every frame.
Canvas WandFrame(int frame);

// The warning triangle. MARK '!' shows the exclamation mark, '1'..'9' a count-down digit,
// ' ' nothing inside.
Canvas WarningIcon(char mark);

// The about box logo, 200 x 50 pixels: the program name in gold on a blue-green banner.
struct Logo {
  Canvas image{200, 50, 0};
  std::vector<Rgb> palette;  // 256 entries
};
Logo AboutLogo();

}  // namespace assets
