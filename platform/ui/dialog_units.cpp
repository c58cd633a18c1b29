#include "platform/ui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace platform::ui {

namespace {

QString MappedFace(const QString& face) {
  const QString f = face.trimmed().toLower();
  if (f == QLatin1String("ms sans serif") || f == QLatin1String("ms shell dlg") ||
      f == QLatin1String("ms shell dlg 2") || f == QLatin1String("helv") ||
      f == QLatin1String("arial"))
    return QStringLiteral("Liberation Sans");
  if (f == QLatin1String("times new roman") || f == QLatin1String("tms rmn"))
    return QStringLiteral("Liberation Serif");
  if (f == QLatin1String("courier") || f == QLatin1String("courier new"))
    return QStringLiteral("Liberation Mono");
  return face;
}

// MulDiv-style rounding of v * num / den.
int MulDiv(int v, int num, int den) {
  const long long p = static_cast<long long>(v) * num;
  return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

}  // namespace

QFont DialogFont(int points, const QString& face) {
  if (points <= 0) return SystemFont();
  QFont font(MappedFace(face));
  font.setFamilies(QStringList{MappedFace(face), QStringLiteral("DejaVu Sans")});
  font.setPointSize(points);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFont SystemFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(9);
  font.setBold(true);
  return font;
}

BaseUnits DialogBaseUnits(const QFont& font) {
  const QFontMetrics fm(font);
  const int w =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(w / 26 + 1) / 2, fm.height()};
}

int DluToPixelsX(int dlu, BaseUnits units) {
  return MulDiv(dlu, units.x, 4);
}
int DluToPixelsY(int dlu, BaseUnits units) {
  return MulDiv(dlu, units.y, 8);
}

QRect DluToPixels(const QRect& dlu, BaseUnits units) {
  return QRect(DluToPixelsX(dlu.x(), units), DluToPixelsY(dlu.y(), units),
               DluToPixelsX(dlu.width(), units), DluToPixelsY(dlu.height(), units));
}

}  // namespace platform::ui
