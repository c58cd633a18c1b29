// A scroll bar used as a spin control: the user's actions come as scroll codes, the bar
// shows only the positions the program sets, and a short one is drawn as two arrow buttons.
#include "platform/ui/spin_scroll.h"

#include <gtest/gtest.h>

#include <QStyleOptionSlider>
#include <QtTest/QTest>
#include <vector>

#include "dialog_fixture.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

// Checks a scroll bar first by its behaviour and then by its pixels. Clicks and wheel turns reach
// the OnScroll handler as a code and a position, which SetUp's handler records in codes_; the bar
// itself moves only when SetPosition or a new range makes it. For the look, ButtonRect asks the
// style where a button lies, FindArrow collects the pixels of one colour in it, and ExpectTriangle
// judges their shape. The last suite repeats this for bars of several sizes without a dialog.
class SpinScrollTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(uitest::kSampleScript);
    dlg_ = std::make_unique<TestDialog>(nullptr, "SAMPLE", &module_);
    dlg_->OnScroll(213, [this](ui::TScrollCode code, int pos) { codes_.push_back({code, pos}); });
    ASSERT_TRUE(dlg_->Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    bar_ = dlg_->GetScrollBar(213);
    bar_->SetRange(0, 365);
    bar_->SetPosition(90);
  }
  QPoint UpArrow() const { return QPoint(bar_->width() / 2, 2); }
  // The mirror image of UpArrow: in a bar 19 pixels high the last row is 18, and this gives row
  // 16, two from the edge as well.
  QPoint DownArrow() const { return QPoint(bar_->width() / 2, bar_->height() - 3); }

  std::unique_ptr<TestDialog> dlg_;
  ui::TScrollBar* bar_ = nullptr;
  std::vector<std::pair<ui::TScrollCode, int>> codes_;
};

TEST_F(SpinScrollTest, ArrowsReportLineUpAndDownWithoutMoving) {
  QTest::mouseClick(bar_, Qt::LeftButton, {}, UpArrow());
  QTest::mouseClick(bar_, Qt::LeftButton, {}, DownArrow());
  ASSERT_EQ(codes_.size(), 2u);
  EXPECT_EQ(codes_[0].first, ui::TScrollCode::kLineUp);
  // The position reported is the current one, not the one a step would lead to.
  EXPECT_EQ(codes_[0].second, 90);
  EXPECT_EQ(codes_[1].first, ui::TScrollCode::kLineDown);
  EXPECT_EQ(bar_->GetPosition(), 90) << "nobody set a position: the bar stays";
}

TEST_F(SpinScrollTest, HandlerDecidesThePosition) {
  // The spin rule of a day counter: up adds one, down takes one, within the range.
  dlg_->OnScroll(213, [this](ui::TScrollCode code, int) {
    const int pos = dlg_->GetScrollPos(213);
    if (code == ui::TScrollCode::kLineUp && pos < 365) dlg_->SetScrollPos(213, pos + 1);
    if (code == ui::TScrollCode::kLineDown && pos > 0) dlg_->SetScrollPos(213, pos - 1);
  });
  // Covers a plain step each way, both ends of the range, where the handler refuses to go on, and
  // 364, from which the last step up still succeeds.
  struct Step {
    int start;
    bool up;
    int end;
  } steps[] = {{90, true, 91}, {90, false, 89}, {365, true, 365}, {0, false, 0}, {364, true, 365}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.start);
    // Each step sets its own start, so it does not depend on where the one before it ended.
    bar_->SetPosition(s.start);
    QTest::mouseClick(bar_, Qt::LeftButton, {}, s.up ? UpArrow() : DownArrow());
    EXPECT_EQ(bar_->GetPosition(), s.end);
  }
}

TEST_F(SpinScrollTest, WheelReportsLines) {
  // The angle is in eighths of a degree: 120 is one notch of a common wheel, and positive means
  // away from the user. sendEvent delivers at once, so the codes are there without running the
  // event loop.
  QWheelEvent up(QPointF(2, 2), bar_->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, 120), Qt::NoButton,
                 {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bar_, &up);
  QWheelEvent down(QPointF(2, 2), bar_->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, -120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(bar_, &down);
  ASSERT_EQ(codes_.size(), 2u);
  EXPECT_EQ(codes_[0].first, ui::TScrollCode::kLineUp);
  EXPECT_EQ(codes_[1].first, ui::TScrollCode::kLineDown);
  EXPECT_EQ(bar_->GetPosition(), 90);
}

TEST_F(SpinScrollTest, RangeHoldsThePosition) {
  bar_->SetPosition(999);
  EXPECT_EQ(bar_->GetPosition(), 365);
  bar_->SetPosition(-5);
  EXPECT_EQ(bar_->GetPosition(), 0);
  // The position was 0, below the new minimum, so the change of range alone pulls it to 10.
  bar_->SetRange(10, 20);
  EXPECT_EQ(bar_->GetMin(), 10);
  EXPECT_EQ(bar_->GetMax(), 20);
  EXPECT_EQ(bar_->GetPosition(), 10);
  bar_->SetRange(5, 1);
  EXPECT_EQ(bar_->GetMax(), 5) << "an inverted range collapses to its minimum";
}

// The arrow drawn on one button: the rows of pixels of COLOUR inside the button's edges.
struct Arrow {
  std::vector<int> widths;  // from the top row down; each row one run of pixels
  // The union of all rows found; it stays a null rectangle if no pixel has the colour.
  QRect bounds;
  bool one_run_a_row = true;
};

Arrow FindArrow(const QImage& image, const QRect& button, const QColor& colour) {
  Arrow a;
  // Leaves out the two-pixel edges, whose black and grey would otherwise be taken for parts of the
  // arrow.
  const QRect inside = button.adjusted(2, 2, -2, -2);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    int first = -1, last = -1, count = 0;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // The colour must match exactly, so a smoothed pixel of a mixed shade does not count.
      if (image.pixelColor(x, y) != colour) continue;
      if (first < 0) first = x;
      last = x;
      ++count;
    }
    if (count == 0) continue;
    // A run without gaps has as many pixels as its span: columns 4 to 8 need a count of 5, and 4
    // would mean a hole. One such row makes the flag false for good.
    a.one_run_a_row &= count == last - first + 1;
    a.widths.push_back(count);
    a.bounds |= QRect(first, y, count, 1);
  }
  return a;
}

// A triangle pointing up (or down): rows of 1, 3, 5 ... pixels, centred on one column, at
// least two rows so that it can be seen.
void ExpectTriangle(const Arrow& a, bool up, const QRect& button) {
  ASSERT_GE(a.widths.size(), 2u) << "no arrow on the button";
  EXPECT_TRUE(a.one_run_a_row);
  std::vector<int> expected;
  // Three rows must be 1, 3 and 5 pixels wide, or 5, 3 and 1 for an arrow pointing down.
  for (int i = 0; i < static_cast<int>(a.widths.size()); ++i) expected.push_back(2 * i + 1);
  if (!up) std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(a.widths, expected);
  // An arrow of odd width cannot sit exactly in the middle of a button of even width: columns 0 to
  // 13 have their middle at 6.5, an arrow on columns 4 to 8 at 6. Hence one pixel of tolerance.
  EXPECT_LE(std::abs(a.bounds.center().x() - button.center().x()), 1);
  EXPECT_LE(std::abs(a.bounds.center().y() - button.center().y()), 1);
}

// Fills in the style option by hand, because QScrollBar does not offer its initStyleOption
// publicly. The rectangle is in the bar's own coordinates, which are also those of the grabbed
// picture.
QRect ButtonRect(ui::TScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.pageStep = bar->pageStep();
  opt.singleStep = bar->singleStep();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

TEST_F(SpinScrollTest, ShortBarShowsAnUpAndADownArrow) {
  ASSERT_TRUE(bar_->IsSpin());
  const QImage image = bar_->grab().toImage();
  const QRect up = ButtonRect(bar_, QStyle::SC_ScrollBarSubLine);
  const QRect down = ButtonRect(bar_, QStyle::SC_ScrollBarAddLine);
  // The two buttons must not share a row, otherwise a search in one could pick up pixels of the
  // other.
  ASSERT_LT(up.bottom(), down.top());
  {
    SCOPED_TRACE("up");
    ExpectTriangle(FindArrow(image, up, Qt::black), true, up);
  }
  {
    SCOPED_TRACE("down");
    ExpectTriangle(FindArrow(image, down, Qt::black), false, down);
  }
  // Raised 3-D edges: white above and left inside the button, black below and right.
  for (const QRect& b : {up, down}) {
    // QRect's right() and bottom() are the last column and row inside the rectangle, so these
    // points lie on the button. The edge is two pixels deep, and at an offset of 2 the grey face
    // begins.
    EXPECT_EQ(image.pixelColor(b.left() + 1, b.top() + 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(b.right(), b.bottom()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(b.right() - 1, b.bottom() - 1), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(b.left() + 2, b.top() + 2), QColor(192, 192, 192));
  }
}

TEST_F(SpinScrollTest, HeldButtonLooksPressedAndReleasedAgain) {
  // The picture of the untouched bar is the yardstick: the bar must look exactly like it when the
  // mouse is dragged off the button and again after the release.
  const QImage before = bar_->grab().toImage();
  const QRect up = ButtonRect(bar_, QStyle::SC_ScrollBarSubLine);
  const QRect down = ButtonRect(bar_, QStyle::SC_ScrollBarAddLine);
  const Arrow raised = FindArrow(before, up, Qt::black);
  QTest::mousePress(bar_, Qt::LeftButton, {}, UpArrow());
  const QImage held = bar_->grab().toImage();
  // Off the button with the mouse button still down: raised; back on it: pressed again.
  QTest::mouseMove(bar_, DownArrow());
  EXPECT_EQ(bar_->grab().toImage(), before);
  QTest::mouseMove(bar_, UpArrow());
  EXPECT_EQ(bar_->grab().toImage(), held);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, UpArrow());
  ASSERT_FALSE(codes_.empty());
  // Only the first code is checked; how many arrive while the button is held is left open.
  EXPECT_EQ(codes_.front().first, ui::TScrollCode::kLineUp);

  const Arrow pressed = FindArrow(held, up, Qt::black);
  EXPECT_EQ(pressed.widths, raised.widths);
  // Same shape, one pixel further right and down.
  EXPECT_EQ(pressed.bounds, raised.bounds.translated(1, 1)) << "the arrow moves into the button";
  EXPECT_NE(held.pixelColor(up.left() + 1, up.top() + 1), QColor(Qt::white))
      << "no raised edge while held";
  EXPECT_EQ(held.pixelColor(up.left(), up.top()), QColor(128, 128, 128));
  EXPECT_EQ(held.copy(down), before.copy(down)) << "the other button stays raised";
  EXPECT_EQ(bar_->grab().toImage(), before);
}

TEST_F(SpinScrollTest, DisabledBarGreysItsArrows) {
  bar_->setEnabled(false);
  const QImage image = bar_->grab().toImage();
  for (auto [part, up] : {std::pair{QStyle::SC_ScrollBarSubLine, true},
                          std::pair{QStyle::SC_ScrollBarAddLine, false}}) {
    SCOPED_TRACE(up);
    const QRect b = ButtonRect(bar_, part);
    // A disabled arrow has no black left and is drawn in the grey of the inner edge instead.
    // FindArrow's inset keeps that edge out, so only the triangle is measured.
    EXPECT_TRUE(FindArrow(image, b, Qt::black).widths.empty());
    ExpectTriangle(FindArrow(image, b, QColor(128, 128, 128)), up, b);
  }
}

// Only a vertical bar without room for a thumb is drawn as a spin; others keep the style's look.
struct BarShape {
  Qt::Orientation orientation;
  QSize size;
  bool spin;
};

void PrintTo(const BarShape& c, std::ostream* os) {
  *os << (c.orientation == Qt::Vertical ? "vertical " : "horizontal ") << c.size.width() << "x"
      << c.size.height() << (c.spin ? ", spin arrows" : ", scroll bar");
}

// Gives names such as "vertical_14x19", made only of the characters GoogleTest accepts. Two rows
// with the same orientation and size would clash.
std::string ShapeName(const ::testing::TestParamInfo<BarShape>& info) {
  return std::string(info.param.orientation == Qt::Vertical ? "vertical_" : "horizontal_") +
         std::to_string(info.param.size.width()) + "x" + std::to_string(info.param.size.height());
}

class SpinShapeTest : public ::testing::TestWithParam<BarShape> {};

TEST_P(SpinShapeTest, ArrowsOnEveryShortVerticalBar) {
  QWidget host;
  // Declared after its parent, the bar is destroyed first and detaches itself, so the host does
  // not try to delete an object on the stack.
  ui::TScrollBar bar(GetParam().orientation, &host);
  bar.setGeometry(QRect(QPoint(0, 0), GetParam().size));
  EXPECT_EQ(bar.IsSpin(), GetParam().spin);
  // For an ordinary scroll bar only the answer of IsSpin is checked, not its drawing.
  if (!GetParam().spin) return;
  const QImage image = bar.grab().toImage();
  const QRect up = ButtonRect(&bar, QStyle::SC_ScrollBarSubLine);
  const QRect down = ButtonRect(&bar, QStyle::SC_ScrollBarAddLine);
  ExpectTriangle(FindArrow(image, up, Qt::black), true, up);
  ExpectTriangle(FindArrow(image, down, Qt::black), false, down);
}

// Height decides for vertical bars: 30 is still a spin, 120 is not, and the exact limit between
// them is not tested. The horizontal bar is just as short but must stay a scroll bar.
INSTANTIATE_TEST_SUITE_P(Shapes, SpinShapeTest,
                         ::testing::Values(BarShape{Qt::Vertical, {14, 19}, true},
                                           BarShape{Qt::Vertical, {13, 18}, true},
                                           BarShape{Qt::Vertical, {16, 24}, true},
                                           BarShape{Qt::Vertical, {14, 30}, true},
                                           BarShape{Qt::Vertical, {16, 120}, false},
                                           BarShape{Qt::Horizontal, {19, 14}, false}),
                         ShapeName);

}  // namespace
