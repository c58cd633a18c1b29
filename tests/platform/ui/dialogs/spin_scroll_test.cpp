// A scroll bar used as a spin control: the user's actions come as scroll codes, and the bar
// shows only the positions the program sets.
#include "platform/ui/spin_scroll.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <vector>

#include "dialog_fixture.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

class SpinScrollTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(uitest::kSampleScript);
    dlg_ = std::make_unique<TestDialog>(nullptr, "SAMPLE", &module_);
    dlg_->OnScroll(213, [this](ui::ScrollCode code, int pos) { codes_.push_back({code, pos}); });
    ASSERT_TRUE(dlg_->Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    bar_ = dlg_->GetScrollBar(213);
    bar_->SetRange(0, 365);
    bar_->SetPosition(90);
  }
  QPoint UpArrow() const { return QPoint(bar_->width() / 2, 2); }
  QPoint DownArrow() const { return QPoint(bar_->width() / 2, bar_->height() - 3); }

  std::unique_ptr<TestDialog> dlg_;
  ui::ScrollBar* bar_ = nullptr;
  std::vector<std::pair<ui::ScrollCode, int>> codes_;
};

TEST_F(SpinScrollTest, ArrowsReportLineUpAndDownWithoutMoving) {
  QTest::mouseClick(bar_, Qt::LeftButton, {}, UpArrow());
  QTest::mouseClick(bar_, Qt::LeftButton, {}, DownArrow());
  ASSERT_EQ(codes_.size(), 2u);
  EXPECT_EQ(codes_[0].first, ui::ScrollCode::LineUp);
  EXPECT_EQ(codes_[0].second, 90);
  EXPECT_EQ(codes_[1].first, ui::ScrollCode::LineDown);
  EXPECT_EQ(bar_->GetPosition(), 90) << "nobody set a position: the bar stays";
}

TEST_F(SpinScrollTest, HandlerDecidesThePosition) {
  // The spin rule of a day counter: up adds one, down takes one, within the range.
  dlg_->OnScroll(213, [this](ui::ScrollCode code, int) {
    const int pos = dlg_->GetScrollPos(213);
    if (code == ui::ScrollCode::LineUp && pos < 365) dlg_->SetScrollPos(213, pos + 1);
    if (code == ui::ScrollCode::LineDown && pos > 0) dlg_->SetScrollPos(213, pos - 1);
  });
  struct Step {
    int start;
    bool up;
    int end;
  } steps[] = {{90, true, 91}, {90, false, 89}, {365, true, 365}, {0, false, 0}, {364, true, 365}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.start);
    bar_->SetPosition(s.start);
    QTest::mouseClick(bar_, Qt::LeftButton, {}, s.up ? UpArrow() : DownArrow());
    EXPECT_EQ(bar_->GetPosition(), s.end);
  }
}

TEST_F(SpinScrollTest, WheelReportsLines) {
  QWheelEvent up(QPointF(2, 2), bar_->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, 120), Qt::NoButton,
                 {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bar_, &up);
  QWheelEvent down(QPointF(2, 2), bar_->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, -120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bar_, &down);
  ASSERT_EQ(codes_.size(), 2u);
  EXPECT_EQ(codes_[0].first, ui::ScrollCode::LineUp);
  EXPECT_EQ(codes_[1].first, ui::ScrollCode::LineDown);
  EXPECT_EQ(bar_->GetPosition(), 90);
}

TEST_F(SpinScrollTest, RangeHoldsThePosition) {
  bar_->SetPosition(999);
  EXPECT_EQ(bar_->GetPosition(), 365);
  bar_->SetPosition(-5);
  EXPECT_EQ(bar_->GetPosition(), 0);
  bar_->SetRange(10, 20);
  EXPECT_EQ(bar_->GetMin(), 10);
  EXPECT_EQ(bar_->GetMax(), 20);
  EXPECT_EQ(bar_->GetPosition(), 10);
  bar_->SetRange(5, 1);
  EXPECT_EQ(bar_->GetMax(), 5) << "an inverted range collapses to its minimum";
}

}  // namespace
