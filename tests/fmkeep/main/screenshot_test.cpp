// Pictures of the main window (English and German, over a demo base), the progress dialog and
// the remapping dialog, saved when ZEL_SCREENSHOT_DIR names a directory (scripts/screenshots).
#include <gtest/gtest.h>

#include <QPixmap>
#include <QtTest/QTest>

#include "curator_fixture.h"
#include "fmkeep/app/progress_dlg.h"
#include "fmkeep/app/remap_dlg.h"
#include "platform/ui/owner_draw_list.h"
#include "tests/support/modal_dialog.h"

namespace fmtest {
namespace {

namespace ui = platform::ui;

class ScreenshotTest : public CuratorTest {
 protected:
  void SetUp() override {
    out_ = qEnvironmentVariable("ZEL_SCREENSHOT_DIR").toStdString();
    if (out_.empty()) GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
    CuratorTest::SetUp();
  }
  void Save(QWidget* w, const char* name) {
    const QPixmap picture = w->grab();
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(QString::fromStdString(out_ + "/" + name))) << name;
  }
  // A demo base, with a few conferences marked and the first one current.
  void StartDemo(bool german) {
    Grail(db_, {"init"});
    Grail(db_, {"set", "screendir", "C:\\BBS\\"});
    Grail(db_, {"demo", "--seed", "7"});
    ASSERT_TRUE(grail_.Start(db_)) << grail_.Log();
    rec_.Answer(ui::IDOK);
    ASSERT_TRUE(Start(german));
    ui::TListBox* list = Dlg().ConferenceListBox();
    for (int row : {0, 2}) {
      auto* setting = Dlg().SettingList().Find(static_cast<std::uint32_t>(list->GetItemData(row)));
      if (setting) setting->Selected = 1;
    }
    Dlg().ShowSelectionCount();
    ClickRow(1);
    ui::TListBox* subjects = Dlg().SubjectListBox();
    for (int i = 0; i < std::min(3, subjects->GetCount()); ++i) subjects->SetSel(i, true);
    Dlg().ShowSubjectTotals();
    QTest::qWait(50);
  }
  std::string out_;
};

TEST_F(ScreenshotTest, MainWindowEnglish) {
  StartDemo(false);
  Save(&Frame(), "main_window_en.png");
}

TEST_F(ScreenshotTest, MainWindowGerman) {
  StartDemo(true);
  Save(&Frame(), "main_window_de.png");
}

TEST_F(ScreenshotTest, ProgressDialog) {
  ASSERT_TRUE(fmkeep::OpenProgress(nullptr));
  fmkeep::ShowProgress("Updating Messages...", "Allgemeines & Plaudereien", "Re: Hallo zusammen",
                       false);
  QTest::qWait(400);  // a few frames into the sweep
  Save(fmkeep::CurrentProgress(), "progress.png");
}

TEST_F(ScreenshotTest, RemapDialog) {
  fmkeep::TRemapDlg dlg(nullptr, services_.Program());
  zeltest::OnModal<fmkeep::TRemapDlg>(
      [this](fmkeep::TRemapDlg& open) {
        Save(&open, "remap.png");
        open.EndDialog(ui::IDCANCEL);
      },
      300);
  dlg.Execute();
}

}  // namespace
}  // namespace fmtest
