// Running dialogs: modal Execute with its keys and buttons, the close check, modeless
// dialogs that block the rest of the program, and centring on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "platform/ui/center.h"

namespace ui = platform::ui;
using uitest::Later;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

class DialogRunTest : public ScratchResources {
 protected:
  // Each test begins with "SAMPLE", "ASK" and "NODEFAULT" available in module_.
  void SetUp() override { Load(uitest::kSampleScript); }
};

// How the user ends the dialog "ASK", and the id Execute returns.
struct Ending {
  // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
  const char* name;
  // Runs inside the modal loop with the dialog open, and has to end it, or Execute would not
  // return.
  std::function<void(TestDialog&)> act;
  int result;
};

// gtest finds this by argument lookup and prints it for a failing case, in place of the raw bytes
// of the struct.
void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.name << " -> " << c.result;
}

// DialogRunTest already derives from testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class ExecuteTest : public DialogRunTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ExecuteTest, ReturnsTheIdTheDialogEndedWith) {
  TestDialog dlg(nullptr, "ASK", &module_);
  // Button 998 does nothing to the dialog by itself, so the cases that use it need this handler.
  dlg.OnCommand(998, [&] { dlg.EndDialog(998); });
  bool shown = false;
  // Queued before Execute because that call returns only after the dialog has ended. Visibility is
  // recorded here, since the dialog is hidden again by the time Execute returns.
  Later([&] {
    shown = dlg.isVisible();
    GetParam().act(dlg);
  });
  EXPECT_EQ(dlg.Execute(), GetParam().result);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.setup_runs, 1);
}

// Keys go to the control a user would be typing in. If no control has the focus, the dialog itself
// receives them.
QWidget* Focused(TestDialog& dlg) {
  return dlg.focusWidget() ? dlg.focusWidget() : static_cast<QWidget*>(&dlg);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteTest,
    ::testing::Values(
        Ending{"EnterInEditIsDefaultButton",
               [](TestDialog& d) {
                 // The group box comes before the edit in the template but takes no focus.
                 EXPECT_EQ(d.focusWidget(), d.Control(101)) << "first tab stop has the focus";
                 QTest::keyClick(Focused(d), Qt::Key_Return);
               },
               ui::IDOK},
        Ending{"EscapeIsCancel", [](TestDialog& d) { QTest::keyClick(Focused(d), Qt::Key_Escape); },
               ui::IDCANCEL},
        Ending{"OkButton", [](TestDialog& d) { QTest::mouseClick(d.GetButton(1), Qt::LeftButton); },
               ui::IDOK},
        Ending{"CancelButton",
               [](TestDialog& d) { QTest::mouseClick(d.GetButton(2), Qt::LeftButton); },
               ui::IDCANCEL},
        Ending{"OwnButtonEndsWithItsId",
               [](TestDialog& d) { QTest::mouseClick(d.GetButton(998), Qt::LeftButton); }, 998},
        Ending{"EnterOnFocusedButtonIsThatButton",
               [](TestDialog& d) {
                 // Moves the focus away from the edit first. Return then presses the focused
                 // button, not the default button OK.
                 d.GetButton(998)->setFocus();
                 QTest::keyClick(d.GetButton(998), Qt::Key_Return);
               },
               998},
        Ending{"WindowCloseBoxIsCancel", [](TestDialog& d) { d.close(); }, ui::IDCANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogRunTest, EnterWithoutDefaultButtonSendsIdOk) {
  TestDialog dlg(nullptr, "NODEFAULT", &module_);
  int ok = 0;
  // Button 7 is not a default button, so Enter has none to press and the dialog sends IDOK as a
  // command instead. The handler ends with 42 to show that Execute returns the value given to
  // EndDialog, not the command id.
  dlg.OnCommand(ui::IDOK, [&] {
    ++ok;
    dlg.EndDialog(42);
  });
  // Key_Enter is the keypad key, while the other tests use Key_Return.
  Later([&] { QTest::keyClick(Focused(dlg), Qt::Key_Enter); });
  EXPECT_EQ(dlg.Execute(), 42);
  EXPECT_EQ(ok, 1);
}

TEST_F(DialogRunTest, DisabledDefaultButtonIgnoresEnter) {
  TestDialog dlg(nullptr, "ASK", &module_);
  // The button is disabled during set-up, before any key can arrive.
  dlg.setup = [&] { dlg.EnableControl(1, false); };
  int ok = 0;
  dlg.OnCommand(ui::IDOK, [&] { ++ok; });
  // Return must have no effect, so Escape follows to end the run. A result of IDCANCEL with ok at
  // 0 shows that Return neither closed the dialog nor sent IDOK.
  Later([&] {
    QTest::keyClick(Focused(dlg), Qt::Key_Return);
    QTest::keyClick(Focused(dlg), Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.Execute(), ui::IDCANCEL);
  EXPECT_EQ(ok, 0);
}

TEST_F(DialogRunTest, CanCloseVetoesOkButNotCancel) {
  TestDialog dlg(nullptr, "ASK", &module_);
  dlg.allow_close = false;
  // The first click asks CanClose, gets no and leaves the dialog open. The second asks again, gets
  // yes and ends with IDOK, hence two close checks.
  Later([&] {
    QTest::mouseClick(dlg.GetButton(1), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible()) << "the close check said no";
    dlg.allow_close = true;
    QTest::mouseClick(dlg.GetButton(1), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.Execute(), ui::IDOK);
  EXPECT_EQ(dlg.close_checks, 2);
}

TEST_F(DialogRunTest, HandlersForOkAndCancelKeepTheDialogOpen) {
  // A main window ignores Enter and Escape by handling 1 and 2 itself.
  TestDialog dlg(nullptr, "ASK", &module_);
  int seen = 0;
  // A handler for IDOK or IDCANCEL takes the place of the built-in ending. Only 998 still ends the
  // dialog here, with 7.
  dlg.OnCommand(ui::IDOK, [&] { ++seen; });
  dlg.OnCommand(ui::IDCANCEL, [&] { ++seen; });
  dlg.OnCommand(998, [&] { dlg.EndDialog(7); });
  // Both keys are sent before the button ends the run, so seen reaches 2, one for each handler.
  Later([&] {
    QTest::keyClick(Focused(dlg), Qt::Key_Return);
    QTest::keyClick(Focused(dlg), Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.GetButton(998), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.Execute(), 7);
  EXPECT_EQ(seen, 2);
}

TEST_F(DialogRunTest, SetupRunsWithControlsAndMayEndTheDialogAtOnce) {
  TestDialog dlg(nullptr, "ASK", &module_);
  dlg.setup = [&] {
    // Fatal only for this lambda: a failure returns from the set-up code and not from the test.
    ASSERT_NE(dlg.GetEdit(101), nullptr);
    dlg.SetItemText(101, "from setup");
    dlg.EndDialog(5);
  };
  EXPECT_EQ(dlg.Execute(), 5);
  // The controls and their texts outlive the modal run, so results can be read after Execute.
  EXPECT_EQ(dlg.GetItemText(101), "from setup");
  // A second run keeps the controls and sets up again.
  dlg.setup = [&] { dlg.EndDialog(6); };
  // Running the same object again calls SetupWindow again, so set-up code must cope with controls
  // that are already filled.
  EXPECT_EQ(dlg.Execute(), 6);
  EXPECT_EQ(dlg.setup_runs, 2);
}

TEST_F(DialogRunTest, ModalDialogIsPlacedRelativeToItsOwner) {
  TestDialog owner(nullptr, "SAMPLE", &module_);
  ASSERT_TRUE(owner.Create());
  // Away from the screen corner, so that a position relative to the screen could not pass as one
  // relative to the owner.
  owner.move(100, 50);
  TestDialog dlg(&owner, "ASK", &module_);
  QPoint where;
  dlg.setup = [&] { dlg.EndDialog(1); };
  dlg.Execute();
  where = dlg.pos();
  // The template places "ASK" at 20, 20. These are dialog units of the dialog's own font, counted
  // from the inner top left corner of the owner.
  const ui::BaseUnits u = dlg.Units();
  EXPECT_EQ(where, owner.mapToGlobal(QPoint(0, 0)) +
                       QPoint(ui::DluToPixelsX(20, u), ui::DluToPixelsY(20, u)));
}

TEST_F(DialogRunTest, DialogCentredInSetupHasItsFrameInTheMiddle) {
  TestDialog owner(nullptr, "SAMPLE", &module_);
  ASSERT_TRUE(owner.Create());
  TestDialog dlg(&owner, "ASK", &module_);
  dlg.setup = [&] { ui::CenterOnScreen(&dlg); };
  // Twice: the second run finds the window placed and its frame known from the first.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    QRect frame, screen;
    // The frame is measured while the dialog is showing, because its size is known only then.
    Later([&] {
      frame = dlg.frameGeometry();
      screen = dlg.screen()->geometry();
      dlg.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.Execute(), ui::IDOK);
    // Without a frame, centring the inside and centring the frame would give the same place and
    // the test would prove nothing.
    ASSERT_GT(frame.width(), dlg.width()) << "the dialog's caption frame";
    EXPECT_EQ(frame.left(), screen.x() + (screen.width() - frame.width()) / 2);
    EXPECT_EQ(frame.top(), screen.y() + (screen.height() - frame.height()) / 2);
    // Moves the window off centre, so the second run has to centre it again to pass.
    dlg.move(0, 0);
  }
}

TEST_F(DialogRunTest, ModelessDialogBlocksInputToItsOwnerWhileOpen) {
  TestDialog owner(nullptr, "ASK", &module_);
  int owner_clicks = 0;
  owner.OnCommand(998, [&] { ++owner_clicks; });
  ASSERT_TRUE(owner.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

  TestDialog progress(&owner, "NODEFAULT", &module_);
  // The block is requested by the dialog during set-up, so it is already in force when Create
  // returns.
  progress.setup = [&] { progress.BlockInput(true); };
  int own_clicks = 0;
  progress.OnCommand(7, [&] { ++own_clicks; });
  ASSERT_TRUE(progress.Create());
  EXPECT_TRUE(progress.isVisible()) << "Create returns with the dialog open";
  EXPECT_TRUE(progress.InputBlocked());

  QTest::mouseClick(owner.GetButton(998), Qt::LeftButton);
  // Focus is set from the program, so the missing text below is due to the blocked keys and not to
  // a lack of focus.
  owner.GetEdit(101)->setFocus();
  QTest::keyClicks(owner.GetEdit(101), "abc");
  EXPECT_EQ(owner_clicks, 0);
  EXPECT_EQ(owner.GetItemText(101), "");
  // The program itself still works on the owner, and the dialog takes input.
  owner.SetItemText(101, "by program");
  EXPECT_EQ(owner.GetItemText(101), "by program");
  QTest::mouseClick(progress.GetButton(7), Qt::LeftButton);
  EXPECT_EQ(own_clicks, 1);

  // A message box opened during the run is not blocked.
  TestDialog box(&owner, "ASK", &module_);
  // Execute opens a modal dialog on top of the blocking one. If its input were blocked too, this
  // click would be lost and Execute would not return.
  Later([&] { QTest::mouseClick(box.GetButton(2), Qt::LeftButton); });
  EXPECT_EQ(box.Execute(), ui::IDCANCEL);

  // Destroying the dialog lifts the block. The count of exactly 1 below also shows that the
  // earlier click was dropped and not delivered late.
  progress.Destroy();
  EXPECT_FALSE(progress.isVisible());
  EXPECT_FALSE(progress.InputBlocked());
  QTest::mouseClick(owner.GetButton(998), Qt::LeftButton);
  EXPECT_EQ(owner_clicks, 1);
}

TEST_F(DialogRunTest, ModelessEndDialogDestroysAndStopsTimers) {
  TestDialog dlg(nullptr, "ASK", &module_);
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.IsCreated());
  dlg.OnTimer(1, [] {});
  // The interval only has to outlast the test, so that the timer is still running when the dialog
  // ends.
  ASSERT_TRUE(dlg.SetTimer(1, 1000));
  // Without a modal loop to leave, ending the dialog destroys its window. The result stays
  // readable in ReturnValue.
  QTest::mouseClick(dlg.GetButton(2), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.IsCreated());
  EXPECT_FALSE(dlg.IsTimerRunning(1));
  EXPECT_EQ(dlg.ReturnValue(), ui::IDCANCEL);
}

TEST(EnableWindowTest, ReportsThePreviousState) {
  QWidget w;
  // The result is true if the window was disabled before the call. A new widget is enabled, so the
  // first call gives false and the second true.
  EXPECT_FALSE(ui::EnableWindow(&w, false));
  EXPECT_FALSE(w.isEnabled());
  EXPECT_TRUE(ui::EnableWindow(&w, true));
  EXPECT_TRUE(w.isEnabled());
}

// A window size of the centring tables: printed as "237x156" (a QSize prints as bytes, and a
// printer for it here would differ from its printing in the other files of the program).
struct WindowSize {
  int width, height;
  QSize Size() const { return {width, height}; }
};

void PrintTo(const WindowSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

// Gives names such as "size_237x156". gtest allows only letters, digits and underscores in them.
std::string SizeName(const ::testing::TestParamInfo<WindowSize>& info) {
  return "size_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class CenterTest : public ::testing::TestWithParam<WindowSize> {};

TEST_P(CenterTest, HalvesTheRemainingSpaceTowardsZero) {
  QWidget w;
  w.setFixedSize(GetParam().Size());
  // The window is never shown, so it has no frame yet and its frame geometry equals its own
  // rectangle.
  ui::CenterOnScreen(&w);
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  // Integer division drops the fraction towards zero, also for windows larger than the screen. On
  // a screen 600 high, a height of 4001 gives (600 - 4001) / 2 = -1700, where rounding down would
  // give -1701.
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(s.x() + (s.width() - GetParam().width) / 2,
                                                s.y() + (s.height() - GetParam().height) / 2));
  EXPECT_EQ(w.size(), GetParam().Size());
}

// Centred in SetupWindow, before the frame is known: the frame, not the inside, ends up in
// the middle once the window shows; centring a shown window counts its frame at once. (Sizes
// that fit the screen: the offscreen platform nudges a larger window's first placement.)
class FrameCenterTest : public CenterTest {};

TEST_P(FrameCenterTest, CentresTheFrameOnceItIsKnown) {
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  // Uses the frame for the position but the inner size for the last check, as centring must not
  // resize the window.
  auto expect_centred = [&](const QWidget& w) {
    const QRect frame = w.frameGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(s.x() + (s.width() - frame.width()) / 2,
                                      s.y() + (s.height() - frame.height()) / 2));
    EXPECT_EQ(w.size(), GetParam().Size());
  };
  QWidget w;
  w.setWindowTitle("Centred");
  w.setFixedSize(GetParam().Size());
  ui::CenterOnScreen(&w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Makes sure there is a frame to tell apart from the inside, otherwise the checks below would be
  // empty.
  ASSERT_NE(w.frameGeometry().size(), w.size()) << "the platform gives the window no frame";
  expect_centred(w);
  // Off centre again, so the next check depends on the second call.
  w.move(3, 5);
  ui::CenterOnScreen(&w);
  expect_centred(w);
  // Hidden and shown again without a new centring, the window stays where it was put.
  w.move(7, 9);
  w.hide();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Centring applies once and is not repeated on each show. move places the frame's corner, so the
  // frame is compared with 7, 9.
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(7, 9));
}

// 100 by 101 has an odd height and 237 by 156 an odd width, so the halving leaves a remainder on
// even-sized screens.
INSTANTIATE_TEST_SUITE_P(Sizes, CenterTest,
                         ::testing::Values(WindowSize{237, 156}, WindowSize{100, 101},
                                           WindowSize{5000, 4001}),  // larger than the screen
                         SizeName);
// The suite derives from CenterTest but runs only its own test, since TEST_P bodies belong to the
// suite they name. It therefore needs its own list of sizes.
INSTANTIATE_TEST_SUITE_P(Sizes, FrameCenterTest,
                         ::testing::Values(WindowSize{237, 156}, WindowSize{100, 101},
                                           WindowSize{641, 480}),
                         SizeName);

}  // namespace
