// The run commands that ask before a plan is carried out: the deletion cap of FMKEEP.INI
// (unattended: the report and status 2; with a window: the question before the confirmation)
// and the menu command that sets a conference's message limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "fmkeep/dialogs/keep_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "fmkeep/runs/dialogs/run_commands.h"
#include "fmkeep/runs/runs.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/runs/dialogs/unattended_report.h"
#include "tests/fmkeep/runs/run_host.h"
#include "tests/support/modal_dialog.h"

namespace runstest {
namespace {

namespace ui = platform::ui;
using zeltest::OnModal;

// The suite of the plan tests that run these commands.
class RunsTestCheck : public RunsTest {};

// The deletion cap counts what the limit of messages deletes: one kept of four is 75%.
TEST_F(RunsTestCheck, TheCapCountsTheDeletionsOfTheKeepLimit) {
  const std::uint32_t a = AddConference("Alpha");
  for (int i = 0; i < 4; ++i) Post(a, "Neu", DaysAgo(1 + i));
  Serve();
  LoadConferences();
  const std::string before = Dump();
  ASSERT_TRUE(fmkeep::TIniSettings(host.program.IniPath).WriteKeepNewest(a, 1));
  ASSERT_TRUE(platform::WritePrivateProfileString("Preferences", "MaxDeletePercent", "50",
                                                  host.program.IniPath));
  host.program.AutoExecute = true;
  ui::Recorder rec;
  const std::string err = PackAndDeleteReport(host);
  EXPECT_EQ(host.end_status, fmkeep::kExitUserNeeded);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_EQ(err,
            "ZEL Forumkeeper: maintenance run not started, it would delete more than 50% of the "
            "messages of: Alpha: 3 of 4 messages (75%); nothing changed\n");
}

// The menu command sets the limit of the current conference, which the next plan uses; with no
// current conference it says so.
TEST_F(RunsTestCheck, TheMenuCommandSetsTheLimitTheNextPlanUses) {
  const std::uint32_t a = AddConference("Alpha");
  for (int i = 0; i < 3; ++i) Post(a, "Neu", DaysAgo(1 + i));
  Serve();
  LoadConferences();
  {
    ui::Recorder rec;
    rec.Answer(ui::IDOK, "Please choose a conference first.");
    fmkeep::CmKeepNewest(host);
    EXPECT_EQ(rec.Boxes().size(), 1u);
    EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
  }
  host.main.CurrentId = a;
  host.main.CurrentConference = host.Model().ConferenceList.Find(a);
  host.main.CurrentSetting = &Setting(a);
  OnModal<fmkeep::TKeepDlg>([](fmkeep::TKeepDlg& d) {
    d.SetItemText(fmkeep::TKeepDlg::kLimit, "2");
    QTest::keyClick(&d, Qt::Key_Return);
  });
  fmkeep::CmKeepNewest(host);
  EXPECT_EQ(fmkeep::TIniSettings(host.program.IniPath).KeepNewest(a), 2u);
  const fmkeep::TPlan plan = fmkeep::MakeRunPlan(host, {});
  EXPECT_EQ(plan.Conferences.at(0).MaxMessages, 2u);
  EXPECT_EQ(Short(plan), "1: K3@1");
}

// The deletion cap of FMKEEP.INI: over it the unattended run changes nothing and ends with 2,
// the windowed run asks; under it (or without it) the run goes on.
class DeleteCapTest : public RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    const std::uint32_t a = AddConference("Alpha");
    const std::uint32_t b = AddConference("Beta");
    for (int i = 0; i < 4; ++i) Post(a, "Alt", DaysAgo(i < 3 ? 400 : 1));  // 3 of 4 old
    for (int i = 0; i < 4; ++i) Post(b, "Neu", DaysAgo(i < 1 ? 400 : 1));  // 1 of 4 old
    Serve();
    LoadConferences();
    before = Dump();
  }
  void Cap(const char* percent) {
    ASSERT_TRUE(platform::WritePrivateProfileString("Preferences", "MaxDeletePercent", percent,
                                                    host.program.IniPath));
  }
  std::string before;
};

TEST_F(DeleteCapTest, UnattendedOverTheCapChangesNothingAndEndsWithTwo) {
  Cap("50");
  host.program.AutoExecute = true;
  ui::Recorder rec;
  const std::string err = PackAndDeleteReport(host);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.end_status, fmkeep::kExitUserNeeded);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_TRUE(rec.Boxes().empty()) << "no confirmation either";
  EXPECT_EQ(err,
            "ZEL Forumkeeper: maintenance run not started, it would delete more than 50% of the "
            "messages of: Alpha: 3 of 4 messages (75%); nothing changed\n");
}

// Each value of the key on a fresh base (Alpha would lose 75%, Beta 25%): over the cap nothing
// is sent and the status is 2; at it, without it or with a value that is no cap, the run is done.
struct CapValue {
  const char* value;
  bool over;
};

void PrintTo(const CapValue& c, std::ostream* os) {
  *os << "MaxDeletePercent=" << c.value;
}

class DeleteCapValue : public DeleteCapTest, public ::testing::WithParamInterface<CapValue> {};

TEST_P(DeleteCapValue, StopsTheUnattendedRunExactlyWhenOver) {
  const CapValue& c = GetParam();
  Cap(c.value);
  host.program.AutoExecute = true;
  ui::Recorder rec;
  bool confirmed = false;
  if (!c.over)
    OnModal<fmkeep::TConfirmDlg>([&confirmed](fmkeep::TConfirmDlg& d) {
      confirmed = true;
      QTest::keyClick(&d, Qt::Key_Return);
    });
  const std::string err = PackAndDeleteReport(host);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.end_status, c.over ? fmkeep::kExitUserNeeded : fmkeep::kExitDone) << err;
  EXPECT_EQ(confirmed, !c.over);
  if (c.over) {
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(host.executes.empty());
    EXPECT_NE(err.find("maintenance run not started, it would delete more than "),
              std::string::npos)
        << err;
  } else {
    EXPECT_EQ(Dump(), "1/1 'Alt' 4\n2/2 'Neu' 6 7 8\n");
    EXPECT_NE(err.find("maintenance run done: "), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, DeleteCapValue,
    ::testing::Values(CapValue{"75", false}, CapValue{"74", true}, CapValue{"0", false},
                      CapValue{"-5", false}, CapValue{"none", false}, CapValue{"100", false},
                      CapValue{"20%", true}, CapValue{"24", true}, CapValue{"25", true},
                      // A sign is no digit: no cap. Past 100 (also past 32 bits) is 100.
                      CapValue{"+30", false}, CapValue{"150", false}, CapValue{"4294967336", false},
                      CapValue{"\"40\"", true}),
    [](const ::testing::TestParamInfo<CapValue>& info) {
      std::string name = "cap_";
      for (const char* p = info.param.value; *p; ++p)
        name += (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') ? *p : (*p == '-' ? 'm' : 'p');
      return name;
    });

TEST_F(DeleteCapTest, WithAWindowTheUserIsAskedAndNoChangesNothing) {
  Cap("20");
  for (int answer : {fmkeep::IDNO, fmkeep::IDYES}) {
    ui::Recorder rec;
    rec.Answer(answer,
               platform::Utf8ToCp1252(
                   "This run would delete more than 20% of the messages of these conferences:"
                   "\r\n\r\nAlpha: 3 of 4 messages (75%)\r\nBeta: 1 of 4 messages (25%)\r\n"
                   "\r\nGo on all the same ?"));
    // The question comes before the confirmation; after No there is no confirmation at all.
    // A watch of this pass alone confirms whatever confirmation opens, and counts it.
    int confirmations = 0;
    std::size_t boxes_at_confirmation = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* d = dynamic_cast<fmkeep::TConfirmDlg*>(QApplication::activeModalWidget());
      if (!d || d->property("confirmed").toBool()) return;
      d->setProperty("confirmed", true);
      ++confirmations;
      boxes_at_confirmation = rec.Boxes().size();
      QTest::keyClick(d, Qt::Key_Return);
    });
    watch.start(10);
    fmkeep::CmDeleteMessages(host);
    watch.stop();
    EXPECT_EQ(confirmations, answer == fmkeep::IDYES ? 1 : 0);
    if (answer == fmkeep::IDYES) {
      EXPECT_EQ(boxes_at_confirmation, 1u);
    }
    ASSERT_EQ(rec.Boxes().size(), 1u);
    EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_YESNO | ui::MB_DEFBUTTON2 | ui::MB_ICONEXCLAMATION)
        << "a safety question defaults to No";
    EXPECT_EQ(rec.Beeps().front().beep, ui::MB_ICONEXCLAMATION);
    EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
    if (answer == fmkeep::IDNO) {
      EXPECT_EQ(Dump(), before);
      EXPECT_TRUE(host.executes.empty());
    } else {
      EXPECT_EQ(Dump(), "1/1 'Alt' 4\n2/2 'Neu' 6 7 8\n");
    }
  }
  EXPECT_FALSE(host.ended);
}

}  // namespace
}  // namespace runstest
