// WinHelp and the viewer window, offscreen: opening at contents, at a context number, at the
// keyword search; links and Back; bare-name lookup; failures as message boxes.
#include "platform/ui/help_viewer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "platform/msgbox/message_box_flags.h"
#include "platform/ui/program_title.h"
#include "platform/ui/recorder.h"
#include "tests/support/temp_home.h"

using namespace platform::ui;
namespace fs = std::filesystem;
using Kind = Recorder::Kind;

namespace {

// Calls WinHelp as a program would, on help files written below a temporary home, and looks at the
// result through HelpViewer::Instance. Each test starts with FMKEEP.HLP in a program directory and
// an empty windows directory, both on the search path. The viewer and the language outlast a
// single test, so teardown closes the one and resets the other; otherwise the next test would
// inherit them. Where a message box is expected, a Recorder with an answer is set up before the
// call.
std::string HelpText(const char* title) {
  return std::string("@title ") + title +
         "\n@contents main\n"
         "@topic main\n@title Contents\n@keywords Overview\n"
         "Start here. See [[pack]].\n"
         "@topic pack\n@context 1\n@title Packing subjects\n"
         "@keywords Packing; Pack and delete; Markers\n"
         "Packing moves messages.\n"
         "@topic delete\n@context 2\n@title Deleting messages\n"
         "@keywords Pack and delete; Deleting; Old messages\n"
         "Old messages go.\n";
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramTitle("ZEL Forumkeeper");
    program_ = home_.path() / "prog";
    windows_ = home_.path() / "windows";
    fs::create_directories(program_);
    fs::create_directories(windows_);
    file_ = (program_ / "FMKEEP.HLP").string();
    ASSERT_TRUE(zeltest::WriteFile(file_, HelpText("ZEL Forumkeeper Help")));
    // The order of the list is the order of the search: the program's directory comes before the
    // windows one.
    SetHelpSearchPath({program_, windows_});
  }
  void TearDown() override {
    // This also runs after tests that left no viewer open, and quitting needs no file name.
    WinHelp(nullptr, "", HELP_QUIT);
    SetUiLanguage(UiLanguage::kEnglish);
  }
  // Null while no viewer is open. Tests ask again after each WinHelp call instead of trusting an
  // old pointer, since a call may create or close the window.
  HelpViewer* Viewer() { return HelpViewer::Instance(); }

  zeltest::TempHome home_;
  fs::path program_, windows_;
  std::string file_;
};

TEST_F(HelpViewerTest, OpensAtContentsInOneReusedWindow) {
  EXPECT_EQ(Viewer(), nullptr);
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  HelpViewer* first = Viewer();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), "ZEL Forumkeeper Help");
  EXPECT_EQ(first->CurrentTopicId(), "main");
  EXPECT_TRUE(first->Browser()->toPlainText().contains("Start here."));

  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTEXT, 2u));
  // The same pointer proves that the second call moved the open window to another topic instead of
  // making a new one.
  EXPECT_EQ(Viewer(), first);
  EXPECT_EQ(Viewer()->CurrentTopicId(), "delete");

  EXPECT_TRUE(WinHelp(nullptr, file_, HELP_QUIT));
  EXPECT_EQ(Viewer(), nullptr);
}

TEST_F(HelpViewerTest, ContextNumberLinksAndBack) {
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTEXT, 1u));
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");
  EXPECT_TRUE(Viewer()->Browser()->toPlainText().contains("Packing moves messages."));
  // The topic a viewer opens with has no predecessor, so there is nothing to go back to yet.
  EXPECT_FALSE(Viewer()->CanGoBack());

  // From here the history grows: ShowContents leaves pack behind, the link leaves main behind. Two
  // steps back therefore give main and then pack, and a third finds nothing and returns false.
  Viewer()->ShowContents();
  // Emitting the browser's own signal does the work of a mouse click; "topic:" is the prefix that
  // TopicHtml writes into links.
  emit Viewer()->Browser()->anchorClicked(QUrl("topic:pack"));  // the link in the contents
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");
  EXPECT_TRUE(Viewer()->Back());
  EXPECT_EQ(Viewer()->CurrentTopicId(), "main");
  EXPECT_TRUE(Viewer()->Back());
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");
  EXPECT_FALSE(Viewer()->Back());
}

TEST_F(HelpViewerTest, UnknownContextShowsContentsAndSaysSo) {
  Recorder rec;
  rec.Answer(IDOK, "context number 99");
  // The result is false although a viewer opens: the user still gets the contents page, and the
  // caller learns that the number was unknown.
  EXPECT_FALSE(WinHelp(nullptr, file_, HELP_CONTEXT, 99u));
  EXPECT_EQ(Viewer()->CurrentTopicId(), "main");
  // The help request is recorded first, then the beep, and the box last.
  EXPECT_EQ(rec.Sequence(), (std::vector<Kind>{Kind::kHelp, Kind::kBeep, Kind::kBox}));
  EXPECT_EQ(rec.Beeps()[0].beep, MB_ICONEXCLAMATION);
  EXPECT_EQ(rec.Boxes()[0].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_TRUE(rec.Problems().empty());
}

TEST_F(HelpViewerTest, PartialKeyOpensTheFilteredKeywordSearch) {
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_PARTIALKEY, "pa"));
  HelpSearchDialog* search = Viewer()->Search();
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  EXPECT_EQ(search->Key(), "pa");
  // The key ignores case and the list is sorted, so "Pack and delete" stands before "Packing" and
  // is the one selected.
  EXPECT_EQ(search->VisibleKeywords(), (QStringList{"Pack and delete", "Packing"}));
  EXPECT_EQ(search->SelectedKeyword(), "Pack and delete");
  // The selected keyword belongs to two topics; both are listed by title, in file order.
  EXPECT_EQ(search->ListedTopics(), (QStringList{"Packing subjects", "Deleting messages"}));

  search->SetKey("PACKI");  // the filter ignores case
  EXPECT_EQ(search->VisibleKeywords(), QStringList{"Packing"});
  ASSERT_TRUE(search->GoTo());
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");
  EXPECT_FALSE(search->isVisible());

  // No key: the whole index.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_PARTIALKEY, ""));
  // The three topics name seven keywords between them, and "Pack and delete" occurs twice, which
  // leaves six entries.
  EXPECT_EQ(Viewer()->Search()->VisibleKeywords().size(), 6);
  // This is still the dialog from the first call: GoTo hid it without destroying it, so the
  // pointer remains good.
  search->SetKey("zzz");
  EXPECT_TRUE(search->VisibleKeywords().isEmpty());
  // With no keyword left there is no topic to go to, and GoTo reports that instead of moving the
  // viewer.
  EXPECT_FALSE(search->GoTo());
}

TEST_F(HelpViewerTest, KeyShowsItsOnlyTopicOrTheSearch) {
  // The whole keyword is matched ignoring case. It has a single topic, so that topic is shown at
  // once and no search dialog is made.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_KEY, "old MESSAGES"));
  EXPECT_EQ(Viewer()->CurrentTopicId(), "delete");
  EXPECT_EQ(Viewer()->Search(), nullptr);
  // Two topics share this keyword: the search lets the user choose.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_KEY, "Pack and delete"));
  ASSERT_NE(Viewer()->Search(), nullptr);
  EXPECT_TRUE(Viewer()->Search()->isVisible());
  EXPECT_EQ(Viewer()->Search()->ListedTopics().size(), 2);
}

TEST_F(HelpViewerTest, BareNameIsSoughtInProgramThenWindowsDirectory) {
  // The copy differs in title, so the window title tells which file was opened, and in case, so
  // finding it later proves that case is ignored.
  ASSERT_TRUE(zeltest::WriteFile(windows_ / "fmkeep.hlp", HelpText("Windows copy")));
  EXPECT_EQ(FindHelpFile("FMKEEP.HLP"), program_ / "FMKEEP.HLP");
  ASSERT_TRUE(WinHelp(nullptr, "FMKEEP.HLP", HELP_CONTENTS));
  EXPECT_EQ(Viewer()->windowTitle(), "ZEL Forumkeeper Help");

  fs::remove(program_ / "FMKEEP.HLP");
  EXPECT_EQ(FindHelpFile("FMKEEP.HLP"), windows_ / "fmkeep.hlp");  // found ignoring case
  // The name is looked up again on each call: with the program's file gone, the open viewer
  // changes to the windows copy.
  ASSERT_TRUE(WinHelp(nullptr, "FMKEEP.HLP", HELP_CONTEXT, 1u));
  EXPECT_EQ(Viewer()->windowTitle(), "Windows copy");
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");

  // A full path is used as given, not searched.
  EXPECT_FALSE(FindHelpFile((home_.path() / "FMKEEP.HLP").string()));
}

TEST_F(HelpViewerTest, MissingOrInvalidFileIsAMessageBox) {
  struct Case {
    bool german;
    const char* name;
    const char* text;  // 1252 bytes
  };
  // A title without any topic is what makes this file invalid rather than missing.
  ASSERT_TRUE(zeltest::WriteFile(program_ / "EMPTY.HLP", "@title Nothing\n"));
  // The German literal is split after \xF6 because the f that follows is a hexadecimal digit and
  // would be read as part of the escape.
  const Case cases[] = {
      {false, "NOPE.HLP", "Cannot open the help file NOPE.HLP."},
      {true, "NOPE.HLP",
       "Die Hilfedatei NOPE.HLP kann nicht ge\xF6"
       "ffnet werden."},
      {false, "EMPTY.HLP", "EMPTY.HLP is not a valid help file."},
      {true, "EMPTY.HLP", "EMPTY.HLP ist keine g\xFCltige Hilfedatei."},
  };
  for (const Case& c : cases) {
    SetUiLanguage(c.german ? UiLanguage::kGerman : UiLanguage::kEnglish);
    // A new recorder for each case keeps the count of boxes at one.
    Recorder rec;
    rec.Answer(IDOK);
    EXPECT_FALSE(WinHelp(nullptr, c.name, HELP_CONTENTS)) << c.name;
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].text, c.text);
    EXPECT_EQ(rec.Boxes()[0].caption, "ZEL Forumkeeper");
    EXPECT_EQ(rec.Sequence(), (std::vector<Kind>{Kind::kHelp, Kind::kBeep, Kind::kBox}));
    // The file is read before a window is made, so a failure leaves no empty viewer behind.
    EXPECT_EQ(Viewer(), nullptr);
  }
}

TEST_F(HelpViewerTest, GermanViewerLabels) {
  SetUiLanguage(UiLanguage::kGerman);
  // An empty partial key opens the viewer and its search dialog together, so one call brings up
  // both sets of labels.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_PARTIALKEY, ""));
  QStringList labels;
  for (auto* b : Viewer()->findChildren<QAbstractButton*>()) labels << b->text();
  EXPECT_TRUE(labels.contains("&Inhalt"));
  EXPECT_TRUE(labels.contains(QString::fromUtf8("&Zurück")));
  EXPECT_EQ(Viewer()->Search()->windowTitle(), "Suchen");
}

TEST_F(HelpViewerTest, ViewerOpenedFromAModalDialogIsUsableAndOutlivesIt) {
  QDialog dialog;
  QWidget* parent_while_open = nullptr;
  // exec() blocks until the dialog closes, so the call to WinHelp has to be queued beforehand and
  // runs inside the dialog's event loop.
  QTimer::singleShot(0, &dialog, [&] {
    WinHelp(&dialog, file_, HELP_CONTEXT, 1u);
    parent_while_open = Viewer()->parentWidget();
    dialog.accept();
  });
  dialog.exec();
  EXPECT_EQ(parent_while_open, &dialog);  // a window of the modal dialog is not blocked by it
  ASSERT_NE(Viewer(), nullptr);
  // Qt destroys child widgets with their parent. The viewer has to be released from the dialog
  // when that closes, or it would go with it.
  EXPECT_EQ(Viewer()->parentWidget(), nullptr);
  EXPECT_TRUE(Viewer()->isVisible());
  EXPECT_EQ(Viewer()->CurrentTopicId(), "pack");
}

TEST_F(HelpViewerTest, ChangedFileIsReadAgain) {
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  ASSERT_TRUE(zeltest::WriteFile(file_, HelpText("Second edition")));
  // Both writes can fall within one tick of the file clock; moving the time two seconds on makes
  // the change certain to show.
  fs::last_write_time(file_, fs::last_write_time(file_) + std::chrono::seconds(2));
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  EXPECT_EQ(Viewer()->windowTitle(), "Second edition");
}

TEST_F(HelpViewerTest, UnsupportedCommandIsRefused) {
  EXPECT_FALSE(WinHelp(nullptr, file_, 0x0009u));
  // A refused command leaves no viewer behind, even though the file itself is good.
  EXPECT_EQ(Viewer(), nullptr);
}

}  // namespace

namespace {

// A file with an English and a German part, of the same ids and context numbers.
std::string BilingualHelp() {
  // The English part has contexts 1 and 2, the German one only 1. That gap is what the test for an
  // unknown German context uses.
  return HelpText("ZEL Forumkeeper Help") +
         "@language de\n@title ZEL Forumkeeper Hilfe\n@contents main\n"
         "@topic main\n@title Inhalt\n@keywords Übersicht\nHier beginnen. Siehe [[pack]].\n"
         "@topic pack\n@context 1\n@title Themen zusammenfassen\nZusammenfassen.\n";
}

TEST_F(HelpViewerTest, GermanTextsOpenTheGermanPartAndSwitchingBackTheEnglish) {
  ASSERT_TRUE(zeltest::WriteFile(file_, BilingualHelp()));
  SetUiLanguage(UiLanguage::kGerman);
  // The language is set before the call, as it decides which part of the file is read.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  EXPECT_EQ(Viewer()->windowTitle(), "ZEL Forumkeeper Hilfe");
  EXPECT_TRUE(Viewer()->Browser()->toPlainText().contains("Hier beginnen."))
      << Viewer()->Browser()->toPlainText().toStdString();
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTEXT, 1u));
  EXPECT_TRUE(Viewer()->Browser()->toPlainText().contains("Themen zusammenfassen"));
  // Context 2 has no German topic: the German contents, and the message in German.
  Recorder rec;
  // Context 2 exists in the English part, but the lookup stays within the German one and fails
  // there.
  rec.Answer(IDOK, "Kontextnummer 2");
  EXPECT_FALSE(WinHelp(nullptr, file_, HELP_CONTEXT, 2u));
  EXPECT_EQ(Viewer()->CurrentTopicId(), "main");
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();

  SetUiLanguage(UiLanguage::kEnglish);
  // The file has not changed since the last call, only the language. That alone must be enough to
  // read the other part.
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  EXPECT_EQ(Viewer()->windowTitle(), "ZEL Forumkeeper Help");
  EXPECT_TRUE(Viewer()->Browser()->toPlainText().contains("Start here."));
}

TEST_F(HelpViewerTest, AFileWithoutAGermanPartShowsItsOwnToGermanTexts) {
  SetUiLanguage(UiLanguage::kGerman);
  ASSERT_TRUE(WinHelp(nullptr, file_, HELP_CONTENTS));
  // With no German part to choose, the first part is shown, and no message box appears.
  EXPECT_EQ(Viewer()->windowTitle(), "ZEL Forumkeeper Help");
  EXPECT_EQ(Viewer()->CurrentTopicId(), "main");
}

}  // namespace
