// Pictures of the installer in English and German, saved when ZEL_SCREENSHOT_DIR names a
// directory (scripts/screenshots); skipped otherwise: the backdrop with OPTIONS over it, the
// directory picker, PROGRESS half-way and THEEND. Dialogs are drawn over the backdrop where
// they stand, with a caption bar (the offscreen platform draws no window frames).
#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QtTest/QTest>

#include "platform/codepage/codepage.h"
#include "platform/ui/owner_draw_list.h"
#include "setup/ui/directory_picker.h"
#include "setup/ui/setup_dialogs.h"
#include "tests/setup/ui/setup_ui_fixture.h"

namespace setuptest {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The parameter is the language, true for German and false for English. It selects the language in
// SetUp, is passed to the dialogs made by hand and decides the ending of the file names.
class SetupScreenshotTest : public SetupWinTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    out_ = qEnvironmentVariable("ZEL_SCREENSHOT_DIR").toStdString();
    // Returns before the base SetUp, and googletest then leaves out the test body, so nothing is
    // installed or drawn.
    if (out_.empty()) GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
    SetupWinTest::SetUp();
    SetLanguage(GetParam() ? "deu" : "enu");
    const std::string prog = PutOnMedium("fmkeep", std::string(20000, 'p'), true);
    const std::string help = PutOnMedium("FMKEEP.HLP", std::string(3000, 'h'), true);
    const std::string inf = zeltest::ReadFile(ZEL_SOURCE_DIR "/tools/setup_medium/SETUP.INF.txt");
    // The script is kept as UTF-8 in the source tree, while the one on a medium is in code page
    // 1252; without the conversion the umlauts would come out wrong.
    std::string script = platform::Utf8ToCp1252(inf);
    WriteScript(script);
    // Gives the directory picker some entries to show.
    for (const char* d : {"APPS", "BBS", "GAMES", "WINDOWS", "ZEL"})
      fs::create_directories(DriveC() / d);
    rec_.Answer(ui::IDOK);  // no Program Manager here
  }

  // The backdrop with DLG drawn where it stands, under a caption bar with its title.
  QPixmap Compose(setup::TSetupWin& win, QWidget* dlg) {
    // Runs the event loop for a moment so that pending layout and painting are done before the
    // grab.
    QTest::qWait(50);
    QPixmap picture = win.grab();
    if (dlg) {
      const QPixmap inside = dlg->grab();
      // Both origins are taken in global coordinates, so their difference is the dialog's place
      // inside the backdrop, whether or not it is a child of it.
      const QPoint at = dlg->mapToGlobal(QPoint(0, 0)) - win.mapToGlobal(QPoint(0, 0));
      const int bar = 18, edge = 3;
      QPainter p(&picture);
      // The frame surrounds contents and caption. Contents of 200 x 100 at (50, 60) give a frame
      // at (47, 39) of 206 x 124, which ends 3 pixels below the contents.
      const QRect frame(at.x() - edge, at.y() - bar - edge, inside.width() + 2 * edge,
                        inside.height() + bar + 2 * edge);
      p.fillRect(frame, QColor(192, 192, 192));
      // White on the top and left and black on the bottom and right make the frame look raised.
      p.setPen(Qt::white);
      p.drawLine(frame.topLeft(), frame.topRight());
      p.drawLine(frame.topLeft(), frame.bottomLeft());
      p.setPen(Qt::black);
      p.drawLine(frame.bottomLeft(), frame.bottomRight());
      p.drawLine(frame.topRight(), frame.bottomRight());
      // One pixel less than BAR, which leaves a grey line between the caption and the contents.
      const QRect caption(at.x(), at.y() - bar, inside.width(), bar - 1);
      p.fillRect(caption, QColor(0, 0, 128));
      QFont f = dlg->font();
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 dlg->windowTitle());
      p.drawPixmap(at, inside);
    }
    return picture;
  }
  void Save(const QPixmap& picture, const std::string& name) {
    // The picture "options" becomes setup_options_de.png or setup_options_en.png, so the two
    // languages do not overwrite each other.
    const std::string file = out_ + "/setup_" + name + (GetParam() ? "_de.png" : "_en.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(file))) << file;
  }

  // Target directory from the environment; empty means that the tests are skipped.
  std::string out_;
};

TEST_P(SetupScreenshotTest, OptionsOverTheBackdropAndThePicker) {
  auto win = MakeWin();
  win->Start();
  ASSERT_EQ(win->GetState(), setup::TSetupWin::TState::kNotice);
  Save(Compose(*win, win->StartDialog()), "start");
  Click(*win->StartDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->GetState() == setup::TSetupWin::TState::kOptions; }));
  Save(Compose(*win, win->OptionsDialog()), "options");
  // Set before the click on 202 that opens the picker. The handler also has to close the picker,
  // here with Cancel, or it would stay open.
  WhenModal<setup::DirectoryPicker>([&](setup::DirectoryPicker& picker) {
    picker.GetListBox(ui::kDirList)->SetSelIndex(1);
    Save(Compose(*win, &picker), "picker");
    Click(picker, ui::IDCANCEL);
  });
  Click(*win->OptionsDialog(), 202);
}

TEST_P(SetupScreenshotTest, ProgressHalfWayAndTheEnd) {
  auto win = MakeWin();
  win->Start();
  // The first file's description is read below, so the script must have listed at least one file.
  ASSERT_GT(win->Script().FileCount, 0u);
  setup::TInitWaitDlg wait(win.get(), win->Script().Title, GetParam(), true);
  ASSERT_TRUE(wait.Create());
  // Fires the timer by hand to move the animation on four steps instead of waiting for it.
  for (int i = 0; i < 4; ++i) wait.DispatchTimer(1);
  Save(Compose(*win, &wait), "initwait");
  // Each dialog is taken down before the next is made, so that two never stand over the backdrop
  // together.
  wait.Destroy();
  setup::TProgressDlg progress(win.get(), win->Script(), GetParam());
  ASSERT_TRUE(progress.Create());
  progress.SetBarText(win->Script().Files[0].Description + "...");
  progress.SetDone(1);
  Save(Compose(*win, &progress), "progress");
  progress.Destroy();
  setup::TTheEndDlg end(win.get(), win->Script(), GetParam());
  // Execute runs the dialog until it is closed, so the handler that takes the picture and presses
  // OK must be in place first.
  WhenModal<setup::TTheEndDlg>([&](setup::TTheEndDlg& d) {
    Save(Compose(*win, &d), "theend");
    Click(d, ui::IDOK);
  });
  end.Execute();
}

INSTANTIATE_TEST_SUITE_P(Languages, SetupScreenshotTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Replaces the default suffixes 0 and 1, so a test is listed as
                           // Languages/SetupScreenshotTest.ProgressHalfWayAndTheEnd/German. Such
                           // names may hold only letters, digits and underscores.
                           return info.param ? "German" : "English";
                         });

}  // namespace
}  // namespace setuptest
