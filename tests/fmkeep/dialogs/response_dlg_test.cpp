// The response-marker dialog: texts in both languages, what OK leaves in the caller's buffer
// (blanks at the end cut, at the start kept, at most 40 characters), Cancel, Help.
#include "fmkeep/dialogs/response_dlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QtTest/QTest>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TResponseDlg;

// Run lends the caller's buffer to a modal marker dialog, lets the test's action type and leave,
// and returns the dialog's result. The buffer is the dialog's only output: OK fills it, Cancel
// leaves it alone, and a null pointer is accepted when no text is wanted. Typing is Unicode while
// the buffer holds code page 1252, so expected results are written as bytes of that code page.
class ResponseDlgTest : public ProgramFixture {
 protected:
  // The buffer stays the caller's and must live until Execute returns. The action is registered
  // first because Execute blocks until the dialog ends.
  int Run(char* buffer, bool german, std::function<void(TResponseDlg&)> action) {
    TResponseDlg dlg(nullptr, buffer, german, program_.HelpPath);
    OnModal<TResponseDlg>(std::move(action));
    return dlg.Execute();
  }
};

TEST_F(ResponseDlgTest, TextsOfBothLanguagesAndAnEmptyEditOfFortyCharacters) {
  struct Case {
    bool german;
    const char* caption;
    const char* group;
    const char* cancel;
    const char* help;
  };
  for (const Case& c : {Case{false, "ZEL Forumkeeper - Add Response-Marker", "New Response-Marker",
                             "Cancel", "&Help"},
                        Case{true, "ZEL Forumkeeper - Antwort-Markierung hinzufügen",
                             "Neue Antwort-Markierung", "Abbrechen", "&Hilfe"}}) {
    // Filled beforehand to show that the dialog does not offer the buffer's old content: the edit
    // must still start empty.
    char buffer[TResponseDlg::kBufferSize] = "old";
    Run(buffer, c.german, [&](TResponseDlg& d) {
      EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
      EXPECT_EQ(d.GetItemText(100), QString::fromUtf8(c.group));
      EXPECT_EQ(d.GetItemText(ui::IDOK), "OK");
      EXPECT_EQ(d.GetItemText(ui::IDCANCEL), c.cancel);
      EXPECT_EQ(d.GetItemText(TResponseDlg::kHelp), c.help);
      EXPECT_EQ(d.GetItemText(TResponseDlg::kEdit), "");
      EXPECT_EQ(qobject_cast<ui::TEdit*>(d.GetEdit(TResponseDlg::kEdit))->TextLimit(), 40);
      ExpectCentred(d);
      d.EndDialog(ui::IDCANCEL);
    });
  }
}

// What is typed and what is kept differ in encoding as well as in blanks: Ü is two bytes in UTF-8
// but the single byte DC in the buffer.
struct Entry {
  const char* name;
  const char* typed;  // UTF-8, as the user types it
  const char* kept;   // the buffer after OK, code page 1252
};
void PrintTo(const Entry& e, std::ostream* os) {
  *os << '"' << e.typed << '"';
}

class ResponseEntryTest : public ResponseDlgTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(ResponseEntryTest, OkCutsTheBlanksAtTheEndOnly) {
  const Entry& e = GetParam();
  char buffer[TResponseDlg::kBufferSize];
  // Filling the buffer with x leaves no zero byte in it, so the end of the string must come from
  // the dialog.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(Run(buffer, false,
                [&](TResponseDlg& d) {
                  QTest::keyClicks(d.GetEdit(TResponseDlg::kEdit), QString::fromUtf8(e.typed));
                  QTest::keyClick(&d, Qt::Key_Return);
                }),
            ui::IDOK);
  // An ASSERT, because building the string below would read past the buffer if no zero byte were
  // there.
  ASSERT_NE(std::memchr(buffer, 0, sizeof buffer), nullptr) << "the buffer ends in a NUL";
  EXPECT_EQ(std::string(buffer), e.kept);
}

// The limit works while typing and the blanks are cut on OK. In FortyEndingInBlanks 36 digits and
// 4 blanks fill the edit, the X no longer fits, and cutting leaves the 36 digits. The Umlaut
// literal is split after \xDC because the "b" and "e" that follow are hex digits and would join
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseEntryTest,
    ::testing::Values(Entry{"BlanksAround", "  AW:  ", "  AW:"}, Entry{"Empty", "", ""},
                      Entry{"OnlyBlanks", "    ", ""},
                      Entry{"BlanksInside", "Re: a  b ", "Re: a  b"},
                      Entry{"Umlaut", "Antwort-Überschrift",
                            "Antwort-\xDC"
                            "berschrift"},
                      // A 41st character cannot be typed.
                      Entry{"FortyThree", "0123456789012345678901234567890123456789ABC",
                            "0123456789012345678901234567890123456789"},
                      // Forty characters with blanks at the end: the blanks go.
                      Entry{"FortyEndingInBlanks", "012345678901234567890123456789012345    X",
                            "012345678901234567890123456789012345"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both rounds share one buffer, so Cancel and Escape must each leave "kept" in place although
// something was typed.
TEST_F(ResponseDlgTest, CancelLeavesTheBufferAsItWasAndOkWithoutABufferIsFine) {
  char buffer[TResponseDlg::kBufferSize] = "kept";
  for (const bool escape : {false, true}) {
    EXPECT_EQ(Run(buffer, false,
                  [&](TResponseDlg& d) {
                    QTest::keyClicks(d.GetEdit(TResponseDlg::kEdit), "typed");
                    if (escape)
                      QTest::keyClick(&d, Qt::Key_Escape);
                    else
                      QTest::mouseClick(d.GetButton(ui::IDCANCEL), Qt::LeftButton);
                  }),
              ui::IDCANCEL);
    EXPECT_STREQ(buffer, "kept");
  }
  // Without a buffer there is nowhere to put the text, yet OK must still close the dialog with
  // IDOK.
  EXPECT_EQ(Run(nullptr, false,
                [](TResponseDlg& d) {
                  QTest::keyClicks(d.GetEdit(TResponseDlg::kEdit), "typed");
                  QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
                }),
            ui::IDOK);
}

// The buffer is null here because the text does not matter, only the recorded help call and the
// dialog's state.
TEST_F(ResponseDlgTest, HelpOpensTheHelpFileAtContextOneAndTheDialogStaysOpen) {
  ui::Recorder rec;
  bool open_after_help = false;
  Run(nullptr, true, [&](TResponseDlg& d) {
    QTest::mouseClick(d.GetButton(TResponseDlg::kHelp), Qt::LeftButton);
    // Noted before the action ends the dialog, since after that it would no longer tell whether
    // Help had closed it.
    open_after_help = d.isVisible();
    // The viewer is closed here so that it does not outlast the test. Should none have opened, the
    // checks after Run report it instead of a null pointer being used.
    if (ui::HelpViewer* viewer = ui::HelpViewer::Instance()) viewer->close();
    d.EndDialog(ui::IDCANCEL);
  });
  EXPECT_TRUE(open_after_help);
  ASSERT_EQ(rec.HelpCalls().size(), 1u);
  EXPECT_EQ(rec.HelpCalls()[0].help_file, program_.HelpPath);
  EXPECT_EQ(rec.HelpCalls()[0].help_command, ui::HELP_CONTEXT);
  EXPECT_EQ(rec.HelpCalls()[0].help_data, 1u);
  EXPECT_TRUE(rec.Boxes().empty());
}

}  // namespace
}  // namespace dlgtest
