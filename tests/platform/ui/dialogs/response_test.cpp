// The response table: commands, control notifications, timers and posted messages reach the
// handlers registered for their ids.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <vector>

#include "dialog_fixture.h"
#include "platform/ui/owner_draw_list.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

// Registers handlers on a dialog made from the SAMPLE template and checks which of them run, how
// often and in what order. SetUp only constructs the dialog; a test adds its handlers and then
// calls Show or Create, after which clicks, keys, timers and messages drive it. Handlers leave
// their traces in log_ or in local counters. The dispatching calls return whether a handler was
// found, while posted calls wait for the event loop.
class ResponseTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(uitest::kSampleScript);
    dlg_ = std::make_unique<TestDialog>(nullptr, "SAMPLE", &module_);
  }
  // The ASSERT macros return from the function they stand in, so this helper has to return void.
  // Waiting for exposure makes sure the window is up before simulated input is sent to it.
  void Show() {
    ASSERT_TRUE(dlg_->Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
  }
  std::unique_ptr<TestDialog> dlg_;
  std::vector<std::string> log_;
};

TEST_F(ResponseTest, ButtonsSendTheirIdAsCommand) {
  for (int id : {131, 132, 201, 101})
    dlg_->OnCommand(id, [this, id] { log_.push_back("cmd " + std::to_string(id)); });
  Show();
  // The order differs from that of registration, so the log can match only if it follows the
  // clicks.
  for (int id : {132, 131, 201, 101}) QTest::mouseClick(dlg_->GetButton(id), Qt::LeftButton);
  EXPECT_EQ(log_, (std::vector<std::string>{"cmd 132", "cmd 131", "cmd 201", "cmd 101"}));
  EXPECT_TRUE(dlg_->IsButtonChecked(201)) << "an automatic check box toggles before its command";
  EXPECT_TRUE(dlg_->DispatchCommand(131));
  EXPECT_FALSE(dlg_->DispatchCommand(4711)) << "no handler, nothing runs";
}

// No window is created here: handlers can be registered and dispatched on the bare dialog object.
TEST_F(ResponseTest, ReplacingAndRemovingHandlers) {
  int a = 0, b = 0;
  dlg_->OnCommand(5, [&] { ++a; });
  // One id holds one handler. The second registration replaces the first, so a stays 0 and b
  // becomes 1.
  dlg_->OnCommand(5, [&] { ++b; });
  EXPECT_TRUE(dlg_->DispatchCommand(5));
  dlg_->OnCommand(5, nullptr);
  EXPECT_FALSE(dlg_->DispatchCommand(5));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // A handler may remove itself while it runs.
  dlg_->OnCommand(6, [&] {
    // The count below still uses the captured reference, so the running handler must outlive the
    // removal of its own table entry.
    dlg_->OnCommand(6, nullptr);
    ++a;
  });
  EXPECT_TRUE(dlg_->DispatchCommand(6));
  EXPECT_EQ(a, 1);
}

TEST_F(ResponseTest, EditNotifiesChangeAndFocus) {
  dlg_->OnNotify(212, ui::TNotify::kChange,
                 [this] { log_.push_back("change " + dlg_->GetItemText(212).toStdString()); });
  dlg_->OnNotify(212, ui::TNotify::kSetFocus, [this] { log_.push_back("setfocus"); });
  dlg_->OnNotify(212, ui::TNotify::kKillFocus, [this] { log_.push_back("killfocus"); });
  Show();
  dlg_->activateWindow();
  // Qt delivers focus events only in an active window; without this wait the setfocus entry could
  // be missing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get()));
  dlg_->GetEdit(212)->setFocus();
  QTest::keyClicks(dlg_->GetEdit(212), "12");
  dlg_->SetItemText(212, "9");  // programs' own changes notify too, as the old edits did
  // Focus moves on to another control, which gives the edit its killfocus as the last entry.
  dlg_->GetListBox(302)->setFocus();
  EXPECT_EQ(log_, (std::vector<std::string>{"setfocus", "change 1", "change 12", "change 9",
                                            "killfocus"}));
}

TEST_F(ResponseTest, ListSelectionNotifiesOnlyForTheUser) {
  int changes = 0;
  dlg_->OnNotify(302, ui::TNotify::kSelChange, [&] { ++changes; });
  Show();
  ui::TListBox* list = dlg_->GetListBox(302);
  for (const char* s : {"one", "two", "three"}) list->AddString(s);
  // Neither of these two calls from the program may count as a change; only the click further down
  // does.
  list->SetSel(-1, true);
  list->SetSelIndex(0);
  EXPECT_EQ(changes, 0);
  // visualItemRect is in viewport coordinates, so the click has to go to the viewport and not to
  // the list itself.
  const QRect row = list->visualItemRect(list->item(2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->GetSelIndexes(), std::vector<int>{2});
}

TEST_F(ResponseTest, TimerFiresRepeatedlyUntilKilled) {
  int ticks = 0;
  dlg_->OnTimer(1, [&] {
    // The timer is killed from inside its own handler, on the third tick.
    if (++ticks == 3) dlg_->KillTimer(1);
  });
  Show();
  ASSERT_TRUE(dlg_->SetTimer(1, 10));
  EXPECT_TRUE(dlg_->IsTimerRunning(1));
  QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 2000);
  // Six periods of 10 ms, time enough for a timer still running to be noticed.
  QTest::qWait(60);
  EXPECT_EQ(ticks, 3) << "a killed timer stays quiet";
  EXPECT_FALSE(dlg_->IsTimerRunning(1));
  EXPECT_FALSE(dlg_->KillTimer(1));
  EXPECT_FALSE(dlg_->KillTimer(2)) << "a timer never started";
}

TEST_F(ResponseTest, TimersAreKeptApartByIdAndRestartReplacesThePeriod) {
  std::vector<int> fired;
  dlg_->OnTimer(1, [&] { fired.push_back(1); });
  dlg_->OnTimer(2, [&] { fired.push_back(2); });
  Show();
  // With 5000 ms this timer cannot fire within the 2000 ms waited below. Timer 2 can reach two
  // ticks in that time only if its period of 5000 was replaced by 10.
  dlg_->SetTimer(1, 5000);
  dlg_->SetTimer(2, 5000);
  dlg_->SetTimer(2, 10);  // the same id again: one timer, the new period
  QTRY_VERIFY_WITH_TIMEOUT(fired.size() >= 2, 2000);
  for (int id : fired) EXPECT_EQ(id, 2);
  dlg_->KillAllTimers();
  EXPECT_FALSE(dlg_->IsTimerRunning(1));
  EXPECT_FALSE(dlg_->IsTimerRunning(2));
}

TEST_F(ResponseTest, PostedMessagesArriveLaterAndInOrder) {
  const unsigned kStartLink = ui::WM_USER + 1;
  std::vector<std::pair<ui::TMsgParam, ui::TMsgParam>> got;
  dlg_->OnMessage(kStartLink, [&](ui::TMsgParam w, ui::TMsgParam l) { got.push_back({w, l}); });
  dlg_->setup = [&] {
    dlg_->PostMessage(kStartLink, 1, 10);
    dlg_->PostMessage(kStartLink, 2, 20);
  };
  ASSERT_TRUE(dlg_->Create());
  EXPECT_TRUE(got.empty()) << "posted, not sent: nothing before the event loop runs";
  QTRY_COMPARE_WITH_TIMEOUT(got.size(), size_t{2}, 2000);
  EXPECT_EQ(got[0], (std::pair<ui::TMsgParam, ui::TMsgParam>{1, 10}));
  EXPECT_EQ(got[1], (std::pair<ui::TMsgParam, ui::TMsgParam>{2, 20}));
  // SendMessage calls the handler before it returns and tells whether there was one; the next id
  // up has none, so it gives false.
  EXPECT_TRUE(dlg_->SendMessage(kStartLink, 3, 30));
  EXPECT_EQ(got.size(), 3u) << "sent messages run at once";
  EXPECT_FALSE(dlg_->SendMessage(kStartLink + 1));
}

TEST_F(ResponseTest, PostedCommandRunsQueuedAndDiesWithTheWindow) {
  int runs = 0;
  dlg_->OnCommand(131, [&] { ++runs; });
  Show();
  dlg_->PostCommand(131);
  EXPECT_EQ(runs, 0);
  QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
  // The first post showed that a queued command does run. This one is still waiting when the
  // dialog is destroyed, so the count must stay at 1.
  dlg_->PostCommand(131);
  dlg_.reset();
  QTest::qWait(20);  // the queued call finds the window gone and does nothing
  EXPECT_EQ(runs, 1);
}

TEST_F(ResponseTest, CustomControlReportsCommandsAndNotifications) {
  int commands = 0, dbl = 0;
  dlg_->OnCommand(332, [&] { ++commands; });
  dlg_->OnNotify(332, ui::TNotify::kDblClick, [&] { ++dbl; });
  Show();
  QWidget* custom = dlg_->Control(332);
  // Both functions are given only the control and must reach the dialog's handler for id 332. The
  // result tells whether one is registered: kSelChange has none. The event loop does not run
  // before the counts are checked, so the handlers are called directly.
  EXPECT_TRUE(ui::CommandParent(custom));
  EXPECT_TRUE(ui::NotifyParent(custom, ui::TNotify::kDblClick));
  EXPECT_FALSE(ui::NotifyParent(custom, ui::TNotify::kSelChange));
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(dbl, 1);
}

}  // namespace
