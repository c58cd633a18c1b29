// Message boxes: the real QMessageBox driven offscreen, and the unattended fallback in a child
// process without a display.
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/program_title.h"
#include "platform/ui/wait_cursor.h"
#include "tests/support/temp_home.h"

namespace ui = platform::ui;
using namespace platform::ui;

namespace {

// Opens message boxes and checks both what they show and what they return. Drive starts a timer,
// makes the blocking call, and from the timer copies the open box into this record before a
// callback presses a key or clicks a button. The callback has to close the box, or the call would
// not return. The last tests run a separate program instead, because whether a display exists is
// settled per process, and compare its output and exit code.
struct Seen {
  bool shown = false;
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList labels;  // sorted
  QString default_label;
  QWidget* parent = nullptr;
  Qt::TextFormat format = Qt::AutoText;
  Qt::WindowModality modality = Qt::NonModal;
  Qt::CursorShape cursor = Qt::BlankCursor;  // override cursor while shown
};

// Runs MessageBox; when the box appears, records it and lets act() close it.
int Drive(const std::function<int()>& call, const std::function<void(QMessageBox*)>& act,
          Seen* seen) {
  // MessageBox returns only after the box is closed, so the box can be examined only from its own
  // event loop, which this timer reaches.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The timer may fire before the box is up; it then simply tries again 5 ms later.
    if (!box || !box->isVisible()) return;
    // Stopped before act() runs, so that events handled while the box closes cannot record it a
    // second time.
    poll.stop();
    seen->shown = true;
    seen->caption = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    for (QAbstractButton* b : box->buttons()) seen->labels << b->text();
    seen->labels.sort();
    seen->default_label = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen->parent = box->parentWidget();
    seen->format = box->textFormat();
    seen->modality = box->windowModality();
    // Without an override cursor the field keeps BlankCursor, which tells "none was set" from an
    // arrow.
    if (const QCursor* c = QApplication::overrideCursor()) seen->cursor = c->shape();
    act(box);
  });
  // The timer must run before the call, since nothing after it executes while the box is open.
  poll.start(5);
  return call();
}

void Press(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent delivers the key at once, so the caller can check straight afterwards whether the
  // box is still visible.
  QApplication::sendEvent(w, &press);
}

void ClickLabel(QMessageBox* box, const QString& label) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == label) return b->click();
  // A missing label is a failure, but some button still has to be clicked: otherwise the box would
  // stay open and the test program would hang.
  ADD_FAILURE() << "no button " << label.toStdString();
  box->buttons().front()->click();
}

// Sorted like Seen::labels, because the order of the buttons in the box depends on the platform's
// layout. The & of a shortcut is part of the label.
QStringList Labels(std::initializer_list<const char*> labels) {
  QStringList out;
  for (const char* l : labels) out << QString::fromUtf8(l);
  out.sort();
  return out;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramTitle("ZEL Forumkeeper"); }
  // The language is global, and the German test would otherwise change the labels that later tests
  // expect.
  void TearDown() override { SetUiLanguage(UiLanguage::kEnglish); }
  zeltest::TempHome home_;
};

// One combination of flags with what the box must show. default_id is the expected result both of
// the real box and of MessageBoxDefault.
struct FlagCase {
  unsigned flags;
  QStringList labels;
  QMessageBox::Icon icon;
  const char* default_label;
  int default_id;
};

TEST_F(MessageBoxTest, FlagsGiveButtonsIconAndDefault) {
  // The default flag counts buttons from the left: with Yes, No and Cancel, MB_DEFBUTTON2 means No
  // and MB_DEFBUTTON3 means Cancel.
  const FlagCase cases[] = {
      {MB_OK, Labels({"OK"}), QMessageBox::NoIcon, "OK", IDOK},
      {MB_OK | MB_ICONHAND, Labels({"OK"}), QMessageBox::Critical, "OK", IDOK},
      {MB_OK | MB_ICONASTERISK, Labels({"OK"}), QMessageBox::Information, "OK", IDOK},
      {MB_OK | MB_ICONEXCLAMATION, Labels({"OK"}), QMessageBox::Warning, "OK", IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, Labels({"OK", "Cancel"}), QMessageBox::NoIcon, "Cancel",
       IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, Labels({"&Yes", "&No", "Cancel"}), QMessageBox::Question,
       "&Yes", IDYES},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, Labels({"&Yes", "&No", "Cancel"}),
       QMessageBox::Question, "&No", IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, Labels({"&Yes", "&No", "Cancel"}), QMessageBox::NoIcon,
       "Cancel", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, Labels({"&Yes", "&No"}), QMessageBox::Question, "&Yes", IDYES},
      // A default beyond the last button falls back to the first.
      {MB_YESNO | MB_DEFBUTTON3, Labels({"&Yes", "&No"}), QMessageBox::NoIcon, "&Yes", IDYES},
      {MB_RETRYCANCEL | MB_ICONHAND, Labels({"&Retry", "Cancel"}), QMessageBox::Critical, "&Retry",
       IDRETRY},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.flags);
    Seen seen;
    // Enter presses the default button.
    int result = Drive([&] { return MessageBox(nullptr, "Text", c.flags); },
                       [](QMessageBox* box) { Press(box, Qt::Key_Return); }, &seen);
    // Without a recorded box the checks below would only compare the initial values of Seen.
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.labels, c.labels);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.default_label, QString::fromUtf8(c.default_label));
    EXPECT_EQ(result, c.default_id);
    // MessageBoxDefault works out the answer from the flags alone, without a box; it has to agree
    // with what Enter gave in the real one.
    EXPECT_EQ(MessageBoxDefault(c.flags), c.default_id);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  }
}

TEST_F(MessageBoxTest, EveryButtonReturnsItsId) {
  for (unsigned type :
       {MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL}) {
    // The ids come from MessageBoxButtons and the labels from StandardButtonLabel, so this also
    // holds those two functions to the buttons of the real box.
    for (int id : MessageBoxButtons(type)) {
      SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(id));
      Seen seen;
      QString label = QString::fromStdString(StandardButtonLabel(id));
      int result = Drive([&] { return MessageBox(nullptr, "Pick", type); },
                         [&](QMessageBox* box) { ClickLabel(box, label); }, &seen);
      EXPECT_EQ(result, id);
    }
  }
}

TEST_F(MessageBoxTest, EscapeAnswersCancelOrOkAndNothingWithoutEither) {
  struct Case {
    unsigned flags;
    int result;
  };
  // Escape gives Cancel wherever there is such a button; a box with OK alone answers OK.
  for (Case c : {Case{MB_OKCANCEL, IDCANCEL}, Case{MB_YESNOCANCEL, IDCANCEL}, Case{MB_OK, IDOK},
                 Case{MB_RETRYCANCEL, IDCANCEL}}) {
    Seen seen;
    EXPECT_EQ(Drive([&] { return MessageBox(nullptr, "Esc", c.flags); },
                    [](QMessageBox* box) { Press(box, Qt::Key_Escape); }, &seen),
              c.result);
  }
  // Abort/Retry/Ignore has no way out but its buttons: Escape leaves the box open.
  Seen seen;
  bool still_open = false;
  int result = Drive([] { return MessageBox(nullptr, "Disk error", MB_ABORTRETRYIGNORE); },
                     [&](QMessageBox* box) {
                       Press(box, Qt::Key_Escape);
                       still_open = box->isVisible();
                       // Escape did not close the box, so a button has to, or the call would not
                       // return. Ignore also gives a result that Escape could not have produced.
                       ClickLabel(box, "&Ignore");
                     },
                     &seen);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(result, IDIGNORE);
}

TEST_F(MessageBoxTest, GermanButtonLabels) {
  SetUiLanguage(UiLanguage::kGerman);
  Seen seen;
  // MB_DEFBUTTON2 makes Nein the default, so the Yes result comes from the click and not from the
  // default.
  int result = Drive([] { return MessageBox(nullptr, "Frage", MB_YESNOCANCEL | MB_DEFBUTTON2); },
                     [](QMessageBox* box) { ClickLabel(box, "&Ja"); }, &seen);
  EXPECT_EQ(seen.labels, Labels({"&Ja", "&Nein", "Abbrechen"}));
  EXPECT_EQ(seen.default_label, "&Nein");
  EXPECT_EQ(result, IDYES);
  // OK reads the same in both languages.
  EXPECT_EQ(StandardButtonLabel(IDOK), "OK");
}

TEST_F(MessageBoxTest, CaptionTextAndOwner) {
  QWidget owner;
  owner.show();
  Seen seen;
  // 1252 bytes: 0xF6 is o-umlaut, 0xFC u-umlaut; both old line-break forms become one break.
  Drive(
      [&] {
        // The literal is split after \xF6 because the c that follows would count as another
        // hexadecimal digit.
        return MessageBox(&owner,
                          "M\xF6"
                          "chten <b>Sie</b>\r\nf\xFCr\rdrei",
                          MB_OK);
      },
      [](QMessageBox* box) { Press(box, Qt::Key_Return); }, &seen);
  EXPECT_EQ(seen.caption, "ZEL Forumkeeper");
  // The \r\n and the lone \r each become one \n, and the bytes of code page 1252 become the
  // matching Unicode letters.
  EXPECT_EQ(seen.text, QString::fromUtf8("Möchten <b>Sie</b>\nfür\ndrei"));
  EXPECT_EQ(seen.format, Qt::PlainText);  // markup-like text is shown as it is
  // The window passed in becomes the parent of the box; the call further down passes none, and its
  // box has no parent.
  EXPECT_EQ(seen.parent, &owner);

  Seen own;
  Drive(
      [] {
        // The form with a caption of its own replaces the program title, and the caption is
        // converted from 1252 like the text.
        return MessageBox(nullptr, "Missing File,\r\ncan't proceed!", "Setup f\xFCr ZEL",
                          MB_OK | MB_ICONSTOP);
      },
      [](QMessageBox* box) { Press(box, Qt::Key_Return); }, &own);
  EXPECT_EQ(own.caption, QString::fromUtf8("Setup für ZEL"));
  EXPECT_EQ(own.parent, nullptr);
}

TEST_F(MessageBoxTest, BoxOverWaitCursorShowsArrowAndRestoresHourglass) {
  // The hourglass lasts as long as this object, so it is in force before, during and after the
  // box.
  TWaitCursor wait(Hourglass());
  Seen seen;
  Drive([] { return MessageBox(nullptr, "Busy", MB_OK); },
        [](QMessageBox* box) { Press(box, Qt::Key_Return); }, &seen);
  EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
  // The pointer is null when no override is left, so this has to be known before the shape is
  // read. A box that removed one cursor too many would be caught here.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// ---- the unattended fallback, in a real child process

struct ChildRun {
  // What one run of the child program left behind: its two output streams, decoded as UTF-8, and
  // its exit code.
  QString out;
  QString err;
  int code = -1;
};

ChildRun RunBoxChild(unsigned flags, bool offscreen) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  // The main function of this test program may have set this variable itself. A child that
  // inherited it would count as having a chosen platform and would not fall back.
  env.remove("QT_QPA_PLATFORM");
  if (offscreen) env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess child;
  child.setProcessEnvironment(env);
  // The flags travel as a decimal number on the command line, after the word that selects the box
  // test.
  child.start(QStringLiteral(ZEL_BIN_DIR "/ui_services_child"), {"box", QString::number(flags)});
  ChildRun run;
  // After 20 seconds the child is killed and waited for, so that a hanging child fails the test
  // instead of stopping the run. What it printed until then is still collected.
  if (!child.waitForFinished(20000)) {
    child.kill();
    child.waitForFinished();
    ADD_FAILURE() << "child did not end";
  }
  run.out = QString::fromUtf8(child.readAllStandardOutput());
  run.err = QString::fromUtf8(child.readAllStandardError());
  run.code = child.exitCode();
  return run;
}

TEST(HeadlessFallback, BoxPrintsToStderrAndTakesItsDefault) {
  struct Case {
    unsigned flags;
    int result;
  };
  // The same rule as for real boxes applies without a display: the button named by the default
  // flag is the answer, or the first one if no flag is given.
  for (Case c : {Case{MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
                 Case{MB_YESNOCANCEL | MB_ICONQUESTION, IDYES}, Case{MB_OKCANCEL, IDOK},
                 Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}}) {
    ChildRun run = RunBoxChild(c.flags, false);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("fallback=1")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("real box"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("result=%1").arg(c.result)))
        << run.out.toStdString();
    // The doubled backslashes stand for printed ones: the control bytes of the message appear as
    // the visible text \x1B and \x07, while its line break is kept.
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(
        "ZEL Forumkeeper: Möchten Sie die aktuelle Konfiguration speichern ?\nZweite Zeile "
        "\\x1B]0;title\\x07\n [")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QChar(0x1b))) << "no control character reaches the terminal";
  }
}

TEST(HeadlessFallback, ChosenOffscreenPlatformKeepsRealBoxes) {
  // There is no display here either; only the platform named in the environment differs from the
  // test above, and that is enough to get a real box.
  ChildRun run = RunBoxChild(MB_YESNOCANCEL | MB_DEFBUTTON2, true);
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("fallback=0")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("real box"));
  EXPECT_TRUE(run.out.contains(QStringLiteral("result=%1").arg(IDNO)));
  // The message text belongs in the box now and must not be printed as well.
  EXPECT_FALSE(run.err.contains("Konfiguration")) << run.err.toStdString();
}

}  // namespace
