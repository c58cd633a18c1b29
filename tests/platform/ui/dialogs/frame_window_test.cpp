// The frame window around a client dialog: menus from resources with check marks, switching
// menus, commands reaching the client, the size of the client, position and the close check.
#include "platform/ui/frame_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "platform/ui/menu.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

class FrameWindowTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(uitest::kSampleScript);
    // A raw pointer, because the frame takes the client over in the next statement. Nothing is
    // created as a window here, so that a test can still install hooks and command handlers before
    // it calls Create.
    client_ = new TestDialog(nullptr, "SAMPLE", &module_);
    frame_ = std::make_unique<ui::TFrameWindow>(nullptr, "ZEL Forumkeeper", client_, &module_);
  }
  // The menu bar's items as the user sees them: pop-up titles, and "[x]" for checked items.
  std::vector<std::string> Titles(QMenu* menu = nullptr) {
    std::vector<std::string> out;
    const QList<QAction*> actions = menu ? menu->actions() : frame_->menuBar()->actions();
    for (QAction* a : actions) {
      // Separators are left out, so the positions in the result count real items only.
      if (a->isSeparator()) continue;
      out.push_back((a->isChecked() ? "[x]" : "") + a->text().toStdString());
    }
    return out;
  }
  // The index counts only entries that open a pop-up, not plain commands. Popup(Popup(nullptr, 1),
  // 0) is the first submenu of the second pop-up on the bar. An index out of range makes at()
  // throw, which fails the test.
  QMenu* Popup(QMenu* parent, int index) {
    const QList<QAction*> actions = parent ? parent->actions() : frame_->menuBar()->actions();
    std::vector<QMenu*> menus;
    for (QAction* a : actions)
      if (a->menu()) menus.push_back(a->menu());
    return menus.at(index);
  }

  TestDialog* client_;  // owned by the frame
  std::unique_ptr<ui::TFrameWindow> frame_;
};

TEST_F(FrameWindowTest, ClientIsSetUpInsideAndTheFrameFitsIt) {
  // The hook has to be in place before Create, which runs the client's set-up. The frame must
  // already be reachable from there, since the set-up loads the menu through it.
  client_->setup = [this] {
    EXPECT_EQ(client_->Frame(), frame_.get()) << "the set-up finds its frame";
    EXPECT_TRUE(frame_->SetMenu(1));
  };
  ASSERT_TRUE(frame_->Create());
  EXPECT_EQ(client_->setup_runs, 1);
  EXPECT_FALSE(frame_->isVisible()) << "shown when the program is ready";
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  const QSize client = client_->size();
  EXPECT_EQ(client, QSize(ui::DluToPixelsX(328, client_->Units()),
                          ui::DluToPixelsY(212, client_->Units())));
  // The menu bar adds its height to the frame and takes nothing from the client, so the dialog
  // keeps the full size of its template.
  EXPECT_EQ(frame_->size(), QSize(client.width(), client.height() + frame_->menuBar()->height()));
  EXPECT_EQ(frame_->minimumSize(), frame_->maximumSize()) << "no sizing border";
  EXPECT_FALSE(frame_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(client_->mapTo(frame_.get(), QPoint(0, 0)), QPoint(0, frame_->menuBar()->height()));

  frame_->RemoveMenu();
  EXPECT_FALSE(frame_->HasMenu());
  // The smaller size may arrive only after some events are handled, so this keeps running the
  // event loop until the sizes agree or the wait times out.
  QTRY_VERIFY(frame_->size() == client);  // without a menu the frame is the client
}

TEST_F(FrameWindowTest, MenusSwitchAndCheckMarksFollowCommandIds) {
  ASSERT_TRUE(frame_->Create());
  ASSERT_TRUE(frame_->SetMenu(1));
  // The mark is set on the first menu on purpose: the same id exists in the second one, where it
  // must not show up again.
  EXPECT_TRUE(frame_->CheckMenuItem(1311, true));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"&Curator", "&Settings"}));
  EXPECT_EQ(Titles(Popup(Popup(nullptr, 1), 0)),
            (std::vector<std::string>{"[x]&English", "&German"}));

  // The German menu: same ids, other texts and order; the old one is gone.
  ASSERT_TRUE(frame_->SetMenu(2));
  EXPECT_FALSE(frame_->IsMenuItemChecked(1311)) << "a new menu starts as its template says";
  frame_->CheckMenuItem(1312, true);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"&Curator", "&Einstellungen"}));
  EXPECT_EQ(Titles(Popup(Popup(nullptr, 1), 0)),
            (std::vector<std::string>{"[x]&Deutsch", "&Englisch"}));
  EXPECT_TRUE(frame_->IsMenuItemChecked(1312));
  EXPECT_FALSE(frame_->SetMenu(9)) << "a missing menu leaves the menu as it is";
  EXPECT_TRUE(frame_->IsMenuItemChecked(1312));
  EXPECT_FALSE(frame_->CheckMenuItem(4711, true));
  // Disabling goes by command id as well, and the item is looked up again in the bar to see that
  // the change reached the real action.
  EXPECT_TRUE(frame_->EnableMenuItem(1101, false));
  EXPECT_FALSE(ui::FindMenuItem(frame_->menuBar(), 1101)->isEnabled());
}

TEST_F(FrameWindowTest, MenuCommandsReachTheClientAndDoNotCheckThemselves) {
  std::vector<int> got;
  // This handler replaces the menu whose action is still being triggered. The old menu and its
  // action must outlive the handler, so their deletion has to wait for the event loop.
  client_->OnCommand(1312, [&] {
    got.push_back(1312);
    // Switching menus inside the command of the menu being replaced.
    EXPECT_TRUE(frame_->SetMenu(2));
    frame_->CheckMenuItem(1312, true);
  });
  client_->OnCommand(1301, [&] { got.push_back(1301); });
  int frame_own = 0;
  frame_->OnCommand(1101, [&] { ++frame_own; });
  ASSERT_TRUE(frame_->Create());
  ASSERT_TRUE(frame_->SetMenu(1));
  // Triggering a command must not toggle its item. Check marks change through CheckMenuItem, so
  // the program alone decides what is marked.
  ui::FindMenuItem(frame_->menuBar(), 1301)->trigger();
  EXPECT_FALSE(frame_->IsMenuItemChecked(1301));
  ui::FindMenuItem(frame_->menuBar(), 1312)->trigger();
  // The item is looked up afresh because the command before it has switched to menu 2, and
  // pointers into menu 1 no longer count. The client has no handler for 1101, so the command goes
  // on to the frame.
  ui::FindMenuItem(frame_->menuBar(), 1101)->trigger();
  EXPECT_EQ(got, (std::vector<int>{1301, 1312}));
  EXPECT_EQ(frame_own, 1) << "the frame's own table comes after the client's";
  EXPECT_TRUE(frame_->IsMenuItemChecked(1312));
  QCoreApplication::processEvents();  // the replaced menu is deleted safely
  EXPECT_EQ(Titles()[1], "&Einstellungen");
}

TEST_F(FrameWindowTest, ExitRunsTheCloseCheck) {
  ASSERT_TRUE(frame_->Create());
  ASSERT_TRUE(frame_->SetMenu(1));
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  client_->allow_close = false;
  ui::FindMenuItem(frame_->menuBar(), ui::kCmExit)->trigger();
  EXPECT_TRUE(frame_->isVisible()) << "the client said no";
  EXPECT_FALSE(frame_->close()) << "the window manager's close box asks too";
  EXPECT_TRUE(frame_->isVisible());
  // Two attempts, two questions: one from the exit command and one from close(). If the exit
  // command asked by itself and then again through the close event, the count would be higher.
  EXPECT_EQ(client_->close_checks, 2);
  client_->allow_close = true;
  ui::FindMenuItem(frame_->menuBar(), ui::kCmExit)->trigger();
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(client_->close_checks, 3) << "asked once per close";
}

TEST_F(FrameWindowTest, ClientEndDialogClosesTheFrameThroughTheCheck) {
  ASSERT_TRUE(frame_->Create());
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  client_->allow_close = false;
  // The client closes by way of its frame, so a refusal comes back as false and leaves the frame
  // on the screen.
  EXPECT_FALSE(client_->CloseWindow(0));
  EXPECT_TRUE(frame_->isVisible());
  client_->allow_close = true;
  EXPECT_TRUE(client_->CloseWindow(0));
  EXPECT_FALSE(frame_->isVisible());
}

TEST_F(FrameWindowTest, PositionInScreenPixelsAndIcon) {
  ASSERT_TRUE(frame_->Create());
  frame_->MoveTo(10, 10);
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  EXPECT_EQ(frame_->Position(), QPoint(10, 10));
  // A negative coordinate is a real position, not a sign for a default place, and must come back
  // unchanged.
  frame_->MoveTo(-4, 37);
  EXPECT_EQ(frame_->Position(), QPoint(-4, 37));
  EXPECT_TRUE(frame_->SetIcon(1));
  EXPECT_FALSE(frame_->windowIcon().isNull());
  // An icon id that is not in the resources is reported as false.
  EXPECT_FALSE(frame_->SetIcon(77));
}

}  // namespace
