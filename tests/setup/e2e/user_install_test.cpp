// The medium of the build installed through its dialogs by a scripted user while a real
// progman runs: START, OPTIONS with a new destination made in the picker, THEEND; then the
// menu entry and the installed fmkeep's unattended run against a real grail.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

#include "platform/dosfs/dos_path.h"
#include "platform/ui/app_style.h"
#include "platform/ui/controls.h"
#include "platform/ui/recorder.h"
#include "platform/ui/resources.h"
#include "setup/resources/init_setup_resources.h"
#include "setup/ui/directory_picker.h"
#include "setup/ui/setup_dialogs.h"
#include "setup/ui/setup_win.h"
#include "tests/progman/progman_client.h"
#include "tests/setup/e2e/progman_fixture.h"
#include "tests/setup/ui/setup_ui_fixture.h"

namespace setupe2e {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using setuptest::Until;
using setuptest::WhenModal;

// Presses the button through a simulated mouse click, so the dialog's own handling runs. A missing
// button is recorded with its id and ends only this function, not the test that called it.
void Click(ui::TDialog& dlg, int id) {
  QAbstractButton* b = dlg.GetButton(id);
  ASSERT_TRUE(b) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

TEST_F(ProgmanMediumTest, AScriptedUserInstallsFromTheMediumIntoANewDirectory) {
  ui::Recorder rec;
  // Each problem the recorder reports becomes a failure of this test, even when the dialogs carry
  // on.
  rec.OnProblem = [](const std::string& p) { ADD_FAILURE() << p; };
  // The installer is given its own location as a DOS path, so the medium's host path has to be
  // converted first; a path with no DOS form ends the test here.
  const std::optional<std::string> module = platform::ToDosPath(BuiltMedium() / "setup");
  ASSERT_TRUE(module);
  setup::TSetupWin win({.ModulePath = *module, .Silent = false});
  win.Start();
  ASSERT_EQ(win.GetState(), setup::TSetupWin::TState::kNotice);
  EXPECT_EQ(win.windowTitle(), "ZEL Forumkeeper Setup");
  // The groups come from the running progman through the link, so they are awaited before START is
  // left; the group preset is checked on the next dialog.
  ASSERT_TRUE(Until([&] { return win.Link()->GroupsArrived(); }));
  Click(*win.StartDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win.GetState() == setup::TSetupWin::TState::kOptions; }));
  setup::TOptionsDlg* options = win.OptionsDialog();
  EXPECT_EQ(options->GetItemText(201), "C:\\ZEL");
  EXPECT_EQ(options->GetComboBox(301)->GetText(), "ZEL Forumkeeper");

  // Handlers are set up from the outside in, each before the click that opens its dialog: this one
  // before 202 on OPTIONS, the two inside it before 100 on the picker.
  WhenModal<setup::DirectoryPicker>([](setup::DirectoryPicker& picker) {
    EXPECT_EQ(picker.CurrentDirectory(), "C:\\");
    WhenModal<setup::TNewDirDlg>([](setup::TNewDirDlg& ask) {
      QTest::keyClicks(ask.GetEdit(100), "FK");
      Click(ask, ui::IDOK);
    });
    // The condition keeps this handler from taking the picker while it still shows C:\; it presses
    // OK only once the current directory is C:\FK.
    WhenModal<setup::DirectoryPicker>(
        [](setup::DirectoryPicker& again) { Click(again, ui::IDOK); },
        [](setup::DirectoryPicker& p) { return p.CurrentDirectory() == "C:\\FK"; });
    Click(picker, 100);
  });
  Click(*options, 202);
  ASSERT_EQ(options->GetItemText(201), "C:\\FK");
  // A group of the user's own, with a comma and parentheses: the commands must still parse.
  const std::string group = "ZEL, BBS (tools)";
  QLineEdit* group_edit = options->GetComboBox(301)->lineEdit();
  ASSERT_TRUE(group_edit);
  // Selecting everything makes the typed name replace the preset "ZEL Forumkeeper" instead of
  // being added to it.
  group_edit->selectAll();
  QTest::keyClicks(group_edit, QString::fromStdString(group));
  ASSERT_EQ(options->GetComboBox(301)->GetText().toStdString(), group);

  // Set only by the handler below, so the later check proves that THEEND really appeared and the
  // run did not end without it.
  bool end_shown = false;
  WhenModal<setup::TTheEndDlg>([&](setup::TTheEndDlg& end) {
    end_shown = true;
    Click(end, ui::IDOK);
  });
  Click(*options, ui::IDOK);
  ASSERT_TRUE(Until([&] { return win.HasEnded(); }));
  EXPECT_TRUE(end_shown);
  EXPECT_EQ(win.ExitStatus(), 0);
  // Unlike the silent runs without progman, this one must finish without a single message box.
  EXPECT_TRUE(rec.Boxes().empty());
  const fs::path program = DriveC() / "FK" / "fmkeep";
  EXPECT_EQ(zeltest::ReadFile(program), zeltest::ReadFile(BinDir() / "fmkeep"));
  ServeDemoBase(DriveC() / "FK");
  CheckMenuEntry(program);
  // Exactly one submenu must carry the whole name; a group cut at the comma or the parenthesis
  // would give a count of 0.
  EXPECT_EQ(DirectoriesNamed(group).size(), 1u) << zeltest::ReadFile(log_);
  {
    progmantest::ProgmanClient client;
    ASSERT_TRUE(client.Connect());
    const std::optional<std::string> groups = client.Request();
    ASSERT_TRUE(groups);
    // The line end is part of the search, so a longer name that merely begins with GROUP does not
    // match.
    EXPECT_NE(groups->find(group + "\r\n"), std::string::npos) << *groups;
  }
  RunInstalledFmkeep(DriveC() / "FK");
}

}  // namespace
}  // namespace setupe2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt reads the platform name when the application object is made, so the default has to be set
  // before it. A value already in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  InitSetupResources();
  platform::ui::ResourceError error;
  // Without the resources no dialog could be built, so the program ends with status 1 before a
  // test runs.
  if (!platform::ui::LoadAppResources("setup", &error)) return 1;
  return RUN_ALL_TESTS();
}
