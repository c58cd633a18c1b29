// Every dialog built from its template by the dialog layer, as the program will show it, and
// a picture of it in ZEL_SCREENSHOT_DIR (default: /tmp/fmkeep-screenshots) to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "platform/ui/custom_control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/icon_control.h"
#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

using platform::ui::TDialog;

// The result of mkpath is not looked at here; a directory that cannot be made shows up as a failed
// save in the tests.
QString ScreenshotDir() {
  const QString dir = qEnvironmentVariableIsSet("ZEL_SCREENSHOT_DIR")
                          ? qEnvironmentVariable("ZEL_SCREENSHOT_DIR")
                          : QStringLiteral("/tmp/fmkeep-screenshots");
  QDir().mkpath(dir);
  return dir;
}

// Handling one event can post others, such as a repaint after a layout change, so the queue is
// worked off three times. It does not wait for timers that are not yet due.
void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(DialogScreenshots, EveryDialogBuildsWithAllItsControls) {
  // MAIN is not in this list because it is built inside a frame window, in the test below.
  for (const char* name :
       {"PROGRESS", "CONFIRM", "REMAP", "PREFERENCES", "ADDRESPONSE", "KEEPNEWEST", "ABOUT"}) {
    SCOPED_TRACE(name);
    TDialog dialog(nullptr, name, &FmkeepResources());
    ASSERT_TRUE(dialog.Create());
    const auto* t = dialog.Template();
    ASSERT_NE(t, nullptr);
    for (const auto& c : t->controls) {
      // A control without an id of its own cannot be looked up by id, so it is passed over.
      if (c.id == platform::ui::kNoId) continue;
      QWidget* w = dialog.Control(c.id);
      ASSERT_NE(w, nullptr) << c.id;
      // Every control stays inside the dialog's client area.
      EXPECT_TRUE(dialog.rect().contains(w->geometry())) << c.id;
    }
    // NAME is a plain char pointer; wrapping it in a QByteArray makes == compare the characters
    // and not the addresses.
    if (QByteArray(name) == "REMAP") {
      // Fill the lists as the program does, to see them as the user does.
      for (int id = 101; id <= 126; ++id) {
        for (char d = 'A'; d <= 'Z'; ++d) dialog.AddString(id, QString(QChar(d)) + ':');
        // Each of the 26 lists selects the letter of its own place: list 103 gets index 2, which
        // is "C:".
        dialog.SetSelIndex(id, id - 101);
      }
    }
    if (QByteArray(name) == "PROGRESS") {
      dialog.SetItemText(101, QStringLiteral("Packing subjects..."));
      dialog.SetItemText(111, QStringLiteral("Conference:"));
      dialog.SetItemText(112, QStringLiteral("Sysop Corner & Friends"));
      dialog.SetItemText(121, QStringLiteral("Subject:"));
      dialog.SetItemText(122, QStringLiteral("Re: Modem settings"));
    }
    if (QByteArray(name) == "CONFIRM") {
      dialog.SetItemText(101, QStringLiteral("Your system contains 12 Conferences."));
      dialog.SetItemText(102, QStringLiteral("From these, 3 shall be modified !"));
    }
    if (QByteArray(name) == "ABOUT") {
      // The logo at its own size, centred, as the about box draws it.
      auto* logo = dialog.GetCustomControl(10);
      ASSERT_NE(logo, nullptr);
      const QImage image = FmkeepResources().LoadBitmap("ZOVEVOR");
      EXPECT_LE(image.width(), logo->width());
      EXPECT_LE(image.height(), logo->height());
      // The image is captured by value because painting happens later, in Settle or grab, when the
      // local variable is gone. In an area 200 wide, an image 180 wide starts at 10.
      logo->SetPaint([image](QPainter& p, const QRect& r) {
        p.drawImage((r.width() - image.width()) / 2, (r.height() - image.height()) / 2, image);
      });
    }
    if (QByteArray(name) == "PREFERENCES") {
      dialog.AddString(301, QStringLiteral("Re:"));
      dialog.AddString(301, QStringLiteral("AW:"));
      dialog.SetItemText(212, QStringLiteral("90"));
    }
    // Texts and lists set above must have been laid out and painted before the picture is taken.
    Settle();
    const QPixmap shot = dialog.grab();
    ASSERT_FALSE(shot.isNull());
    // The pixmap counts device pixels and the dialog logical ones, so the sizes agree at a device
    // pixel ratio of 1.
    EXPECT_EQ(shot.size(), dialog.size());
    EXPECT_TRUE(shot.save(ScreenshotDir() + '/' + QString(name).toLower() + ".png"));
    dialog.Destroy();
  }
}

TEST(DialogScreenshots, TheMainWindowInItsFrameWithBothMenus) {
  for (int menu : {1, 2}) {
    SCOPED_TRACE(menu);
    // The client gets no Create call of its own: the frame takes it, and the frame's Create comes
    // before the first use of the client's controls.
    auto* client = new TDialog(nullptr, "MAIN", &FmkeepResources());
    platform::ui::TFrameWindow frame(nullptr, QStringLiteral("ZEL Forumkeeper"), client,
                                     &FmkeepResources());
    ASSERT_TRUE(frame.Create());
    EXPECT_TRUE(frame.SetMenu(menu));
    EXPECT_TRUE(frame.SetIcon(1));
    client->CheckRadioButton(101, 102, 101);
    client->AddString(302, QStringLiteral("Modem settings"));
    client->AddString(302, QStringLiteral("Re: Modem settings"));
    client->SetItemText(121, QStringLiteral("0 of 0 Conference(s) selected."));
    frame.show();
    Settle();
    const QPixmap shot = frame.grab();
    ASSERT_FALSE(shot.isNull());
    // Each menu gets its own file, main-menu1.png and main-menu2.png, so the second round does not
    // overwrite the first.
    EXPECT_TRUE(shot.save(ScreenshotDir() + QStringLiteral("/main-menu%1.png").arg(menu)));
    frame.hide();
  }
}

}  // namespace
}  // namespace fmkeeptest
