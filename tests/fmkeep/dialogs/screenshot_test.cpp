// Pictures of the preferences and the response-marker dialog in English and German, and of the
// about box before and during the roll, saved when ZEL_SCREENSHOT_DIR names a directory
// (scripts/screenshots); skipped otherwise.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPixmap>
#include <QtTest/QTest>

#include "fmkeep/dialogs/about_dlg.h"
#include "fmkeep/dialogs/keep_dlg.h"
#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/dialogs/response_dlg.h"
#include "fmkeep/dialogs/scroll_text.h"
#include "fmkeep/model/ini_settings.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;

// Each test opens a dialog with sample content and lets Save grab it from inside the modal loop.
// The test parameter picks the language, true for German, and also the ending of the file name.
// SetUp decides whether anything runs at all, so the tests themselves need not look at the
// environment.
class DialogScreenshotTest : public ProgramFixture, public ::testing::WithParamInterface<bool> {
 protected:
  // Skipping here also keeps the test body from running. The base fixture is set up before
  // UseGerman is changed, so its own setup cannot overwrite the language.
  void SetUp() override {
    out_ = qEnvironmentVariable("ZEL_SCREENSHOT_DIR").toStdString();
    if (out_.empty()) GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
    ProgramFixture::SetUp();
    program_.UseGerman = GetParam();
  }
  // The name is given without language or extension: "preferences" is saved as preferences_de.png
  // or preferences_en.png in the chosen directory. The directory must exist, as it is not created
  // here.
  void Save(QWidget* w, const std::string& name) {
    QTest::qWait(50);  // let the dialog paint once
    const QPixmap picture = w->grab();
    ASSERT_FALSE(picture.isNull());
    const std::string file = out_ + "/" + name + (GetParam() ? "_de.png" : "_en.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file))) << file;
  }
  std::string out_;
  ui::Recorder rec_;  // no sound from the about box
};

TEST_P(DialogScreenshotTest, Preferences) {
  fmkeep::TResponseList markers;
  // Numbered by the count plus one, as the dialog does it, so these six get 1 to 6.
  for (const char* m : {"Re:", "AW:", "Antw:", "Fw:", "WG:", "Re^2:"})
    markers.Add(fmkeep::TResponse(static_cast<std::uint16_t>(markers.Count() + 1), m));
  program_.PackSubjects = true;
  fmkeep::TPreferencesDlg dlg(nullptr, program_, markers);
  OnModal<fmkeep::TPreferencesDlg>([this](fmkeep::TPreferencesDlg& d) {
    // Selecting the second row puts a highlighted marker and an enabled Remove button into the
    // picture.
    ui::TListBox* list = d.GetListBox(fmkeep::TPreferencesDlg::kMarkers);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    Save(&d, "preferences");
    d.EndDialog(ui::IDCANCEL);
  });
  dlg.Execute();
}

TEST_P(DialogScreenshotTest, AddResponseMarker) {
  char buffer[fmkeep::TResponseDlg::kBufferSize] = {};
  fmkeep::TResponseDlg dlg(nullptr, buffer, program_.UseGerman, program_.HelpPath);
  OnModal<fmkeep::TResponseDlg>([this](fmkeep::TResponseDlg& d) {
    // Typed so that the picture shows a filled edit. The dialog is then cancelled and the buffer
    // stays empty.
    QTest::keyClicks(d.GetEdit(fmkeep::TResponseDlg::kEdit), "Antwort:");
    Save(&d, "add_response");
    d.EndDialog(ui::IDCANCEL);
  });
  dlg.Execute();
}

TEST_P(DialogScreenshotTest, KeepNewest) {
  // Stored before the dialog is built, so that the picture shows 5000 as the limit held.
  ASSERT_TRUE(fmkeep::TIniSettings(program_.IniPath).WriteKeepNewest(3, 5000));
  fmkeep::TKeepDlg dlg(nullptr, 3, "Sysop Corner & Friends of the Modem", program_.IniPath,
                       program_.UseGerman);
  OnModal<fmkeep::TKeepDlg>([this](fmkeep::TKeepDlg& d) {
    Save(&d, "keep_newest");
    d.EndDialog(ui::IDCANCEL);
  });
  dlg.Execute();
}

TEST_P(DialogScreenshotTest, AboutBeforeAndDuringTheRoll) {
  // Only the caption, which the picture leaves out, differs between the languages.
  if (GetParam()) GTEST_SKIP() << "the same picture as in English";
  fmkeep::TAboutDlg dlg(nullptr, program_.UseGerman);
  OnModal<fmkeep::TAboutDlg>([this](fmkeep::TAboutDlg& d) {
    Save(&d, "about");
    // Sends the timer message by hand, so the roll starts without waiting for the real timer.
    d.DispatchTimer(fmkeep::TAboutDlg::kTimer);
    // Ticks until half of the way is covered: with a largest offset of 300 it stops at 150 or just
    // past it. Tick must move the text even at speed 0, or this loop would not end.
    fmkeep::TScrollText* credits = d.Credits();
    credits->SetSpeed(0);  // hold it still for the picture
    while (credits->Offset() < credits->MaxOffset() / 2) credits->Tick();
    Save(&d, "about_rolling");
    d.EndDialog(ui::IDOK);
  });
  dlg.Execute();
}

// Each dialog is run once per language, and the suffix makes it possible to pick one language with
// a test filter.
INSTANTIATE_TEST_SUITE_P(Languages, DialogScreenshotTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "German" : "English"; });

}  // namespace
}  // namespace dlgtest
