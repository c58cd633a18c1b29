// The shared progress window: nesting, its lines, the animation on a real timer, and the
// input it keeps from the other windows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest/QTest>
#include <vector>

#include "fmkeep/app/dyn_icon.h"
#include "fmkeep/app/progress_dlg.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/ui/resources.h"
#include "platform/ui/wait_cursor.h"

namespace {

using fmkeep::CloseProgress;
using fmkeep::CurrentProgress;
using fmkeep::OpenProgress;
using fmkeep::ShowProgress;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFmkeepResources();
    ASSERT_TRUE(platform::ui::LoadAppResources("fmkeep"));
  }
  void TearDown() override { CloseProgress(); }

  static std::string Line(int id) { return CurrentProgress()->GetItemTextAnsi(id); }
};

TEST_F(ProgressTest, OnlyTheOutermostOpenCloses) {
  QWidget owner;
  owner.show();
  EXPECT_TRUE(OpenProgress(&owner));
  fmkeep::TProgressDlg* outer = CurrentProgress();
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->isVisible());
  // An inner routine finds it open, writes its texts and leaves it open.
  EXPECT_FALSE(OpenProgress(nullptr));
  ShowProgress("Updating Subjects...", "Chat", "", false);
  EXPECT_EQ(CurrentProgress(), outer);
  EXPECT_EQ(Line(101), "Updating Subjects...");
  EXPECT_EQ(Line(111), "Conference:");
  CloseProgress();
  EXPECT_EQ(CurrentProgress(), nullptr);
  CloseProgress();  // nothing open: nothing happens
  ShowProgress("ignored", "", "", false);
  EXPECT_EQ(CurrentProgress(), nullptr);
  // Without an owner it opens all the same.
  EXPECT_TRUE(OpenProgress(nullptr));
  EXPECT_NE(CurrentProgress(), nullptr);
}

TEST_F(ProgressTest, LinesFollowTheirValuesInBothLanguages) {
  ASSERT_TRUE(OpenProgress(nullptr));
  struct Case {
    const char* text;
    const char* conference;
    const char* subject;
    bool german;
    std::vector<std::string> lines;  // 101, 111, 112, 121, 122
  };
  const Case cases[] = {
      {"Updating Messages...",
       "Chat & Talk",
       "Re: Hello",
       false,
       {"Updating Messages...", "Conference:", "Chat & Talk", "Subject:", "Re: Hello"}},
      // An empty conference clears both of its lines even after one was shown.
      {"Updating Conferences...", "", "", false, {"Updating Conferences...", "", "", "", ""}},
      {"Aktualisiere Themen...",
       "Allgemeines",
       "",
       true,
       {"Aktualisiere Themen...", "Konferenz:", "Allgemeines", "", ""}},
      {"x", "", "Nur Thema", true, {"x", "", "", "Thema:", "Nur Thema"}},
  };
  const int ids[] = {101, 111, 112, 121, 122};
  for (const Case& c : cases) {
    ShowProgress(c.text, c.conference, c.subject, c.german);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Line(ids[i]), c.lines[i]) << c.text << " line " << ids[i];
  }
  // The '&' of a description is shown as itself.
  ShowProgress("t", "A & B", "", false);
  auto* label = qobject_cast<QLabel*>(CurrentProgress()->Control(112));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), "A & B");
}

TEST_F(ProgressTest, AnUnchangedLineIsNotWrittenAgain) {
  ASSERT_TRUE(OpenProgress(nullptr));
  ShowProgress("Packing...", "Chat", "Hello", false);
  auto* subject = qobject_cast<QLabel*>(CurrentProgress()->Control(122));
  ASSERT_NE(subject, nullptr);
  // A text set behind the cache's back stays when the same title comes again...
  subject->setText("untouched");
  ShowProgress("Packing...", "Chat", "Hello", false);
  EXPECT_EQ(subject->text(), "untouched");
  // ...and is replaced by a different one.
  ShowProgress("Packing...", "Chat", "World", false);
  EXPECT_EQ(subject->text(), "World");
}

TEST_F(ProgressTest, TheIconSweepsThroughItsFramesOnTheTimer) {
  ASSERT_TRUE(OpenProgress(nullptr));
  fmkeep::TDynIcon* icon = CurrentProgress()->Icon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->IconId(), platform::ui::ResId(101)) << "frame 101 until the first tick";
  std::vector<int> shown;
  const int paints = icon->PaintCount();
  // Watch the frames change for a little over one cycle (14 ticks of 125 ms).
  QElapsedTimer clock;
  clock.start();
  int last = 101;
  while (shown.size() < 16 && clock.elapsed() < 10000) {
    QTest::qWait(10);
    const int now = icon->IconId().Number();
    if (now != last) {
      shown.push_back(now);
      last = now;
    }
  }
  const std::vector<int> sweep = {102, 103, 104, 105, 106, 107, 108, 107,
                                  106, 105, 104, 103, 102, 101, 102, 103};
  EXPECT_EQ(shown, sweep);
  EXPECT_GT(icon->PaintCount(), paints) << "each new frame is painted at once";
  // About 125 ms a frame: 16 frames take at least 1.9 s.
  EXPECT_GE(clock.elapsed(), 16 * 125 - 100);
}

TEST_F(ProgressTest, TheOtherWindowsGetNoInputWhileItIsOpen) {
  QWidget main;
  auto* button = new QPushButton("Go", &main);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  ASSERT_TRUE(OpenProgress(&main));
  EXPECT_TRUE(CurrentProgress()->InputBlocked());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 0);
  // Escape and the close box do not end it.
  QTest::keyClick(CurrentProgress(), Qt::Key_Escape);
  CurrentProgress()->close();
  EXPECT_NE(CurrentProgress(), nullptr);
  EXPECT_TRUE(CurrentProgress()->isVisible());
  CloseProgress();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ProgressTest, IsCentredOnTheScreen) {
  ASSERT_TRUE(OpenProgress(nullptr));
  fmkeep::TProgressDlg* dlg = CurrentProgress();
  const QRect screen = dlg->screen()->geometry();
  const QRect frame = dlg->frameGeometry();
  // Within the window manager's frame, which is known only once the window shows.
  EXPECT_NEAR(frame.left(), (screen.width() - frame.width()) / 2, 4);
  EXPECT_NEAR(frame.top(), (screen.height() - frame.height()) / 2, 4);
}

}  // namespace
