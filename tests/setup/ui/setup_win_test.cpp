// The installer's whole chain on the offscreen platform, with a user scripted through its
// dialogs: the notice, the options with the picker, the run, the closing box; the cancel
// question; the stops; Program Manager there and not there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QtTest/QTest>

#include "platform/msgbox/message_box_flags.h"
#include "platform/ui/controls.h"
#include "platform/ui/shell_execute.h"
#include "platform/ver/ver.h"
#include "setup/ui/directory_picker.h"
#include "setup/ui/setup_dialogs.h"
#include "tests/setup/core/scripted_progman.h"
#include "tests/setup/ui/setup_ui_fixture.h"

namespace setuptest {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using TState = setup::TSetupWin::TState;

// Tests that call MakeMedium must do so before the window starts, because Start reads the script
// and checks the files on the medium.
class ChainTest : public SetupWinTest {
 public:
  // A medium with fmkeep-like files: a program (marked for the group), a help file and a
  // plain text; a notice and an end text.
  void MakeMedium(const std::string& extra_setup = "", const std::string& end = "Done.") {
    prog_ = PutOnMedium("ZELPROG", zeltest::ReadFile("/bin/true"), true);
    help_ = PutOnMedium("ZEL.HLP", std::string(3000, 'h'), true);
    // A line of [Files] gives the English and the German description and then three numbers: the
    // subdirectory, whether the file is shared, and whether it gets an item in the group. Only the
    // program has a 1 at the end, so a full run sends a single AddItem.
    WriteScript("[Setup]\r\nTitle=ZEL Test Setup\r\n" + extra_setup +
                "[Defaults]\r\nDestDir(w/o drive)=ZEL\r\nDestGroup=ZEL Forumkeeper\r\n"
                "[Text]\r\nEngCopyright=Please read.\r\nGerCopyright=Bitte lesen.\r\nEngEnd=" +
                end +
                "\r\n"
                "[Files]\r\n" +
                prog_ + "=Program,Programm,0,0,1\r\n" + help_ + "=Help,Hilfe,0,0,0\r\n");
  }
  // The names under which the two files lie on the medium, as PutOnMedium returned them. Tests use
  // help_ to remove or replace that file after the script is written.
  std::string prog_, help_;
};

TEST_F(ChainTest, AScriptedUserPicksANewDirectoryAndInstalls) {
  MakeMedium();
  fs::create_directories(DriveC() / "APPS");
  ScriptedProgman progman;
  progman.groups_reply = "Main\r\nZEL Forumkeeper\r\n";
  // Program Manager must be up before the window starts, since Start is where the link to it is
  // tried; otherwise the link's box would appear.
  ASSERT_TRUE(progman.Start());

  auto win = MakeWin();
  win->Start();
  ASSERT_EQ(win->GetState(), TState::kNotice);
  EXPECT_EQ(win->windowTitle(), "ZEL Test Setup");
  ASSERT_TRUE(win->StartDialog());
  EXPECT_EQ(win->StartDialog()->GetItemText(200), "Please read.");
  // The options take their list of groups from this reply. Going on earlier could show the default
  // group alone, and the count of two below would fail.
  ASSERT_TRUE(Until([&] { return win->Link()->GroupsArrived(); }));
  Click(*win->StartDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->GetState() == TState::kOptions; }));
  setup::TOptionsDlg* options = win->OptionsDialog();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->GetItemText(201), "C:\\ZEL");
  EXPECT_TRUE(options->IsButtonChecked(300));
  EXPECT_EQ(options->GetComboBox(301)->GetText(), "ZEL Forumkeeper");
  EXPECT_EQ(options->GetCount(301), 2);

  // The picker opens at the root of the Windows drive, whatever the destination is.
  std::string first_dir;
  // The handler has to be armed before the click on button 202, because that click returns only
  // when the modal picker has closed. For the same reason the handler may refer to locals of this
  // test.
  WhenModal<setup::DirectoryPicker>([&](setup::DirectoryPicker& picker) {
    first_dir = picker.CurrentDirectory();
    const std::vector<std::string> rows = picker.DirectoryRows();
    const auto apps = std::find(rows.begin(), rows.end(), "APPS");
    ASSERT_NE(apps, rows.end());
    ASSERT_TRUE(picker.OpenDirectoryRow(static_cast<int>(apps - rows.begin())));
    // The handlers for the dialogs that button 100 brings are armed first, from within the open
    // picker. The name dialog comes next, and after it a picker on the directory just made.
    WhenModal<setup::TNewDirDlg>([](setup::TNewDirDlg& ask) {
      QLineEdit* name = ask.GetEdit(100);
      ASSERT_TRUE(name);
      QTest::keyClicks(name, "FMKEEPER9");  // one more than the eight it takes
      EXPECT_EQ(name->text(), "FMKEEPER");
      Click(ask, ui::IDOK);
    });
    // The condition holds this handler back until the picker stands in the new directory. Without
    // it the handler could fire on the picker that is still open at C:\APPS and confirm the wrong
    // path.
    WhenModal<setup::DirectoryPicker>(
        [](setup::DirectoryPicker& again) { Click(again, ui::IDOK); },
        [](setup::DirectoryPicker& p) { return p.CurrentDirectory() == "C:\\APPS\\FMKEEPER"; });
    Click(picker, 100);
  });
  Click(*options, 202);
  EXPECT_EQ(first_dir, "C:\\");
  // The directory is made by the picker itself, before the run has begun.
  EXPECT_TRUE(fs::is_directory(DriveC() / "APPS/FMKEEPER"));
  EXPECT_EQ(options->GetItemText(201), "C:\\APPS\\FMKEEPER");

  bool end_shown = false;
  // Armed before OK is clicked in the options, as the closing dialog appears by itself at the end
  // of the run.
  WhenModal<setup::TTheEndDlg>([&](setup::TTheEndDlg& end) {
    end_shown = true;
    EXPECT_EQ(end.GetItemText(200), "Done.");
    Click(end, ui::IDOK);
  });
  Click(*options, ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  EXPECT_TRUE(end_shown);
  EXPECT_EQ(win->ExitStatus(), 0);
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "APPS/FMKEEPER/ZELPROG"), zeltest::ReadFile("/bin/true"));
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "APPS/FMKEEPER/ZEL.HLP"), std::string(3000, 'h'));
  // The commands travel to the other side of the link and may arrive after the window has ended,
  // so the test waits for the third before comparing the whole list.
  ASSERT_TRUE(Until([&] { return progman.executes.size() >= 3; }));
  EXPECT_EQ(progman.executes,
            (std::vector<std::string>{"[CreateGroup(ZEL Forumkeeper)]\r\n",
                                      "[ShowGroup(ZEL Forumkeeper,1)]\r\n",
                                      "[AddItem(C:\\APPS\\FMKEEPER\\ZELPROG,Program)]\r\n"}));
  EXPECT_TRUE(rec_.Boxes().empty());
}

// A silent run passes the notice and the options without a user. The missing link costs one
// warning and the group, but not the files, and the exit status is still 0.
TEST_F(ChainTest, WithoutProgramManagerItSaysSoOnceAndInstallsTheRest) {
  MakeMedium();
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  auto win = MakeWin(true);
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  EXPECT_EQ(win->ExitStatus(), 0);
  EXPECT_TRUE(fs::exists(DriveC() / "ZEL/ZELPROG"));
  ASSERT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(rec_.Boxes()[0].caption, "ZEL Test Setup");
  EXPECT_EQ(rec_.Boxes()[0].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  // The whole sequence is a single beep followed by its box, so a second try at the link that
  // complained again would fail here.
  EXPECT_EQ(rec_.Sequence(),
            (std::vector<ui::Recorder::Kind>{ui::Recorder::Kind::kBeep, ui::Recorder::Kind::kBox}));
}

TEST_F(ChainTest, CancelAnsweredNoKeepsTheDialogAndYesEnds) {
  MakeMedium();
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  // Answers are matched by a piece of the box's text, and these three are used up in order: No for
  // the notice, No and then Yes for the options.
  rec_.Answer(ui::IDNO, "cancel Setup");
  rec_.Answer(ui::IDNO, "cancel Setup");
  rec_.Answer(ui::IDYES, "cancel Setup");
  auto win = MakeWin();
  win->Start();
  ASSERT_EQ(win->GetState(), TState::kNotice);
  setup::TStartDlg* start = win->StartDialog();
  Click(*start, ui::IDCANCEL);
  // The link's box was the first, so the cancel question is the second.
  ASSERT_TRUE(Until([&] { return rec_.Boxes().size() == 2; }));
  // Gives anything still queued a chance to close the dialog before the test looks whether it
  // stayed.
  QCoreApplication::processEvents();
  EXPECT_EQ(win->GetState(), TState::kNotice);
  // The same pointer as before: the dialog was kept open, not closed and built anew.
  EXPECT_EQ(win->StartDialog(), start);
  EXPECT_TRUE(start->isVisible());
  EXPECT_EQ(start->GetItemText(200), "Please read.");
  EXPECT_EQ(rec_.Boxes()[1].text, "Do you really wish\rto cancel Setup?");
  EXPECT_EQ(rec_.Boxes()[1].flags, ui::MB_YESNO | ui::MB_ICONQUESTION);

  Click(*start, ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->GetState() == TState::kOptions; }));
  setup::TOptionsDlg* options = win->OptionsDialog();
  Click(*options, ui::IDCANCEL);
  ASSERT_TRUE(Until([&] { return rec_.Boxes().size() == 3; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(win->GetState(), TState::kOptions);
  // After a No the destination and the group must still stand as they were.
  EXPECT_EQ(options->GetItemText(201), "C:\\ZEL");
  EXPECT_EQ(options->GetComboBox(301)->GetText(), "ZEL Forumkeeper");
  Click(*options, ui::IDCANCEL);
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  EXPECT_EQ(win->ExitStatus(), 1);
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));  // nothing made before the run
}

// The window is not silent, yet it has ended when Start returns: the check of the medium comes
// before the notice, so there is nothing to wait for. The link's box still comes first, which
// makes the missing file the second box.
TEST_F(ChainTest, AMissingFileEndsBeforeAnything) {
  MakeMedium();
  fs::remove(Medium() / help_);
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  rec_.Answer(ui::IDOK, "Missing File");
  auto win = MakeWin();
  win->Start();
  EXPECT_TRUE(win->HasEnded());
  EXPECT_EQ(win->ExitStatus(), 1);
  ASSERT_EQ(rec_.Boxes().size(), 2u);
  EXPECT_EQ(rec_.Boxes()[1].text, "Missing File,\r\ncan't proceed!");
  EXPECT_EQ(rec_.Boxes()[1].flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_EQ(rec_.Beeps().back().beep, ui::MB_ICONSTOP);
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));
}

TEST_F(ChainTest, AFileThatFailsIsNamedBeforeTheEndAndTheRunIsNotASuccess) {
  MakeMedium();
  fs::create_directories(DriveC() / "ZEL/ZEL.HLP");  // a directory where the file must go
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  rec_.Answer(ui::IDOK, "ZEL.HLP");
  // Takes the number of boxes at the moment the closing dialog opens. Two, the link's and the list
  // of failed files, proves that the failure was told before the end text and not after it.
  std::size_t boxes_before_end = 0;
  WhenModal<setup::TTheEndDlg>([&](setup::TTheEndDlg& end) {
    boxes_before_end = rec_.Boxes().size();
    Click(end, ui::IDOK);
  });
  auto win = MakeWin();
  win->Start();
  Click(*win->StartDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->GetState() == TState::kOptions; }));
  Click(*win->OptionsDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  EXPECT_EQ(win->ExitStatus(), 1);
  EXPECT_EQ(boxes_before_end, 2u);
  ASSERT_EQ(rec_.Boxes().size(), 2u);
  EXPECT_EQ(rec_.Boxes()[1].text,
            "These files could not be installed:\r\nZEL.HLP\r\nThe installation is not complete.");
  EXPECT_EQ(rec_.Boxes()[1].flags, ui::MB_OK | ui::MB_ICONSTOP);
  // One failed file does not stop the run; the program is installed all the same, and only the
  // exit status and the list of failures tell the difference.
  EXPECT_TRUE(fs::exists(DriveC() / "ZEL/ZELPROG"));
  EXPECT_EQ(win->Outcome().Failed, (std::vector<std::string>{"ZEL.HLP"}));
}

// The target BUSY is a running program, so the installer must not overwrite it. The run stops
// there with a box that names the file, and Program Manager, though present, gets no command at
// all.
TEST_F(ChainTest, AFileInUseStopsWithoutGroupCommands) {
  const std::string sleeper = zeltest::ReadFile("/bin/sleep");
  const std::string one = PutOnMedium("ONE.TXT", "one", true);
  const std::string busy = PutOnMedium("BUSY", sleeper, true);
  WriteScript(
      "[Defaults]\r\nDestDir(w/o drive)=ZEL\r\nDestGroup=ZEL\r\n[Text]\r\nEngEnd=End\r\n"
      "[Files]\r\n" +
      one + "=One,Eins,0,0,1\r\n" + busy + "=Busy,Belegt,0,0,1\r\n");
  const fs::path running = DriveC() / "ZEL/BUSY";
  ASSERT_TRUE(zeltest::WriteFile(running, sleeper));
  ::chmod(running.c_str(), 0755);
  // The child runs the copy from the destination itself, which is what makes the file count as in
  // use. Its sixty seconds outlast the test, which kills and reaps it as soon as the installer has
  // ended.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(running.c_str(), "BUSY", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The child reaches its exec at some time after the fork, and before that the file is not yet in
  // use.
  ASSERT_TRUE(Until([&] { return platform::ver::IsFileInUse(running); }));
  ScriptedProgman progman;
  ASSERT_TRUE(progman.Start());
  rec_.Answer(ui::IDOK, "is in use");
  auto win = MakeWin(true);
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(win->ExitStatus(), 1);
  // ONE.TXT is listed before the busy file, so it was already copied when the run stopped, and it
  // is left in place.
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "ZEL/ONE.TXT"), "one");
  QCoreApplication::processEvents();
  EXPECT_TRUE(progman.executes.empty());
  ASSERT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(rec_.Boxes()[0].text,
            "The File BUSY is in use!\rPlease close all Applications and try again.");
}

TEST_F(ChainTest, TheInitializeFileIsOpenedAtTheEnd) {
  const std::string readme = PutOnMedium("README.TXT", "read me", true);
  WriteScript(
      "[Setup]\r\nInitialize=README.TXT\r\n[Defaults]\r\nDestDir(w/o drive)=ZEL\r\n"
      "[Files]\r\n" +
      readme + "=Read me,Lies mich,0,0,0\r\n");
  std::vector<QUrl> opened;
  // The hook takes the place of the desktop's opener: it records the address and reports success,
  // so no program is started by the test.
  ui::SetShellOpenHook([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  auto win = MakeWin(true);
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  // The hook refers to the local vector and must not outlive it.
  ui::SetShellOpenHook(nullptr);
  EXPECT_EQ(win->ExitStatus(), 0);
  ASSERT_EQ(opened.size(), 1u);
  // The script names only README.TXT; the file opened is the installed copy in the destination,
  // not the one on the medium.
  EXPECT_EQ(opened[0].toLocalFile().toStdString(), (DriveC() / "ZEL/README.TXT").string());
}

// A script without a single file to install: empty, random bytes, or sections without [Files]
// entries. A box says so in the chosen language; nothing is made on the drive.
TEST_F(ChainTest, AScriptThatListsNoFilesEndsWithABoxAndMakesNothing) {
  struct Case {
    const char* name;
    std::string script;
    bool german;
    const char* text;
  };
  const Case cases[] = {
      {"empty", "", false, "SETUP.INF lists no files to install,\r\ncan't proceed!"},
      {"random bytes", std::string("\x8f\x01\xff[\x00=\x9d\r\n\x7f", 10), false,
       "SETUP.INF lists no files to install,\r\ncan't proceed!"},
      {"no [Files] entries",
       "[Setup]\r\nTitle=T\r\n[Defaults]\r\nDestDir(w/o drive)=APP\r\n[Files]\r\n", true,
       "SETUP.INF nennt keine zu installierenden Dateien,\r\nbeende!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by all the cases. Without clearing it the count of two boxes would
    // hold for the first case only.
    rec_.Clear();
    WriteScript(c.script);
    SetLanguage(c.german ? "deu" : "eng");
    // DDE stands in the English and in the German text of the link's box, so one answer serves
    // both languages.
    rec_.Answer(ui::IDOK, "DDE");
    rec_.Answer(ui::IDOK, c.text);
    auto win = MakeWin(true);
    win->Start();
    ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
    EXPECT_EQ(win->ExitStatus(), 1);
    ASSERT_EQ(rec_.Boxes().size(), 2u);
    EXPECT_EQ(rec_.Boxes()[1].text, c.text);
    EXPECT_EQ(rec_.Boxes()[1].flags, ui::MB_OK | ui::MB_ICONSTOP);
    EXPECT_FALSE(fs::exists(DriveC() / "SETUP"));
    // APP is the destination the third script names; it must not be made even though the script
    // gives it.
    EXPECT_FALSE(fs::exists(DriveC() / "APP"));
  }
}

// A FIFO (or any file that is no regular file) among the medium's files would leave the
// installer waiting for ever on its first read: it is refused as a directory is.
TEST_F(ChainTest, AMediumFileThatIsAFifoIsRefusedAsMissing) {
  MakeMedium();
  fs::remove(Medium() / help_);
  // The FIFO takes the help file's own name, so a check that only asks whether the name exists
  // would let it pass. The outcome must be the same as for a file that is not there.
  ASSERT_EQ(::mkfifo((Medium() / help_).c_str(), 0600), 0);
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  rec_.Answer(ui::IDOK, "Missing File");
  auto win = MakeWin(true);
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  EXPECT_EQ(win->ExitStatus(), 1);
  ASSERT_EQ(rec_.Boxes().size(), 2u);
  EXPECT_EQ(rec_.Boxes()[1].text, "Missing File,\r\ncan't proceed!");
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL"));
}

// A destination with a blank and several missing levels, a subdirectory of two levels, and a
// shared file: every level is made, the program path reaches progman quoted, and the shared
// file's item names the directory the file went into.
TEST_F(ChainTest, LevelsBlanksAndSharedFilesGetTheirItemsRight) {
  const std::string prog = PutOnMedium("ZELPROG", zeltest::ReadFile("/bin/true"), true);
  const std::string doc = PutOnMedium("README.TXT", "doc", true);
  const std::string lib = PutOnMedium("ZELLIB.DLL", "lib", true);
  // README.TXT has 1 in the first place and goes to the subdirectory listed in [SubDirs];
  // ZELLIB.DLL has 1 in the second and goes to the system directory. The levels are made in
  // capitals, so My Apps\Zel becomes MY APPS\ZEL on the drive and in the commands.
  WriteScript(
      "[Defaults]\r\nDestDir(w/o drive)=My Apps\\Zel\r\nDestGroup=ZEL\r\n"
      "[SubDirs]\r\na=doc\\en\r\n"
      "[Files]\r\n" +
      prog + "=Program,Programm,0,0,1\r\n" + doc + "=Read me,Lies mich,1,0,1\r\n" + lib +
      "=Library,Bibliothek,0,1,1\r\n");
  ScriptedProgman progman;
  ASSERT_TRUE(progman.Start());
  auto win = MakeWin(true);
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  // Should the run fail, the text of the first box is printed with the failure, which usually
  // names the cause.
  EXPECT_EQ(win->ExitStatus(), 0) << (rec_.Boxes().empty() ? "" : rec_.Boxes()[0].text);
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "MY APPS/ZEL/ZELPROG"), zeltest::ReadFile("/bin/true"));
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "MY APPS/ZEL/DOC/EN/README.TXT"), "doc");
  EXPECT_EQ(zeltest::ReadFile(DriveC() / "WINDOWS/SYSTEM/ZELLIB.DLL"), "lib");
  // Five commands are due: the group made, the group shown, and an item for each of the three
  // files. Only paths with a blank are quoted, so that of the library stays bare.
  ASSERT_TRUE(Until([&] { return progman.executes.size() >= 5; }));
  EXPECT_EQ(
      progman.executes,
      (std::vector<std::string>{"[CreateGroup(ZEL)]\r\n", "[ShowGroup(ZEL,1)]\r\n",
                                "[AddItem(\"C:\\MY APPS\\ZEL\\ZELPROG\",Program)]\r\n",
                                "[AddItem(\"C:\\MY APPS\\ZEL\\DOC\\EN\\README.TXT\",Read me)]\r\n",
                                "[AddItem(C:\\WINDOWS\\SYSTEM\\ZELLIB.DLL,Library)]\r\n"}));
  EXPECT_TRUE(rec_.Boxes().empty());
}

// The link's box appears while the backdrop is set up: the backdrop already covers the
// screen then, so the box stands centred on it as every later box does.
TEST_F(ChainTest, TheLinkBoxAppearsOverABackdropThatCoversTheScreen) {
  MakeMedium();
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  auto win = MakeWin(true);
  // Stays empty if the box never comes, so that case fails on its own and is not mistaken for a
  // wrong size.
  std::optional<QRect> at_box;
  rec_.OnBox = [&](const ui::Recorder::Event& e) {
    if (e.text.find("DDE") != std::string::npos) at_box = win->geometry();
  };
  win->Start();
  ASSERT_TRUE(Until([&] { return win->HasEnded(); }));
  // The recorder belongs to the fixture and outlives the window and the rectangle the handler
  // refers to.
  rec_.OnBox = nullptr;
  ASSERT_TRUE(at_box);
  ASSERT_TRUE(QGuiApplication::primaryScreen());
  EXPECT_EQ(*at_box, QGuiApplication::primaryScreen()->geometry());
}

TEST_F(ChainTest, GermanTextsFollowWinIni) {
  MakeMedium();
  // Set before the window is made, so that every text from the link's box onward comes out in
  // German.
  SetLanguage("deu");
  rec_.Answer(ui::IDOK, "DDE-Verbindung kann nicht gestartet werden!");
  auto win = MakeWin();
  win->Start();
  ASSERT_EQ(win->GetState(), TState::kNotice);
  EXPECT_TRUE(win->German());
  EXPECT_EQ(win->StartDialog()->GetItemText(100), "ACHTUNG !!!");
  EXPECT_EQ(win->StartDialog()->GetItemText(2), "&Abbrechen");
  Click(*win->StartDialog(), ui::IDOK);
  ASSERT_TRUE(Until([&] { return win->GetState() == TState::kOptions; }));
  EXPECT_EQ(win->OptionsDialog()->GetItemText(202), QString::fromUtf8("&Wählen..."));
  EXPECT_EQ(win->OptionsDialog()->GetItemText(300),
            QString::fromUtf8("Programm &einfügen in Gruppe:"));
  // The description is the second of the two in the script line. The test stops at the options, so
  // nothing is installed.
  EXPECT_EQ(win->Script().Files.at(0).Description, "Programm");
}

}  // namespace
}  // namespace setuptest
