#include "platform/ui/wait_cursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>

namespace {

Qt::CursorShape Shown() {
  const QCursor* c = QApplication::overrideCursor();
  return c ? c->shape() : Qt::BitmapCursor;  // BitmapCursor: no override
}

TEST(Hourglass, ShowsHourglassAndRestoresThePreviousCursorWhenNested) {
  ASSERT_EQ(Shown(), Qt::BitmapCursor);
  {
    platform::ui::TWaitCursor outer(platform::ui::Hourglass());
    EXPECT_EQ(Shown(), Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::CrossCursor);  // someone else's cursor in between
    {
      platform::ui::TWaitCursor inner(platform::ui::Hourglass());
      EXPECT_EQ(Shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(Shown(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(Shown(), Qt::WaitCursor);
  }
  EXPECT_EQ(Shown(), Qt::BitmapCursor);
}

// One more end than begins (a port's caller out of step) leaves the cursor of others alone.
TEST(Hourglass, EndWithoutBeginChangesNothing) {
  QApplication::setOverrideCursor(Qt::CrossCursor);
  platform::ui::Hourglass().EndWaitCursor();
  EXPECT_EQ(Shown(), Qt::CrossCursor);
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(Shown(), Qt::BitmapCursor);
}

// The same TWaitCursor over a program's own port: begin and end in pairs, nested.
TEST(WaitCursorOverAPort, BeginsAndEndsOncePerObject) {
  struct TCountingPort : platform::ui::TWaitCursorPort {
    void BeginWaitCursor() override { ++depth, ++begun; }
    void EndWaitCursor() override { --depth; }
    int depth = 0, begun = 0;
  } port;
  {
    platform::ui::TWaitCursor outer(port);
    {
      platform::ui::TWaitCursor inner(port);
      EXPECT_EQ(port.depth, 2);
    }
    EXPECT_EQ(port.depth, 1);
  }
  EXPECT_EQ(port.depth, 0);
  EXPECT_EQ(port.begun, 2);
}

}  // namespace
