#include "platform/ui/wait_cursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

namespace {

Qt::CursorShape Shown() {
  const QCursor* c = QApplication::overrideCursor();
  return c ? c->shape() : Qt::BitmapCursor;  // BitmapCursor: no override
}

TEST(WaitCursor, ShowsHourglassAndRestoresThePreviousCursorWhenNested) {
  ASSERT_EQ(Shown(), Qt::BitmapCursor);
  {
    platform::ui::WaitCursor outer;
    EXPECT_EQ(Shown(), Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::CrossCursor);  // someone else's cursor in between
    {
      platform::ui::WaitCursor inner;
      EXPECT_EQ(Shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(Shown(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(Shown(), Qt::WaitCursor);
  }
  EXPECT_EQ(Shown(), Qt::BitmapCursor);
}

}  // namespace
