#pragma once
// A small bitmap font of our own: 5 x 7 pixel letters (with two rows below the base line for
// descenders), drawn at any whole-number scale. Only the characters the pictures use exist.

#include <string_view>

#include "tools/fmkeep_assets/canvas.h"

namespace assets {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;  // above the base line
inline constexpr int kGlyphAdvance = 6;

// Width in pixels of TEXT at SCALE.
int TextWidth(std::string_view text, int scale);

// Draws TEXT with its top-left corner at (X, Y); every set pixel of a glyph becomes a
// SCALE x SCALE block. INDEX_AT(row) gives the colour of glyph row ROW (0 at the top,
// 0..8), so text can carry a vertical gradient. Aborts on a character the font lacks.
template <class IndexAt>
void DrawText(Canvas& canvas, int x, int y, std::string_view text, int scale, IndexAt index_at);

// The rows of glyph C ('#' set, '.' clear; 9 rows); aborts when the font lacks it.
const char* const* Glyph(char c);

template <class IndexAt>
void DrawText(Canvas& canvas, int x, int y, std::string_view text, int scale, IndexAt index_at) {
  for (char c : text) {
    const char* const* rows = Glyph(c);
    for (int r = 0; rows && r < 9; ++r)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (rows[r][col] == '#')
          canvas.FillRect(x + col * scale, y + r * scale, x + col * scale + scale - 1,
                          y + r * scale + scale - 1, index_at(r));
    x += kGlyphAdvance * scale;
  }
}

}  // namespace assets
