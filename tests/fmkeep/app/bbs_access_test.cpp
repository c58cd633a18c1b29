/*
 * Exercises the start-up check that the BBS directory can be written to, using drive letters that
 * are really folders below the test's home directory. CheckBbsAccess is expected to try the first
 * entry of ScreenDirs as given, then translated by the saved drive map, and then, after a warning
 * and the remapping dialog, once more. Each test prepares folders, map, ScreenDirs and scripted
 * answers beforehand, because the boxes and the dialog come up while the check is still running.
 * Afterwards it compares BbsDir, the saved map, the recorded boxes and beeps, and whether the
 * program was told to end.
 */
#include "fmkeep/app/bbs_access.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "fmkeep/app/remap_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "platform/dosfs/drive_table.h"
#include "platform/msgbox/message_box_flags.h"
#include "platform/ui/help_viewer.h"
#include "tests/fmkeep/app/app_fixture.h"
#include "tests/support/small_disk.h"

namespace fmkeeptest {
namespace {

namespace ui = platform::ui;
using fmkeep::TRemapDlg;

constexpr char kRemapText[] = "Can't access BBS-Directories.\r\nPlease check Drive-Remapping!";
constexpr char kConfigText[] =
    "Can't access BBS-Directories.\r\nPlease check your BBS/Network configuration!";

TEST(RemapDrivesTest, EveryDriveBeforeColonBackslash) {
  // A map is read by position, A being 0: position 5 belongs to F and holds G here, while every
  // other letter stands for itself. A translated letter is not translated again: with the reversed
  // alphabet below, A: becomes Z: and the path's own Z: becomes A:.
  const std::string f_to_g = "ABCDEGGHIJKLMNOPQRSTUVWXYZ";
  struct Case {
    const char* path;
    std::string map;
    const char* result;
  };
  const Case cases[] = {
      {"F:\\BBS", f_to_g, "G:\\BBS"},
      {"F:\\BBS;F:\\FILES", f_to_g, "G:\\BBS;G:\\FILES"},
      {"A:\\X;C:\\Y;Z:\\Z", "ZYXWVUTSRQPONMLKJIHGFEDCBA", "Z:\\X;X:\\Y;A:\\Z"},
      {"f:\\bbs", f_to_g, "f:\\bbs"},  // not a capital: left alone
      {":\\ROOT", f_to_g, ":\\ROOT"},  // nothing before the colon
      {"F:BBS", f_to_g, "F:BBS"},      // no backslash behind the colon
      {"1:\\X", f_to_g, "1:\\X"},
      {"F:\\F:\\B", f_to_g, "G:\\G:\\B"},            // each occurrence, also inside a path
      {"F:\\BBS;Z:\\X", "ABCDEG", "G:\\BBS;Z:\\X"},  // a short map covers what it has
      {"C:\\BBS", "AB?DEF", "C:\\BBS"},              // not a capital in the map: unchanged
      {"F:\\BBS", fmkeep::kIdentityDriveMap, "F:\\BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // TranslateDrives changes the string in place, so each row works on a copy of its path.
    std::string path = c.path;
    fmkeep::TranslateDrives(path, c.map);
    EXPECT_EQ(path, c.result);
  }
}

class BbsAccessTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The entry for C: is carried over into the new list, since the table saved below has to name
    // that drive as well.
    const auto c = platform::FindDrive('C');
    ASSERT_TRUE(c);
    // F:, G: and H: are three folders; each test makes the BBS directory where it wants one.
    std::vector<platform::Drive> drives = {*c};
    for (char letter : {'F', 'G', 'H'}) {
      const auto root = home_.path() / std::string(1, letter);
      std::filesystem::create_directories(root);
      drives.push_back({letter, root, platform::DRIVE_REMOTE});
    }
    ASSERT_TRUE(platform::SaveDriveTable(drives));
    ini_ = std::make_unique<fmkeep::TIniSettings>(app_->Program().IniPath);
  }

  // The folder is made in small letters while the tests ask for "F:\\BBS", so they also depend on
  // the drive layer finding names without regard to case.
  void MakeBbs(char drive) {
    std::filesystem::create_directories(home_.path() / std::string(1, drive) / "bbs");
  }

  // Runs CODE on the remapping dialog once it shows.
  void WhenRemapShows(std::function<void(TRemapDlg&)> code) {
    auto* timer = new QTimer(&hooks_.owner);
    QObject::connect(timer, &QTimer::timeout, [timer, code] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<TRemapDlg*>(w);
        if (dialog && dialog->isVisible()) {
          // Stopped before the code runs: clicking buttons can process events, and a timer still
          // running could then enter the code a second time.
          timer->stop();
          code(*dialog);
          return;
        }
      }
    });
    timer->start(20);
  }

  void Remap(const std::vector<int>& lists, int button, bool german = false);

  // A separate access to the program's INI file, for writing the map before the check and reading
  // it back after. It is bound to one path, so a test that changes IniPath must make a new one.
  std::unique_ptr<fmkeep::TIniSettings> ini_;
};

TEST_F(BbsAccessTest, WritableDirectoryNeedsNothingElse) {
  MakeBbs('F');
  ASSERT_TRUE(ini_->WriteDriveMap("ABCDEGGHIJKLMNOPQRSTUVWXYZ"));  // would send F: to G:
  // BbsDir comes from the first entry only, in capitals and without its final backslash:
  // "f:\\bbs\\" gives "F:\\BBS". Since F: can be written to as it stands, the saved map is not
  // applied, although it would lead to G:, which has no such folder.
  app_->Program().ScreenDirs = "f:\\bbs\\;F:\\BBS\\FILES";
  EXPECT_TRUE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(app_->Program().BbsDir, "F:\\BBS");
  EXPECT_TRUE(recorder_.Events().empty());
  EXPECT_FALSE(app_->QuitRequested());
  // The test file went again.
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "F" / "bbs" / "TESTFILE.$$$"));
}

TEST_F(BbsAccessTest, EmptyFirstDirectoryIsTheRootOfC) {
  // The entry before the semicolon is empty. No BBS folder is made here, so the check can succeed
  // only if it does not go on to the second entry.
  app_->Program().ScreenDirs = ";F:\\BBS\\FILES";
  EXPECT_TRUE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(app_->Program().BbsDir, "");
  EXPECT_TRUE(recorder_.Events().empty());
}

TEST_F(BbsAccessTest, TheMapReachesTheDirectory) {
  // Only G: has the folder, so F:\BBS fails untranslated and succeeds once the map has turned it
  // into G:\BBS. No warning may appear on the way.
  MakeBbs('G');
  ASSERT_TRUE(ini_->WriteDriveMap("ABCDEGGHIJKLMNOPQRSTUVWXYZ"));
  app_->Program().ScreenDirs = "F:\\BBS\\";
  EXPECT_TRUE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(app_->Program().BbsDir, "G:\\BBS");
  EXPECT_TRUE(recorder_.Events().empty());
}

// F: maps to G: already, but the BBS is on H:. The user sets LISTS to "H:" and presses OK (or
// Cancel). The third test translates G:\BBS, as the second test left it, so only the seventh
// list (G:) can help.
void BbsAccessTest::Remap(const std::vector<int>& lists, int button, bool german) {
  MakeBbs('H');
  app_->Program().UseGerman = german;
  ASSERT_TRUE(ini_->WriteDriveMap("ABCDEGGHIJKLMNOPQRSTUVWXYZ"));
  app_->Program().ScreenDirs = "F:\\BBS";
  // Answers are used in the order they are scripted, so this one for the first warning has to come
  // before those a test adds after calling Remap.
  recorder_.Answer(ui::IDOK, german ? "" : "Please check Drive-Remapping!");
  WhenRemapShows([this, lists, button, german](TRemapDlg& dialog) {
    EXPECT_EQ(dialog.parentWidget(), &hooks_.owner);
    for (int n = 0; n < 26; ++n) {
      EXPECT_EQ(dialog.GetCount(TRemapDlg::kFirstList + n), 26);
    }
    // List 101 + n is drive 'A' + n: E: stays E:, F: goes to G:.
    EXPECT_EQ(dialog.GetComboBox(105)->GetString(dialog.GetSelIndex(105)), QStringLiteral("E:"));
    EXPECT_EQ(dialog.GetComboBox(106)->GetString(dialog.GetSelIndex(106)), QStringLiteral("G:"));
    EXPECT_EQ(dialog.GetItemText(ui::IDCANCEL), german ? "Abbrechen" : "Cancel");
    EXPECT_EQ(dialog.GetItemText(TRemapDlg::kHelp), german ? "&Hilfe" : "&Help");
    EXPECT_EQ(dialog.GetItemText(ui::IDOK), QStringLiteral("OK"));
    // The caption stays English.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ZEL Forumkeeper - Drive-Remapping"));
    // Entries run from A: at 0, so index 7 is H:.
    for (int id : lists) dialog.GetComboBox(id)->SetSelIndex(7);  // "H:"
    dialog.GetButton(button)->click();
  });
}

TEST_F(BbsAccessTest, MapCorrectedInTheDialogReachesTheDirectory) {
  // The ASSERTs inside Remap leave only Remap itself; this wrapper ends the test too when one of
  // them fails.
  ASSERT_NO_FATAL_FAILURE(Remap({106, 107}, ui::IDOK));
  EXPECT_TRUE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(app_->Program().BbsDir, "H:\\BBS");
  // Both F and G now hold H. The failed second test had already left G:\BBS behind, so it is the
  // entry for G that brings the third test to H:\BBS.
  EXPECT_EQ(ini_->DriveMap(), "ABCDEHHHIJKLMNOPQRSTUVWXYZ");
  const auto boxes = recorder_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRemapText);
  EXPECT_EQ(boxes[0].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(recorder_.Beeps().at(0).beep, ui::MB_ICONEXCLAMATION);
  EXPECT_EQ(hooks_.closed, 0);
  EXPECT_FALSE(app_->QuitRequested());
}

TEST_F(BbsAccessTest, ThirdTestTranslatesTheSecondOnesPath) {
  ASSERT_NO_FATAL_FAILURE(Remap({106}, ui::IDOK));
  recorder_.Answer(ui::IDOK, "configuration");
  EXPECT_FALSE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(app_->Program().BbsDir, "G:\\BBS");
  // The new map is saved even though it does not help: F now goes to H, but the path left over is
  // G:\BBS and G still stands for itself.
  EXPECT_EQ(ini_->DriveMap(), "ABCDEHGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(BbsAccessTest, CancelStillTriesOnceMoreThenEnds) {
  ASSERT_NO_FATAL_FAILURE(Remap({106, 107}, ui::IDCANCEL));
  recorder_.Answer(ui::IDOK, "configuration");
  EXPECT_FALSE(fmkeep::CheckBbsAccess(*app_));
  EXPECT_EQ(ini_->DriveMap(), "ABCDEGGHIJKLMNOPQRSTUVWXYZ");  // nothing written
  const auto boxes = recorder_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, kConfigText);
  EXPECT_EQ(boxes[1].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  // Each box has its beep just before it, and nothing else is recorded in between.
  EXPECT_EQ(recorder_.Sequence(),
            (std::vector<platform::ui::Recorder::Kind>{
                platform::ui::Recorder::Kind::kBeep, platform::ui::Recorder::Kind::kBox,
                platform::ui::Recorder::Kind::kBeep, platform::ui::Recorder::Kind::kBox}));
  EXPECT_EQ(hooks_.closed, 1);
  EXPECT_TRUE(app_->QuitRequested());
  EXPECT_EQ(app_->ExitStatus(), fmkeep::kExitFailure);
}

TEST_F(BbsAccessTest, MapThatCannotBeSavedSaysSo) {
  zeltest::SmallDisk disk(home_.path() / "small");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  // The INI file moves to the small disk before Remap writes the first map, so that this map is
  // saved there while space remains.
  app_->Program().IniPath = (disk.path() / "FMKEEP.INI").string();
  ini_ = std::make_unique<fmkeep::TIniSettings>(app_->Program().IniPath);
  ASSERT_NO_FATAL_FAILURE(Remap({106, 107}, ui::IDOK));
  // Filled only now, after the first map is stored and before the dialog tries to save the new
  // one. Filling it earlier would make the WriteDriveMap in Remap fail instead.
  ASSERT_TRUE(disk.Fill());
  const std::string not_saved = "The settings could not be saved in FMKEEP.INI:\r\n" +
                                app_->Program().IniPath + ": No space left on device";
  recorder_.Answer(ui::IDOK, not_saved);
  recorder_.Answer(ui::IDOK, "configuration");
  // The map chosen was not kept, so the second test still fails.
  EXPECT_FALSE(fmkeep::CheckBbsAccess(*app_));
  // The failed save must leave the former map readable, not an empty or half-written file.
  EXPECT_EQ(ini_->DriveMap(), "ABCDEGGHIJKLMNOPQRSTUVWXYZ");
  const auto boxes = recorder_.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, not_saved);
  EXPECT_EQ(boxes[1].flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_EQ(recorder_.Beeps().at(1).beep, ui::MB_ICONSTOP);
}

TEST_F(BbsAccessTest, GermanWarningsAndButtons) {
  ASSERT_NO_FATAL_FAILURE(Remap({106, 107}, ui::IDOK, /*german=*/true));
  EXPECT_TRUE(fmkeep::CheckBbsAccess(*app_));
  ASSERT_EQ(recorder_.Boxes().size(), 1u);
  // The text is expected as single bytes, with \xFC for the u-umlaut. The literal is split behind
  // it because the following "f" is a hexadecimal digit and would be taken into the escape.
  EXPECT_EQ(recorder_.Boxes()[0].text,
            "Auf die BBS-Verzeichnisse kann nicht zugegriffen werden.\r\nBitte pr\xFC"
            "fen Sie das Drive-Remapping!");
}

TEST_F(BbsAccessTest, UnmappedDriveCannotBeWritten) {
  EXPECT_TRUE(fmkeep::CanWriteDir("C:"));
  // Two different refusals: Q: is not in the drive table at all, while F: is there but lacks the
  // folder.
  EXPECT_FALSE(fmkeep::CanWriteDir("Q:\\BBS"));
  EXPECT_FALSE(fmkeep::CanWriteDir("F:\\MISSING"));
  MakeBbs('F');
  const auto test_file = home_.path() / "F" / "bbs" / "TESTFILE.$$$";
  // The probe uses a fixed file name, so a file already bearing it is no obstacle, but it is gone
  // afterwards.
  ASSERT_TRUE(zeltest::WriteFile(test_file, "old"));
  EXPECT_TRUE(fmkeep::CanWriteDir("F:\\BBS"));
  EXPECT_FALSE(std::filesystem::exists(test_file));
}

TEST_F(BbsAccessTest, RemapDialogHelpOpensTheFileByItsBareName) {
  std::filesystem::copy_file(
      std::filesystem::path(ZEL_SOURCE_DIR) / "fmkeep/resources/help/FMKEEP.HLP",
      std::filesystem::path(app_->Program().ProgramDir) / "FMKEEP.HLP");
  // Building the dialog does not show it; Execute does, so the hook can still be set in between.
  TRemapDlg dialog(&hooks_.owner, app_->Program());
  WhenRemapShows([&](TRemapDlg& shown) {
    shown.GetButton(TRemapDlg::kHelp)->click();
    // Help leaves the dialog open, so it needs this second click to let Execute return, and
    // IDCANCEL is what it returns.
    shown.GetButton(ui::IDCANCEL)->click();
  });
  EXPECT_EQ(dialog.Execute(), ui::IDCANCEL);
  const auto help = recorder_.HelpCalls();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].help_file, "FMKEEP.HLP");
  EXPECT_EQ(help[0].help_command, ui::HELP_CONTEXT);
  EXPECT_EQ(help[0].help_data, 1u);
  ASSERT_TRUE(ui::HelpViewer::Instance());
  // The call names only the bare file, yet the viewer must have found the copy placed in
  // ProgramDir above.
  EXPECT_EQ(ui::HelpViewer::Instance()->Path().parent_path(),
            std::filesystem::path(app_->Program().ProgramDir));
  EXPECT_TRUE(recorder_.Boxes().empty());
}

}  // namespace
}  // namespace fmkeeptest
