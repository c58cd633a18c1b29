// TScrollText: the rendered picture, the speed and its timer, the steps and the command at the
// end of a roll, and what it paints: the sunken frame and the window of the picture.
#include "fmkeep/dialogs/scroll_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>
#include <optional>

#include "platform/ui/response_table.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TScrollText;

class Host : public ControlHost {
 public:
  Host() : ControlHost(QSize(300, 200)) {}
};

const QString kText = "First line\r\nsecond\r\n\r\nlast line";
constexpr int kW = 150, kH = 88;

class ScrollTextTest : public ::testing::Test {
 protected:
  TScrollText& Make(std::optional<QString> text, int speed) {
    text_ =
        std::make_unique<TScrollText>(&host_, 20, std::move(text), speed, TScrollText::kCentered);
    text_->setGeometry(4, 4, kW, kH);
    // As in the dialog: the control takes its size when it is first shown.
    host_.show();
    text_->show();
    return *text_;
  }
  static int BlackRows(const QImage& picture, int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (qGray(picture.pixel(x, y)) < 128) {
          ++rows;
          break;
        }
    return rows;
  }
  Host host_;
  std::unique_ptr<TScrollText> text_;
};

TEST_F(ScrollTextTest, ThePictureHoldsTheTextBetweenTwoBlankWindows) {
  TScrollText& t = Make(kText, 0);
  const int T = t.TextHeight();
  EXPECT_GT(T, 3 * 8) << "four lines of the system font";
  EXPECT_EQ(t.Picture().size(), QSize(kW, 2 * kH + T));
  EXPECT_EQ(t.Offset(), 0);
  EXPECT_EQ(t.MaxOffset(), kH + T);
  EXPECT_FALSE(t.TimerActive()) << "speed 0 does not move";
  const QImage& p = t.Picture();
  EXPECT_EQ(BlackRows(p, 0, kH), 0);
  EXPECT_GT(BlackRows(p, kH, kH + T), 20);
  EXPECT_EQ(BlackRows(p, kH + T, 2 * kH + T), 0);
  EXPECT_EQ(p.pixelColor(0, kH + 2), QColor(Qt::white)) << "the lines are centred";

  t.SetText(std::nullopt);
  EXPECT_TRUE(t.Picture().isNull());
  EXPECT_EQ(t.MaxOffset(), 0);
  EXPECT_FALSE(t.grab().isNull()) << "a control without text still paints";
}

TEST_F(ScrollTextTest, SpeedStartsTheTimerAtAThousandDividedBySpeedOnce) {
  TScrollText& t = Make(kText, 0);
  t.SetSpeed(50);
  EXPECT_TRUE(t.TimerActive());
  EXPECT_EQ(t.TimerInterval(), 20);
  t.SetSpeed(50);
  EXPECT_EQ(t.TimerStarts(), 1) << "the same speed again changes nothing";
  t.SetSpeed(3);
  EXPECT_EQ(t.TimerInterval(), 333);
  EXPECT_EQ(t.TimerStarts(), 2);
  t.SetSpeed(0);
  EXPECT_FALSE(t.TimerActive());
  EXPECT_EQ(t.Speed(), 0);

  // A new text with a speed renders anew and starts from the top; a negative speed keeps it.
  t.Tick();
  t.SetText("other", 25);
  EXPECT_EQ(t.Offset(), 0);
  EXPECT_EQ(t.TimerInterval(), 40);
  t.SetText("again");
  EXPECT_EQ(t.Speed(), 25);
  EXPECT_TRUE(t.TimerActive());
  t.SetText(std::nullopt);
  EXPECT_FALSE(t.TimerActive()) << "nothing to roll";
}

TEST_F(ScrollTextTest, TheTimerMovesTheText) {
  TScrollText& t = Make(kText, 50);
  EXPECT_TRUE(t.TimerActive());
  QTRY_VERIFY_WITH_TIMEOUT(t.Offset() >= 3, 3000);
}

TEST_F(ScrollTextTest, EachTickIsOneStepAndTheEndOfARollIsACommand) {
  int commands = 0;
  host_.OnCommand(20, [&] { ++commands; });
  TScrollText& t = Make(kText, 0);
  const int max = t.MaxOffset();
  for (int i = 0; i < max; ++i) t.Tick();
  EXPECT_EQ(t.Offset(), max);
  EXPECT_EQ(commands, 0);
  t.Tick();
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(t.Offset(), 0);
  t.Tick();
  EXPECT_EQ(t.Offset(), 1);
}

TEST_F(ScrollTextTest, PaintsASunkenFrameAndTheWindowOfThePicture) {
  TScrollText& t = Make(kText, 0);
  const QColor grey(128, 128, 128), black(Qt::black), white(Qt::white);
  for (const int offset : {0, kH / 2, kH, t.MaxOffset()}) {
    while (t.Offset() != offset) t.Tick();
    const QImage shot = t.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(kW, kH));
    // Grey outside and black inside along the top and the left, white along bottom and right.
    for (int y = 2; y < kH - 3; ++y) {
      EXPECT_EQ(shot.pixelColor(0, y), grey) << y;
      EXPECT_EQ(shot.pixelColor(1, y), black) << y;
      EXPECT_EQ(shot.pixelColor(kW - 1, y), white) << y;
    }
    for (int x = 2; x < kW - 2; ++x) {
      EXPECT_EQ(shot.pixelColor(x, 0), grey) << x;
      EXPECT_EQ(shot.pixelColor(x, 1), black) << x;
      EXPECT_EQ(shot.pixelColor(x, kH - 1), white) << x;
    }
    // Each stroke stops short of its last point, so the top right corner stays background.
    EXPECT_EQ(shot.pixelColor(kW - 1, 0), Host::kBackground);
    // The inner area shows the picture's rows offset + 4 onwards.
    int differ = 0;
    for (int y = 0; y < kH - 4; ++y)
      for (int x = 0; x < kW - 4; ++x)
        differ += shot.pixel(x + 2, y + 2) != t.Picture().pixel(x, offset + 4 + y);
    EXPECT_EQ(differ, 0) << "offset " << offset;
    const int black_rows = BlackRows(shot.copy(2, 2, kW - 4, kH - 4), 0, kH - 4);
    if (offset == 0 || offset == t.MaxOffset())
      EXPECT_EQ(black_rows, 0) << "only blank band at offset " << offset;
    else
      EXPECT_GT(black_rows, 0) << "text in the window at offset " << offset;
  }
}

}  // namespace
}  // namespace dlgtest
