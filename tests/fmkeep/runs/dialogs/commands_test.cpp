// The command handlers: statistics, the confirmed runs, the unattended run, the preferences
// command with its apply question and marker reload.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QtTest/QTest>

#include "fmkeep/dialogs/preferences_dlg.h"
#include "fmkeep/dialogs/response_dlg.h"
#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "fmkeep/runs/dialogs/run_commands.h"
#include "platform/profile/profile.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/runs/dialogs/unattended_report.h"
#include "tests/fmkeep/runs/run_host.h"
#include "tests/support/modal_dialog.h"

namespace runstest {

using zeltest::OnModal;
namespace {

namespace ui = platform::ui;
using Kind = ui::Recorder::Kind;

// Drives the Cm... handlers against the fake Grail of RunsTest and judges them by what they leave
// behind: the base as Dump prints it, the executes and pokes sent, and the boxes and beeps a
// Recorder catches. Each test calls Build first, since the expected numbers rest on its two
// conferences, three subjects and four messages.
class CommandsTest : public RunsTest {
 protected:
  // Two conferences; only the first selected. In it Foo and Re: Foo and an old message.
  void Build() {
    const std::uint32_t a = AddConference("Erste");
    const std::uint32_t b = AddConference("Zweite");
    Post(a, "Foo", Sent(2001, 1, 1));
    Post(a, "Re: Foo", Sent(2024, 1, 1));
    Post(a, "Re: Foo", Sent(2024, 1, 2));
    Post(b, "Bar", Sent(2001, 1, 1));
    Serve();
    // The 365 is the day limit that the second conference keeps; the first gets its own limit of 2
    // below.
    LoadConferences(true, 365);
    // Bar is far older than 365 days, so only this cleared selection keeps it out of the runs.
    // SelectedCount is set by hand to agree with it.
    Setting(b).Selected = 0;
    host.main.SelectedCount = 1;
    AddMarkers({"Re:"});
    // Every date: always older than a year at the time these tests run.
    Setting(a).MaxAgeDays = 2;
  }
};

TEST_F(CommandsTest, StatisticsCountTheWholeSystemAndWhatTheRunsWouldDo) {
  Build();
  const std::string before = Dump();
  for (bool german : {false, true}) {
    host.program.UseGerman = german;
    // A fresh recorder in each round, so that the single box expected below is the one of this
    // language.
    ui::Recorder rec;
    fmkeep::CmStatistics(host);
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Sequence(), (std::vector<Kind>{Kind::kBeep, Kind::kBox}));
    EXPECT_EQ(rec.Beeps()[0].beep, ui::MB_ICONINFORMATION);
    EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_OK);
    EXPECT_EQ(rec.Boxes()[0].text, fmkeep::StatisticsText(german, 2, 4, 3, 0, 3));
  }
  // Checked after both rounds: counting may read from Grail but must send nothing that alters it.
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_TRUE(host.pokes.empty());
}

TEST_F(CommandsTest, StatisticsWithNothingSelectedStillCountTheWholeSystem) {
  Build();
  // Only the settings are cleared and SelectedCount stays 1. Against the test above, just the last
  // number of the text falls, from 3 to 0.
  for (fmkeep::TConfSetting& s : host.Model().SettingList) s.Selected = 0;
  ui::Recorder rec;
  fmkeep::CmStatistics(host);
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(rec.Boxes()[0].text, fmkeep::StatisticsText(false, 2, 4, 3, 0, 0));
  // One request for each of Foo, Re: Foo and Bar, although no conference is selected.
  EXPECT_EQ(host.RequestsOf("message id,sent"), 3) << "every subject of every conference";
}

TEST_F(CommandsTest, ACancelledConfirmationChangesNothing) {
  Build();
  const std::string before = Dump();
  // The braced list needs one common type, so a handler with another signature cannot simply be
  // added here.
  for (auto command :
       {&fmkeep::CmPackSubjects, &fmkeep::CmDeleteMessages, &fmkeep::CmPackAndDelete}) {
    ui::Recorder rec;
    // Set up before the command is called, because the command returns only after its modal dialog
    // has closed.
    OnModal<fmkeep::TConfirmDlg>(
        [](fmkeep::TConfirmDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    command(host);
  }
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.executes.empty());
  // Without AutoExecute a cancelled command leaves the program running; the cancelled unattended
  // run below ends it.
  EXPECT_FALSE(host.ended);
}

TEST_F(CommandsTest, PackAndDeletePacksFirstThenDeletes) {
  Build();
  ui::Recorder rec;
  const int opens = host.progress_opens;
  OnModal<fmkeep::TConfirmDlg>([](fmkeep::TConfirmDlg& d) { QTest::keyClick(&d, Qt::Key_Return); });
  fmkeep::CmPackAndDelete(host);
  // The line reads conference 2, subject 3, message 4. Messages 1 to 3 were older than the first
  // conference's two days, and both of its subjects went once they were empty.
  EXPECT_EQ(Dump(), "2/3 'Bar' 4\n");
  // The plan (made before the confirmation), packing, its empty-subject removal, deletion, its
  // empty-subject removal: each opens and closes its own.
  EXPECT_EQ(host.progress_opens, opens + 5);
  EXPECT_FALSE(host.ended);
}

TEST_F(CommandsTest, TheUnattendedRunConfirmsItselfReportsAndEndsTheProgram) {
  Build();
  host.program.AutoExecute = true;
  ui::Recorder rec;
  const std::string err = PackAndDeleteReport(host);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(Dump(), "2/3 'Bar' 4\n");
  // One default beep for each of the ten steps of the count-down. The ALERT sound is recorded
  // under Sounds and does not add to this number.
  EXPECT_EQ(rec.Beeps().size(), 10u);
  // Re: Foo renamed, its two messages moved, the old three deleted, two empty subjects.
  EXPECT_EQ(err,
            "ZEL Forumkeeper: maintenance run done: 1 subject renamed, 2 messages moved, "
            "3 messages and 2 empty subjects deleted, in 1 conference (Grail refused 0 of these "
            "commands)\n");
  // The numbers are those of what went to Grail.
  auto pokes = [&](const char* item) {
    // Renames and moves reach Grail as pokes, told apart by the exact item name.
    return std::count_if(host.pokes.begin(), host.pokes.end(),
                         [&](const Poke& p) { return p.item == item; });
  };
  // Deletions are executes with the id at the end, so only the start of the command is compared;
  // rfind from position 0 matches nowhere else.
  auto executes = [&](const char* prefix) {
    return std::count_if(host.executes.begin(), host.executes.end(),
                         [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(pokes("subject"), 1);
  EXPECT_EQ(pokes("message"), 2);
  EXPECT_EQ(executes("[delete(message,"), 3);
  // Re: Foo is emptied by the move of its two messages, Foo by the deletion of all three.
  EXPECT_EQ(executes("[delete(subject,"), 2);
}

TEST_F(CommandsTest, CancellingTheUnattendedRunSkipsTheRunsAndStillEnds) {
  Build();
  host.program.AutoExecute = true;
  const std::string before = Dump();
  ui::Recorder rec;
  OnModal<fmkeep::TConfirmDlg>(
      [](fmkeep::TConfirmDlg& d) { QTest::mouseClick(d.GetButton(2), Qt::LeftButton); }, 1500);
  const std::string err = PackAndDeleteReport(host);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(err,
            "ZEL Forumkeeper: maintenance run cancelled at the confirmation, nothing changed\n");
}

// The preferences command, driven through the real dialog.
class PreferencesCommandTest : public CommandsTest {
 protected:
  // Selects the old number first, so that the typed digits replace it instead of being added to
  // it.
  void Days(fmkeep::TPreferencesDlg& d, const char* text) {
    QLineEdit* edit = d.GetEdit(fmkeep::TPreferencesDlg::kDaysEdit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(PreferencesCommandTest, ChangedDefaultsAskWhetherToApplyThem) {
  Build();
  // IDNO has to come first: it expects the limits 2 and 365 from Build, which the IDYES round
  // overwrites in the same model.
  for (int answer : {ui::IDNO, ui::IDYES}) {
    ui::Recorder rec;
    rec.Answer(answer, "Apply Preferences\r\nto all Conferences ?");
    OnModal<fmkeep::TPreferencesDlg>([&](fmkeep::TPreferencesDlg& d) {
      Days(d, "45");
      QTest::keyClick(&d, Qt::Key_Return);
    });
    // Cleared just before the command, so that the flag checked below can come only from applying
    // the defaults.
    host.main.Modified = false;
    const int subject_shows = host.subject_shows, settings_shows = host.settings_shows;
    fmkeep::CmPreferences(host);
    EXPECT_EQ(host.program.Days, 45);
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_EQ(rec.Sequence(), (std::vector<Kind>{Kind::kBeep, Kind::kBox}));
    EXPECT_TRUE(rec.Problems().empty());
    const bool applied = answer == ui::IDYES;
    EXPECT_EQ(Setting(1).MaxAgeDays, applied ? 45 : 2);
    // The second conference is not selected and still gets the new limit: the question speaks of
    // all conferences.
    EXPECT_EQ(Setting(2).MaxAgeDays, applied ? 45 : 365);
    EXPECT_EQ(Setting(1).Pack, applied ? 0 : 1) << "PackSubjects is off";
    EXPECT_EQ(host.main.Modified, applied);
    // The main window shows the new defaults through the model's notices.
    EXPECT_EQ(host.subject_shows, subject_shows + applied);
    EXPECT_EQ(host.settings_shows, settings_shows + applied);
    // Back to 90, so that typing 45 is a change again in the next round; an unchanged limit would
    // bring no question.
    host.program.Days = 90;
  }
}

// A stored day limit of four or five digits (65531 is what typing "-5" stores) comes back
// from OK as it was: the field's three-digit limit is the user's, not the program's.
TEST_F(PreferencesCommandTest, ALongDayLimitSurvivesTheRoundTrip) {
  Build();
  // 65531 is 65536 - 5, the value -5 takes in 16 unsigned bits; 1000 is the smallest number with
  // four digits.
  for (std::uint16_t days : {std::uint16_t{65531}, std::uint16_t{1000}}) {
    host.program.Days = days;
    ui::Recorder rec;
    QString shown;
    OnModal<fmkeep::TPreferencesDlg>([&](fmkeep::TPreferencesDlg& d) {
      // Read while the dialog is still open, before Return closes it.
      shown = d.GetItemText(fmkeep::TPreferencesDlg::kDaysEdit);
      QTest::keyClick(&d, Qt::Key_Return);
    });
    host.main.Modified = false;
    fmkeep::CmPreferences(host);
    EXPECT_EQ(shown, QString::number(days));
    EXPECT_EQ(host.program.Days, days);
    EXPECT_TRUE(rec.Boxes().empty()) << "nothing changed: no question to apply it";
    EXPECT_FALSE(host.main.Modified);
    // Days was set only in memory above, so finding it here shows that OK writes the file even
    // when nothing was changed. The default of -1 would reveal a missing key.
    EXPECT_EQ(platform::GetPrivateProfileInt("Preferences", "Days", -1, host.program.IniPath),
              days);
  }
  // The user still types no more than three digits.
  host.program.Days = 90;
  ui::Recorder rec;
  // Going from 90 to 123 is a real change, so this time the question does come and needs an
  // answer.
  rec.Answer(ui::IDNO, "Apply Preferences\r\nto all Conferences ?");
  OnModal<fmkeep::TPreferencesDlg>([&](fmkeep::TPreferencesDlg& d) {
    Days(d, "1234");
    // The field drops the fourth digit as it is typed, so 1234 becomes 123 and not 234.
    EXPECT_EQ(d.GetItemText(fmkeep::TPreferencesDlg::kDaysEdit), "123");
    QTest::keyClick(&d, Qt::Key_Return);
  });
  fmkeep::CmPreferences(host);
  EXPECT_EQ(host.program.Days, 123);
  EXPECT_TRUE(rec.Problems().empty());
}

TEST_F(PreferencesCommandTest, SwitchingUpdateAlwaysOnLoadsEverythingAndAsksNothing) {
  Build();
  ui::Recorder rec;
  OnModal<fmkeep::TPreferencesDlg>([&](fmkeep::TPreferencesDlg& d) {
    QTest::mouseClick(d.GetButton(fmkeep::TPreferencesDlg::kAlways), Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  fmkeep::CmPreferences(host);
  EXPECT_TRUE(host.program.UpdateAlways);
  EXPECT_TRUE(rec.Boxes().empty());
  // This count and the next are absolute, with no earlier value subtracted. They would also fail
  // if Build began to read messages or to fill the list.
  EXPECT_EQ(host.RequestsOf("message id,sent"), 3) << "every subject's messages";
  EXPECT_EQ(host.fills, 1) << "the conference list refilled";
  EXPECT_EQ(platform::GetPrivateProfileInt("Preferences", "UpdateAlways", -1, host.program.IniPath),
            1);
}

TEST_F(PreferencesCommandTest, CancelGivesBackTheMarkersOfTheSettingsFileOkSavesThem) {
  Build();
  // Puts Re: into the settings file; Cancel takes the markers back from there.
  ASSERT_TRUE(host.Model().SaveResponses());
  // Cancel goes first, while the file holds only Re:. The OK round saves AW: as well, which would
  // spoil the list expected after a cancel.
  for (bool ok : {false, true}) {
    ui::Recorder rec;
    OnModal<fmkeep::TPreferencesDlg>([&](fmkeep::TPreferencesDlg& d) {
      // Registered inside the outer handler and before the click on Add, which opens this second
      // dialog on top of the first.
      OnModal<fmkeep::TResponseDlg>([&](fmkeep::TResponseDlg& r) {
        QTest::keyClicks(r.GetEdit(fmkeep::TResponseDlg::kEdit), "AW:");
        QTest::keyClick(&r, Qt::Key_Return);
        // Back in the preferences once the marker dialog has gone.
        // (Enter would press "Add" again: the button clicked last has the focus.)
        QTimer::singleShot(0, &d, [&d, ok] {
          if (ok)
            QTest::mouseClick(d.GetButton(1), Qt::LeftButton);
          else
            QTest::keyClick(&d, Qt::Key_Escape);
        });
      });
      QTest::mouseClick(d.GetButton(fmkeep::TPreferencesDlg::kAdd), Qt::LeftButton);
    });
    fmkeep::CmPreferences(host);
    std::vector<std::string> markers;
    for (const fmkeep::TResponse& r : host.Model().ResponseList) markers.emplace_back(r.TextView());
    // AW: is added last but expected first, ahead of Re:.
    const std::vector<std::string> expected =
        ok ? std::vector<std::string>{"AW:", "Re:"} : std::vector<std::string>{"Re:"};
    EXPECT_EQ(markers, expected);
    // The check above saw the list in memory; loading again replaces it with the saved one. A
    // cancelled AW: must be missing from both, a confirmed one present in both.
    host.Model().LoadResponses();
    EXPECT_EQ(host.Model().ResponseList.Count(), ok ? 2u : 1u) << "what the file holds";
  }
}

}  // namespace
}  // namespace runstest
