// TDIBControl: the four layouts, what it draws and where, images it refuses, a file found by
// name before the program's bitmap, and the click command.
#include "fmkeep/dialogs/dib_control.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QtTest/QTest>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/ui/response_table.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"
#include "tests/support/temp_home.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TDIBControl;

class Host : public ControlHost {
 public:
  Host() : ControlHost(QSize(400, 300)) {}
};

// An image of DEPTH bits per pixel filled with COLOUR.
QImage Solid(QSize size, QColor colour, int depth = 8) {
  if (depth == 8) {
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), colour.rgb()});
    image.fill(1);
    return image;
  }
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  return image;
}

struct Layout {
  int mode;
  QSize image, client;
  QRect drawn;
};
void PrintTo(const Layout& l, std::ostream* os) {
  *os << "mode " << l.mode << ", " << l.image.width() << "x" << l.image.height() << " in "
      << l.client.width() << "x" << l.client.height();
}

class DibLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(DibLayoutTest, DrawsTheImageInTheRectangleOfItsMode) {
  const Layout& l = GetParam();
  Host host;
  TDIBControl dib(&host, 10, "", l.mode, false);
  dib.setGeometry(QRect(QPoint(20, 10), l.client));
  ASSERT_TRUE(dib.SetImage(Solid(l.image, Qt::red)));
  EXPECT_EQ(dib.DrawRect(), l.drawn);
  EXPECT_EQ(dib.ImageSize(), l.image);
  EXPECT_EQ(dib.DrawnSize(), l.drawn.size());

  // The picture: red inside the visible part of the rectangle, the dialog's background around.
  host.show();
  const QImage shot = dib.grab().toImage();
  const QRect visible = l.drawn & QRect(QPoint(0, 0), l.client);
  int wrong = 0;
  for (int y = 0; y < l.client.height(); ++y)
    for (int x = 0; x < l.client.width(); ++x) {
      const QColor want = visible.contains(x, y) ? QColor(Qt::red) : Host::kBackground;
      wrong += shot.pixelColor(x, y) != want;
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DibLayoutTest,
    ::testing::Values(
        // 0: own size at the top left, clipped.
        Layout{0, {100, 50}, {300, 100}, {0, 0, 100, 50}},
        Layout{0, {400, 200}, {300, 100}, {0, 0, 400, 200}},
        // 1: own size centred when it fits (the logo in the about box), else as 3.
        Layout{1, {200, 50}, {225, 69}, {12, 9, 200, 50}},
        Layout{1, {300, 100}, {300, 100}, {0, 0, 300, 100}},
        Layout{1, {400, 100}, {300, 100}, {0, 12, 300, 75}},
        Layout{1, {100, 200}, {300, 100}, {125, 0, 50, 100}},
        // 2: stretched over the control.
        Layout{2, {100, 200}, {300, 100}, {0, 0, 300, 100}},
        // 3: aspect kept, centred.
        Layout{3, {100, 200}, {300, 100}, {125, 0, 50, 100}},
        Layout{3, {300, 100}, {100, 100}, {0, 33, 100, 33}},
        Layout{3, {90, 40}, {70, 70}, {0, 19, 70, 31}},
        Layout{3, {50, 50}, {300, 100}, {100, 0, 100, 100}},
        // A wide image in a wider control is measured on the control's height.
        Layout{3, {200, 100}, {300, 100}, {100, 25, 100, 50}},
        // A tall image in a taller control: the control's width becomes the drawn height.
        Layout{3, {20, 60}, {40, 200}, {13, 80, 13, 40}}),
    [](const auto& info) {
      const Layout& l = info.param;
      return "Mode" + std::to_string(l.mode) + "_" + std::to_string(l.image.width()) + "x" +
             std::to_string(l.image.height()) + "_in_" + std::to_string(l.client.width()) + "x" +
             std::to_string(l.client.height());
    });

TEST(DibControlTest, ChangingTheModeOrTheSizeLaysTheImageOutAgain) {
  Host host;
  TDIBControl dib(&host, 10, "", 0, false);
  dib.setGeometry(0, 0, 300, 100);
  host.show();  // a hidden widget hears of its new size only when it is shown
  ASSERT_TRUE(dib.SetImage(Solid({100, 200}, Qt::blue)));
  EXPECT_EQ(dib.DrawRect(), QRect(0, 0, 100, 200));
  dib.SetMode(3);
  EXPECT_EQ(dib.DrawRect(), QRect(125, 0, 50, 100));
  dib.resize(100, 400);
  EXPECT_EQ(dib.DrawRect(), QRect(25, 150, 50, 100));
  ASSERT_TRUE(dib.SetImage(Solid({40, 40}, Qt::blue), 2));
  EXPECT_EQ(dib.Mode(), 2);
  EXPECT_EQ(dib.DrawRect(), QRect(0, 0, 100, 400));
  dib.ClearImage();
  EXPECT_FALSE(dib.HasImage());
  EXPECT_EQ(dib.ImageSize(), QSize(0, 0));
  EXPECT_EQ(dib.DrawnSize(), QSize(0, 0));
}

TEST(DibControlTest, AnImageOfMoreThanEightBitsIsNotShownAtAll) {
  Host host;
  TDIBControl dib(&host, 10, "", 1, false);
  dib.setGeometry(0, 0, 120, 60);
  ASSERT_TRUE(dib.SetImage(Solid({40, 20}, Qt::red)));
  EXPECT_FALSE(dib.SetImage(Solid({40, 20}, Qt::red, 24)));
  EXPECT_FALSE(dib.HasImage()) << "the old image goes too";
  EXPECT_EQ(dib.ImageSize(), QSize(0, 0));
  EXPECT_EQ(dib.DrawnSize(), QSize(0, 0));
  host.show();
  const QImage shot = dib.grab().toImage();
  for (const QPoint p : {QPoint(60, 30), QPoint(0, 0), QPoint(119, 59)})
    EXPECT_EQ(shot.pixelColor(p), Host::kBackground) << p.x() << "," << p.y();
}

// The program's own bitmap, and files of the same name in the current directory.
class DibFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = QDir::currentPath();
    dir_ = home_.path() / "cwd";
    std::filesystem::create_directories(dir_);
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_.string())));
  }
  void TearDown() override { QDir::setCurrent(old_); }
  void Save(const char* name, const QImage& image) {
    ASSERT_TRUE(image.save(QString::fromStdString((dir_ / name).string()), "BMP"));
  }
  zeltest::TempHome home_;
  std::filesystem::path dir_;
  QString old_;
  Host host_;
};

TEST_F(DibFileTest, TheProgramsBitmapIsTheLogoOfEightBitsWithItsColourTable) {
  TDIBControl dib(&host_, 10, "ZOVEVOR", 1, true);
  ASSERT_TRUE(dib.HasImage());
  EXPECT_EQ(dib.ImageSize(), QSize(200, 50));
  EXPECT_FALSE(dib.LoadImage("NOSUCHBITMAP"));
  EXPECT_FALSE(dib.HasImage());
}

TEST_F(DibFileTest, AFileOfThatNameIsTakenBeforeTheResource) {
  Save("zovevor", Solid({30, 20}, Qt::red));  // the name matches without regard to case
  TDIBControl dib(&host_, 10, "ZOVEVOR", 1, false);
  EXPECT_EQ(dib.ImageSize(), QSize(30, 20));

  // A found file that is too deep is not replaced by the resource: nothing is shown.
  Save("DEEP.BMP", Solid({30, 20}, Qt::red, 24));
  EXPECT_FALSE(dib.LoadImage("deep.bmp"));
  EXPECT_FALSE(dib.HasImage());

  std::filesystem::remove(dir_ / "zovevor");
  EXPECT_TRUE(dib.LoadImage("ZOVEVOR", 3));
  EXPECT_EQ(dib.ImageSize(), QSize(200, 50));
  EXPECT_EQ(dib.Mode(), 3);
}

TEST(DibControlTest, ALeftClickSendsTheCommandOnlyWhenNotifying) {
  for (const bool notify : {true, false}) {
    Host host;
    int commands = 0;
    host.OnCommand(10, [&] { ++commands; });
    TDIBControl dib(&host, 10, "", 1, notify);
    dib.setGeometry(0, 0, 50, 50);
    host.show();
    QTest::mouseClick(&dib, Qt::LeftButton);
    QTest::mouseClick(&dib, Qt::RightButton);
    EXPECT_EQ(commands, notify ? 1 : 0);
  }
}

}  // namespace
}  // namespace dlgtest
