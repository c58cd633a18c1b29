#include "platform/ui/app_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "platform/ui/dialog_units.h"

namespace platform::ui {

void ApplyAppStyle() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
    QApplication::setStyle(style);

  const QColor face(192, 192, 192);
  const QColor shadow(128, 128, 128);
  QPalette p;
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(g, QPalette::Window, face);
    p.setColor(g, QPalette::Button, face);
    p.setColor(g, QPalette::Base, Qt::white);
    p.setColor(g, QPalette::AlternateBase, QColor(224, 224, 224));
    p.setColor(g, QPalette::Light, Qt::white);
    p.setColor(g, QPalette::Midlight, QColor(223, 223, 223));
    p.setColor(g, QPalette::Mid, QColor(160, 160, 160));
    p.setColor(g, QPalette::Dark, shadow);
    p.setColor(g, QPalette::Shadow, Qt::black);
    p.setColor(g, QPalette::Highlight, QColor(0, 0, 128));
    p.setColor(g, QPalette::HighlightedText, Qt::white);
    p.setColor(g, QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(g, QPalette::ToolTipText, Qt::black);
    const QColor text = g == QPalette::Disabled ? shadow : QColor(Qt::black);
    p.setColor(g, QPalette::WindowText, text);
    p.setColor(g, QPalette::ButtonText, text);
    p.setColor(g, QPalette::Text, text);
  }
  QApplication::setPalette(p);
  QApplication::setFont(DialogFont(8, QStringLiteral("MS Sans Serif")));
}

}  // namespace platform::ui
