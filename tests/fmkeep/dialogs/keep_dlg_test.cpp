// The dialog of the limit of messages a conference keeps: texts in both languages, the limit
// FMKEEP.INI holds shown, OK writing what was typed (0 removing the key), a text that is no
// number refused with the dialog kept open, Cancel changing nothing, and a file that cannot be
// written said so.
#include "fmkeep/dialogs/keep_dlg.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <filesystem>

#include "fmkeep/model/ini_settings.h"
#include "platform/profile/profile.h"
#include "platform/ui/edit.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TKeepDlg;

// Each test runs the dialog for conference 7 through Run, which hands the test's action to OnModal
// and then blocks in Execute until the dialog ends. The action works the real controls from inside
// that modal loop. Afterwards the test reads FMKEEP.INI back through Ini, so a check rests on what
// reached the file and not on the dialog's own state. Limits that the dialog is to show or leave
// alone are written before Run, because the dialog is built there.
class KeepDlgTest : public ProgramFixture {
 protected:
  // OnModal comes before Execute because Execute does not return until the dialog is closed. The
  // action therefore has to end the dialog on each path, or the test hangs.
  int Run(bool german, std::function<void(TKeepDlg&)> action) {
    // The name is given in code page 1252, where FC is ü and DF is ß. The literal is split after
    // \xDF because the following "e" is a hex digit and would be taken into the escape.
    TKeepDlg dlg(nullptr, 7,
                 "Gr\xFC\xDF"
                 "e & mehr",
                 program_.IniPath, german);
    OnModal<TKeepDlg>(std::move(action));
    return dlg.Execute();
  }
  // Types TEXT over the edit's text and presses Enter.
  static void Type(TKeepDlg& d, const char* text) {
    // The edit opens with the limit held, so it is emptied first. Otherwise typing 100 over a held
    // 40 would mix the two numbers.
    d.SetItemText(TKeepDlg::kLimit, QString());
    QTest::keyClicks(d.GetEdit(TKeepDlg::kLimit), QString::fromUtf8(text));
    QTest::keyClick(&d, Qt::Key_Return);
  }
  // A new settings object for each call, so what is read does not depend on an object used earlier
  // in the test.
  fmkeep::TIniSettings Ini() const { return fmkeep::TIniSettings(program_.IniPath); }
};

TEST_F(KeepDlgTest, TextsOfBothLanguagesAndTheLimitHeld) {
  // Written before Run so that the dialog finds 250 when it is built.
  ASSERT_TRUE(Ini().WriteKeepNewest(7, 250));
  struct Case {
    bool german;
    const char* caption;
    const char* label;
    const char* unit;
    const char* cancel;
  };
  for (const Case& c : {Case{false, "ZEL Forumkeeper - Keep Newest Messages", "Keep at &most",
                             "messages (0: no limit).", "Cancel"},
                        Case{true, "ZEL Forumkeeper - Neueste Nachrichten behalten", "&Höchstens",
                             "Nachrichten (0: keine Grenze).", "Abbrechen"}}) {
    Run(c.german, [&](TKeepDlg& d) {
      EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
      EXPECT_EQ(d.GetItemText(103), QString::fromUtf8(c.label));
      EXPECT_EQ(d.GetItemText(105), QString::fromUtf8(c.unit));
      EXPECT_EQ(d.GetItemText(ui::IDCANCEL), QString::fromUtf8(c.cancel));
      // The 1252 bytes must arrive as ü and ß, and the ampersand of a conference name must stay in
      // the text, not be lost as a shortcut mark.
      EXPECT_EQ(d.GetItemText(TKeepDlg::kConference), QString::fromUtf8("Grüße & mehr"));
      EXPECT_EQ(d.GetItemText(TKeepDlg::kLimit), "250");
      EXPECT_EQ(d.focusWidget(), d.GetEdit(TKeepDlg::kLimit));
      // Ten characters are just enough for 4294967295, the largest limit accepted.
      EXPECT_EQ(qobject_cast<ui::TEdit*>(d.GetEdit(TKeepDlg::kLimit))->TextLimit(), 10);
      ExpectCentred(d);
      d.EndDialog(ui::IDCANCEL);
    });
  }
}

// One typed text and its outcome. For a refused text, held repeats the starting 40, since nothing
// may be written.
struct Typed {
  const char* name;
  const char* typed;
  bool accepted;
  std::uint32_t held;  // the limit in FMKEEP.INI afterwards (it was 40)
};

// GoogleTest finds this overload by the argument's type and prints the typed text in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Typed& t, std::ostream* os) {
  *os << '"' << t.typed << '"';
}

class KeepTypedTest : public KeepDlgTest, public ::testing::WithParamInterface<Typed> {};

// Starts from a limit of 40, types the text and presses Enter. An accepted text closes the dialog
// with IDOK, while a refused one brings up one message box and leaves it open.
TEST_P(KeepTypedTest, OkWritesANumberAndRefusesAnythingElse) {
  const Typed& t = GetParam();
  ASSERT_TRUE(Ini().WriteKeepNewest(7, 40));
  // The recorder has to exist before Run, since the message box appears while Execute is running.
  ui::Recorder rec;
  if (!t.accepted) rec.Answer(ui::IDOK, "Please enter a number from 0 to 4294967295");
  bool open_after = false;
  const int result = Run(false, [&](TKeepDlg& d) {
    Type(d, t.typed);
    // Visibility is noted right after Enter. A dialog still open must then be ended here or
    // Execute would not return, and one already closed is left alone so that its IDOK is what gets
    // checked.
    open_after = d.isVisible();
    if (open_after) d.EndDialog(ui::IDCANCEL);
  });
  EXPECT_EQ(result, t.accepted ? ui::IDOK : ui::IDCANCEL);
  EXPECT_EQ(open_after, !t.accepted) << "a refused text keeps the dialog open";
  EXPECT_EQ(Ini().KeepNewest(7), t.held);
  EXPECT_EQ(rec.Boxes().size(), t.accepted ? 0u : 1u);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
  // A limit of 0 reads the same whether the key holds 0 or is absent, so the raw key is read with
  // "none" as its default to tell the two apart.
  if (t.held == 0) {
    char buf[16];
    platform::GetPrivateProfileString("KeepNewest", "7", "none", buf, sizeof buf, program_.IniPath);
    EXPECT_STREQ(buf, "none") << "no limit is no key";
  }
}

// 4294967296 also has ten digits, so it gets past the text limit and must be refused by its value,
// being one more than 32 bits hold. An empty text counts as 0 and blanks around a number are
// ignored, but a sign is refused even when the number would fit, as with "+5".
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepTypedTest,
    ::testing::Values(Typed{"Number", "100", true, 100}, Typed{"Zero", "0", true, 0},
                      Typed{"Empty", "", true, 0}, Typed{"Blanks", " 12 ", true, 12},
                      Typed{"Largest", "4294967295", true, 4294967295u},
                      Typed{"PastThirtyTwoBits", "4294967296", false, 40},
                      Typed{"Negative", "-5", false, 40}, Typed{"Sign", "+5", false, 40},
                      Typed{"Word", "many", false, 40}, Typed{"Trailing", "12x", false, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// The edit is changed to 3 before Escape, so a dialog that saved on the way out would leave 3 and
// not 40.
TEST_F(KeepDlgTest, CancelChangesNothing) {
  ASSERT_TRUE(Ini().WriteKeepNewest(7, 40));
  Run(false, [](TKeepDlg& d) {
    d.SetItemText(TKeepDlg::kLimit, "3");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(Ini().KeepNewest(7), 40u);
}

TEST_F(KeepDlgTest, AFileThatCannotBeWrittenIsSaidAndTheDialogStays) {
  // FMKEEP.INI's place is taken by a directory: nothing can be written there.
  std::filesystem::remove(program_.IniPath);
  std::filesystem::create_directory(program_.IniPath);
  ui::Recorder rec;
  rec.Answer(ui::IDOK, "The message limit could not be saved in FMKEEP.INI:");
  bool open_after = false;
  Run(false, [&](TKeepDlg& d) {
    Type(d, "5");
    open_after = d.isVisible();
    // The dialog stays open after the failed save, so the action has to end it.
    d.EndDialog(ui::IDCANCEL);
  });
  EXPECT_TRUE(open_after);
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(rec.Beeps().front().beep, ui::MB_ICONEXCLAMATION);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
}

}  // namespace
}  // namespace dlgtest
