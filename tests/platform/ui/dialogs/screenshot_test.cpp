// A demo of the look: a template of every kind of control in a frame with a menu, shown
// offscreen and saved as PNG into $ZEL_SCREENSHOT_DIR when that is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/owner_draw_list.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

// Builds two windows from the sample script, a frame with a menu around the SAMPLE dialog and the
// modal ASK dialog, and takes a picture of each. The contents are filled in by setup hooks, which
// must be assigned before Create. Save checks that there is a picture with the expected background
// colour and writes it out only if the environment variable names a directory. No reference
// picture is compared, so finer details of the look are left to the eye.
class ScreenshotTest : public ScratchResources {
 protected:
  // The sampled pixel lies one in from the lower right corner, so a window saved here must show
  // plain background there.
  void Save(QWidget* w, const char* name) {
    const QImage image = w->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The 3-D face colour fills the background, whatever the theme of the desktop.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), QColor(192, 192, 192));
    const QByteArray dir = qgetenv("ZEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + "/" + name));
  }
};

TEST_F(ScreenshotTest, MainWindowLook) {
  Load(uitest::kSampleScript);
  auto* client = new TestDialog(nullptr, "SAMPLE", &module_);
  ui::TFrameWindow frame(nullptr, "ZEL Forumkeeper", client, &module_);
  // The hook uses the frame as well as the client, so it can be set only once both exist.
  client->setup = [&] {
    EXPECT_TRUE(frame.SetMenu(1));
    frame.CheckMenuItem(1311, true);
    client->CheckButton(101, true);
    client->CheckButton(201, true);
    client->SetItemText(212, "90");
    // The range comes first, because a position is cut to the range in force when it is set.
    client->SetScrollRange(213, 0, 365);
    client->SetScrollPos(213, 90);
    ui::TListBox* list = client->GetListBox(111);
    list->SetItemHeight(list->fontMetrics().ascent() + 2);
    list->SetDrawItem([](const ui::TDrawItemInfo& d) {
      const int h = d.Rect.height();
      QRect box(d.Rect.left(), d.Rect.top(), h, h);
      // The box is a square as high as the row, inset by 3 on each side: a row of 15 pixels gives
      // a box of 9 by 9.
      box.adjust(3, 3, -3, -3);
      QRect text = d.Rect.adjusted(h, 0, 0, 0);
      d.Painter->fillRect(d.Rect, d.Palette.color(QPalette::Base));
      // Only the text part is highlighted; the square with the tick keeps the base colour.
      if (d.Selected) d.Painter->fillRect(text, d.Palette.color(QPalette::Highlight));
      // The rows carry the data 1 to 5, so each gets a tick except the third, "Ads".
      if (d.Data % 3 != 0) {
        d.Painter->setPen(QPen(QColor(255, 0, 0), 1));
        d.Painter->drawLine(box.left() + box.width() / 4, box.top() + box.height() / 2,
                            box.left() + box.width() / 2, box.bottom());
        d.Painter->drawLine(box.left() + box.width() / 2, box.bottom(), box.right(), box.top());
      }
      d.Painter->setPen(d.Palette.color(d.Selected ? QPalette::HighlightedText : QPalette::Text));
      // Without Qt::TextShowMnemonic the ampersand in "Tech & Talk" is drawn as a character and
      // does not underline the next one.
      d.Painter->drawText(text, Qt::AlignVCenter | Qt::TextSingleLine, d.Text);
    });
    const char* names[] = {"General", "Tech & Talk", "Ads", "Off topic", "Announcements"};
    // The number is padded with zeros to five digits, as in "00001 - General".
    for (int i = 0; i < 5; ++i)
      list->AddString(QString("%1 - %2").arg(i + 1, 5, 10, QChar('0')).arg(names[i]), i + 1);
    list->SetSelIndex(1);
    for (const char* s : {"Re: Meeting", "Meeting", "AW: Party", "New modem"})
      client->AddString(302, s);
    client->GetListBox(302)->SetSel(1, true);
    client->AddString(303, "F:\\BBS");
    client->SetSelIndex(303, 0);
    client->SetItemText(301, "4 Subject(s):");
    client->SetItemText(311, "12 Message(s) in 1 selected Subject(s).");
    client->SetItemText(322, "03/14/1996   -   27 day(s) old");
    client->GetCustomControl(332)->SetPaint([](QPainter& p, const QRect& r) {
      p.fillRect(r, QColor(0, 0, 128));
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, "owner-drawn");
    });
  };
  ASSERT_TRUE(frame.Create());
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  Save(&frame, "main_window.png");
}

TEST_F(ScreenshotTest, ModalDialogLook) {
  Load(uitest::kSampleScript);
  TestDialog dlg(nullptr, "ASK", &module_);
  dlg.setup = [&] { dlg.SetItemText(101, "AW:"); };
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  Save(&dlg, "ask_dialog.png");
}

}  // namespace
