#pragma once
// Dialog units: templates measure in quarters of the dialog font's average character width
// (x) and eighths of its height (y), so a layout keeps its proportions with the font.

#include <QFont>
#include <QRect>
#include <QString>

namespace platform::ui {

struct BaseUnits {
  int x = 0;  // average character width in pixels
  int y = 0;  // character height in pixels
};

// The font a template's FONT line stands for. The old faces are mapped to installed ones
// ("MS Sans Serif", "MS Shell Dlg", "Helv" -> Liberation Sans, with DejaVu Sans as fallback);
// other faces are asked for by name. POINTS 0 gives the system font.
QFont DialogFont(int points, const QString& face);

// The system font: the bold face of old captions, menus and dialogs without a FONT line.
QFont SystemFont();

// Average width from the 52 letters A-Z a-z, rounded as the old system did; height is the
// font's full character height (ascent + descent).
BaseUnits DialogBaseUnits(const QFont& font);

// Dialog units to pixels, rounding halves away from zero.
int DluToPixelsX(int dlu, BaseUnits units);
int DluToPixelsY(int dlu, BaseUnits units);
QRect DluToPixels(const QRect& dlu, BaseUnits units);

}  // namespace platform::ui
