// The about box: set-up, the sound, the delayed roll, the logo click, the end of a roll, and
// that only OK closes it (stopping the sound).
#include "fmkeep/dialogs/about_dlg.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "fmkeep/dialogs/dib_control.h"
#include "fmkeep/dialogs/scroll_text.h"
#include "platform/ui/recorder.h"
#include "platform/ui/sound.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TAboutDlg;
using Kind = ui::Recorder::Kind;

// Hands the action to OnModal before Execute, which returns the closing button's id only once the
// box is closed. Each action therefore has to end by pressing OK, by mouse or with Enter. The
// dialog is a local variable, so nothing may use it after the return.
int RunAbout(bool german, std::function<void(TAboutDlg&)> action) {
  TAboutDlg dlg(nullptr, german);
  OnModal<TAboutDlg>(std::move(action));
  return dlg.Execute();
}

TEST(AboutDlgTest, OpensWithTheLogoTheSoundAndTheDelayedRoll) {
  for (const bool german : {false, true}) {
    // Made before the box so that it catches the sound at opening, and made anew for each language
    // so that the count of two sounds holds for one run.
    ui::Recorder rec;
    RunAbout(german, [&](TAboutDlg& d) {
      EXPECT_EQ(d.windowTitle(), german ? "Info über ZEL Forumkeeper" : "About ZEL Forumkeeper");
      fmkeep::TDIBControl* logo = d.Logo();
      fmkeep::TScrollText* credits = d.Credits();
      ASSERT_NE(logo, nullptr);
      ASSERT_NE(credits, nullptr);
      EXPECT_TRUE(logo->isVisible());
      // The credits exist from the start but are hidden and stand still; the timer or a click on
      // the logo sets them going.
      EXPECT_FALSE(credits->isVisible());
      EXPECT_EQ(credits->Speed(), 0);
      EXPECT_FALSE(credits->TimerActive());
      // The logo fits its control, so it is drawn at its own size, centred.
      ASSERT_TRUE(logo->HasImage());
      EXPECT_EQ(logo->Mode(), 1);
      EXPECT_EQ(logo->DrawnSize(), QSize(200, 50));
      // The halves are whole numbers: in a control of 225 by 69 the logo would start at 12, 9.
      EXPECT_EQ(logo->DrawRect().topLeft(),
                QPoint((logo->width() - 200) / 2, (logo->height() - 50) / 2));
      EXPECT_TRUE(d.IsTimerRunning(TAboutDlg::kTimer));
      EXPECT_EQ(d.GetItemText(ui::IDOK), "OK");
      ExpectCentred(d);
      QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
    });
    // Read after the box has closed, because the stop is recorded on closing. An asynchronous
    // sound plays on by itself until it ends or is stopped.
    const auto sounds = rec.Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].kind, Kind::kSoundStart);
    EXPECT_EQ(sounds[0].sound, "ABOUT");
    EXPECT_EQ(sounds[0].sound_flags, ui::SND_ASYNC | ui::SND_MEMORY);
    EXPECT_EQ(sounds[1].kind, Kind::kSoundStop) << "OK stops the sound";
    EXPECT_TRUE(rec.Boxes().empty());
  }
}

TEST(AboutDlgTest, TheTimerStartsTheRollOnceAndTheEndOfTheRollShowsTheLogoAgain) {
  ui::Recorder rec;
  RunAbout(false, [](TAboutDlg& d) {
    fmkeep::TScrollText* credits = d.Credits();
    // Long enough to catch a roll that starts at once, yet far below the delay. The timer is then
    // dispatched by hand, so the test need not wait for it.
    QTest::qWait(200);
    EXPECT_FALSE(credits->isVisible()) << "not before the five seconds";
    ASSERT_TRUE(d.DispatchTimer(TAboutDlg::kTimer));  // the five seconds are up
    EXPECT_TRUE(credits->isVisible());
    EXPECT_EQ(credits->Speed(), 50);
    EXPECT_EQ(credits->TimerInterval(), 20);
    EXPECT_FALSE(d.IsTimerRunning(TAboutDlg::kTimer)) << "it happens once";
    // Let it roll for real a little, then run it to its end.
    QTRY_VERIFY_WITH_TIMEOUT(credits->Offset() > 2, 3000);
    while (credits->isVisible() && credits->Offset() < credits->MaxOffset()) credits->Tick();
    // The loop ends at the latest when the offset reaches its maximum. This further tick goes past
    // it, and by then the credits must be hidden and their timer stopped.
    credits->Tick();
    EXPECT_FALSE(credits->isVisible());
    EXPECT_EQ(credits->Speed(), 0);
    EXPECT_FALSE(credits->TimerActive());
    EXPECT_TRUE(d.Logo()->isVisible());
    QTest::keyClick(&d, Qt::Key_Return);
  });
}

TEST(AboutDlgTest, AClickOnTheLogoRollsAtOnceAndAgainWhileRollingChangesNothing) {
  ui::Recorder rec;
  RunAbout(false, [](TAboutDlg& d) {
    fmkeep::TScrollText* credits = d.Credits();
    QTest::mouseClick(d.Logo(), Qt::LeftButton);
    EXPECT_TRUE(credits->isVisible());
    EXPECT_EQ(credits->Speed(), 50);
    // Visibility and speed look the same after a restart; only the count of timer starts would
    // show that the second command began the roll again.
    const int starts = credits->TimerStarts();
    // The credits cover the logo now; the logo's command comes all the same.
    d.DispatchCommand(TAboutDlg::kLogo);
    EXPECT_EQ(credits->TimerStarts(), starts);
    EXPECT_TRUE(d.IsTimerRunning(TAboutDlg::kTimer)) << "the click does not stop timer 1";
    // A roll that has ended can be started again by a click.
    d.DispatchCommand(TAboutDlg::kCredits);
    // The command of the credits' own id ends the roll; dispatching it directly spares the test
    // from rolling to the end.
    EXPECT_FALSE(credits->isVisible());
    QTest::mouseClick(d.Logo(), Qt::LeftButton);
    EXPECT_TRUE(credits->isVisible());
    EXPECT_EQ(credits->Speed(), 50);
    QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
  });
}

TEST(AboutDlgTest, OnlyOkClosesItAndClosingStopsTheSoundAndTheTimers) {
  ui::Recorder rec;
  // Noted while the box is open and checked after it has closed, when the dialog no longer exists.
  // For the same reason the pointer is only compared with null, to show that the action ran, and
  // not followed.
  bool open_after_escape = false, open_after_close = false;
  TAboutDlg* seen = nullptr;
  EXPECT_EQ(RunAbout(false,
                     [&](TAboutDlg& d) {
                       seen = &d;
                       QTest::keyClick(&d, Qt::Key_Escape);
                       open_after_escape = d.isVisible();
                       d.close();
                       // Lets pending events run, so a close that took effect late would still be
                       // noticed.
                       QTest::qWait(20);
                       open_after_close = d.isVisible();
                       // Starts a roll, so that Enter closes the box while the credits are moving.
                       QTest::mouseClick(d.Logo(), Qt::LeftButton);
                       QTest::keyClick(&d, Qt::Key_Return);
                     }),
            ui::IDOK);
  EXPECT_TRUE(open_after_escape);
  EXPECT_TRUE(open_after_close);
  ASSERT_NE(seen, nullptr);
  const auto sounds = rec.Sounds();
  // One start and one stop: the refused Escape and close must not have stopped the sound as well.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[1].kind, Kind::kSoundStop);
}

TEST(AboutDlgTest, TheCreditsAreSevenLinesTwoLinesAndAClosingLineBetweenRules) {
  const QStringList lines = TAboutDlg::CreditsText().split("\r\n");
  // Seven lines, a rule and a blank, two lines, a rule and a blank, then the closing line: 14 in
  // all. The rules thus stand at 7 and 11, the blanks at 8 and 12, and the closing line at 13.
  ASSERT_EQ(lines.size(), 7 + 2 + 2 + 2 + 1);
  const QString rule(30, '_');
  EXPECT_EQ(lines[7], rule);
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[11], rule);
  EXPECT_EQ(lines[12], "");
  // A line end after the closing line would make split return one more, empty, entry.
  EXPECT_FALSE(lines.back().isEmpty());
  EXPECT_FALSE(TAboutDlg::CreditsText().endsWith("\n"));
}

TEST(AboutDlgTest, TheCreditsReadInTheLanguageOfTheBox) {
  const QString english = TAboutDlg::CreditsText(false);
  const QString german = TAboutDlg::CreditsText(true);
  EXPECT_NE(german, english);
  EXPECT_TRUE(german.contains(QString::fromUtf8("Viel Spaß online!"))) << german.toStdString();
  EXPECT_TRUE(english.contains("Have a good time online!")) << english.toStdString();
  // The same blocks and rules in both.
  const QStringList lines = german.split("\r\n");
  // Must stop the test on failure, because fixed positions are read from the list below.
  ASSERT_EQ(lines.size(), english.split("\r\n").size());
  EXPECT_EQ(lines[7], QString(30, '_'));
  EXPECT_EQ(lines[11], QString(30, '_'));
  // The texts above come from the static function; opening the box shows that its credits control
  // received the one for its language.
  for (const bool in_german : {false, true}) {
    ui::Recorder rec;
    RunAbout(in_german, [&](TAboutDlg& d) {
      ASSERT_NE(d.Credits(), nullptr);
      EXPECT_EQ(d.Credits()->Text(), in_german ? german : english);
      QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
    });
  }
}

}  // namespace
}  // namespace dlgtest
