// List boxes and combo boxes: sorted rows with item data, finding rows, owner-drawn rows
// with their notifications (double click, a key turned into one), and lists of whole rows.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QtTest/QTest>
#include <vector>

#include "dialog_fixture.h"
#include "platform/ui/owner_draw_list.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

// Shows the sample dialog for each test, because clicks, keys and painting need an exposed window.
// The list pointer is borrowed from the dialog and is valid only as long as dlg_ lives.
class ListBoxTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(uitest::kSampleScript);
    dlg_ = std::make_unique<TestDialog>(nullptr, "SAMPLE", &module_);
    ASSERT_TRUE(dlg_->Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    list_ = dlg_->GetListBox(111);
  }
  std::unique_ptr<TestDialog> dlg_;
  ui::TListBox* list_ = nullptr;
};

TEST_F(ListBoxTest, SortedRowsKeepTheirItemData) {
  // Five-digit ids sort numerically as text; a longer id sorts by its text.
  const std::pair<const char*, ui::TItemData> rows[] = {{"00010 - Tech", 10},
                                                        {"00002 - Chat", 2},
                                                        {"123456 - Big", 123456},
                                                        {"00100 - Ads", 100},
                                                        {"00002 - chat", 3}};
  for (const auto& [text, data] : rows) list_->AddString(text, data);
  std::vector<ui::TItemData> order;
  for (int i = 0; i < list_->GetCount(); ++i) order.push_back(list_->GetItemData(i));
  // The data moves with its row. "123456 - Big" comes last because its first character, 1, is
  // greater than 0; the numeric value plays no part. The two chat rows compare equal, so 2 stays
  // before 3 as they were added.
  EXPECT_EQ(order, (std::vector<ui::TItemData>{2, 3, 10, 100, 123456}))
      << "equal texts without regard to case keep their insertion order";
  EXPECT_EQ(list_->FindItemData(100), 3);
  // No match gives -1, as row 0 is a valid answer.
  EXPECT_EQ(list_->FindItemData(7), -1);
  // A value with all 32 low bits set must come back unsigned and must not be confused with an
  // error code.
  EXPECT_TRUE(list_->SetItemData(0, 0xFFFFFFFFu));
  EXPECT_EQ(list_->GetItemData(0), 0xFFFFFFFFu);
  // Item data holds a pointer too.
  int target = 0;
  list_->SetItemData(1, reinterpret_cast<ui::TItemData>(&target));
  EXPECT_EQ(reinterpret_cast<int*>(list_->GetItemData(1)), &target);
  EXPECT_TRUE(list_->DeleteString(0));
  EXPECT_FALSE(list_->DeleteString(99));
  // A row out of range reads as 0, which a row can also hold as its data. Callers that need to
  // tell the two apart must check the row first.
  EXPECT_EQ(list_->GetItemData(99), 0u);
}

TEST_F(ListBoxTest, FindStringStartsAfterTheGivenRowAndWraps) {
  ui::TComboBox* combo = dlg_->GetComboBox(303);
  for (const char* s : {"Grail", "Grail Tools", "Accessories", "Main"}) {
    list_->AddString(s);
    combo->AddString(s);
  }
  // Both hold: Accessories, Grail, Grail Tools, Main.
  struct Case {
    int after;
    const char* prefix;
    int row;
  } cases[] = {{0, "grail", 1}, {1, "grail", 2}, {2, "GRAIL", 1}, {-1, "a", 0},
               {3, "acc", 0},   {0, "zel", -1},  {0, "", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " after " + std::to_string(c.after));
    EXPECT_EQ(list_->FindString(c.after, c.prefix), c.row);
    EXPECT_EQ(combo->FindString(c.after, c.prefix), c.row);
  }
}

TEST_F(ListBoxTest, SingleSelectionCursorSetAndRemoved) {
  for (const char* s : {"a", "b", "c"}) list_->AddString(s);
  EXPECT_EQ(list_->GetSelIndex(), -1);
  EXPECT_TRUE(list_->SetSelIndex(2));
  EXPECT_EQ(list_->GetSelIndex(), 2);
  // Setting -1 is a valid request that clears the selection and returns true, whereas 3 lies one
  // past the last row and is refused.
  EXPECT_TRUE(list_->SetSelIndex(-1));
  EXPECT_EQ(list_->GetSelIndex(), -1);
  EXPECT_FALSE(list_->SetSelIndex(3));
  list_->SetSelIndex(1);
  // A click below the last row keeps the cursor.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                    QPoint(5, list_->viewport()->height() - 2));
  EXPECT_EQ(list_->GetSelIndex(), 1);
}

TEST_F(ListBoxTest, OwnerDrawCallbackPaintsEveryRowWithItsState) {
  std::vector<ui::TDrawItemInfo> drawn;
  list_->SetItemHeight(12);
  // The info is copied for the checks further down. Its painter is used only while the callback
  // runs; afterwards the test reads just the plain fields.
  list_->SetDrawItem([&](const ui::TDrawItemInfo& info) {
    drawn.push_back(info);
    // A red mark in the row's left square, as a program draws its check marks.
    info.Painter->fillRect(info.Rect, info.Selected ? info.Palette.color(QPalette::Highlight)
                                                    : info.Palette.color(QPalette::Base));
    // Only the second row has even data, so only it gets the diagonal from (2, 2) to (8, 8). That
    // line crosses (5, 5), where the pixel is tested below, and stays clear of x = 20, where the
    // background must show.
    if (info.Data % 2 == 0) {
      info.Painter->setPen(QPen(QColor(255, 0, 0), 1));
      info.Painter->drawLine(info.Rect.left() + 2, info.Rect.top() + 2, info.Rect.left() + 8,
                             info.Rect.top() + 8);
    }
  });
  list_->AddString("00001 - One", 1);
  list_->AddString("00002 - Two", 2);
  list_->SetSelIndex(1);
  // Grabbing renders the viewport at once, so the callback has run for the visible rows when this
  // returns.
  const QImage image = list_->viewport()->grab().toImage();

  ASSERT_GE(drawn.size(), 2u);
  const ui::TDrawItemInfo* one = nullptr;
  const ui::TDrawItemInfo* two = nullptr;
  // The rows may have been painted more than once, so there can be more than two entries. Each
  // later one overwrites the pointer, which leaves the last state painted for each row. The
  // pointers hold because the vector no longer grows.
  for (const auto& d : drawn) (d.Index == 0 ? one : two) = &d;
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->Data, 1u);
  EXPECT_EQ(one->Text, "00001 - One");
  EXPECT_FALSE(one->Selected);
  EXPECT_TRUE(two->Selected);
  EXPECT_EQ(two->Rect.height(), 12);
  // The second row begins where the first ends: one item height of 12 down from the top of the
  // viewport.
  EXPECT_EQ(two->Rect.top(), 12);
  EXPECT_EQ(two->List, list_);
  // What the callback painted is what the list shows.
  EXPECT_EQ(image.pixelColor(two->Rect.left() + 5, two->Rect.top() + 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(two->Rect.left() + 20, two->Rect.top() + 5),
            list_->palette().color(QPalette::Highlight));
  EXPECT_EQ(image.pixelColor(one->Rect.left() + 5, one->Rect.top() + 5),
            list_->palette().color(QPalette::Base));
}

TEST_F(ListBoxTest, SpaceBarCanBeTurnedIntoADoubleClick) {
  std::vector<std::string> log;
  dlg_->OnNotify(111, ui::TNotify::kDblClick,
                 [&] { log.push_back("dblclick " + std::to_string(list_->GetSelIndex())); });
  dlg_->OnNotify(111, ui::TNotify::kSelChange, [&] { log.push_back("selchange"); });
  // Returning true uses the key up, and returning false leaves it to the list. That is why Down
  // still moves the selection and gives its own selchange notice between the two double clicks.
  list_->SetKeyHook([this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Space) return false;
    ui::NotifyParent(list_, ui::TNotify::kDblClick);
    return true;
  });
  for (const char* s : {"a", "b", "c"}) list_->AddString(s);
  list_->setFocus();
  // Selecting by program sends no notice, which is why the expected log starts with the double
  // click on row 0.
  list_->SetSelIndex(0);
  QTest::keyClick(list_, Qt::Key_Space);
  QTest::keyClick(list_, Qt::Key_Down);
  QTest::keyClick(list_, Qt::Key_Space);
  EXPECT_EQ(log, (std::vector<std::string>{"dblclick 0", "selchange", "dblclick 1"}));
}

TEST_F(ListBoxTest, DoubleClickOnARowNotifiesAfterTheSelection) {
  std::vector<std::string> log;
  dlg_->OnNotify(111, ui::TNotify::kDblClick,
                 [&] { log.push_back("dblclick " + std::to_string(list_->GetSelIndex())); });
  dlg_->OnNotify(111, ui::TNotify::kSelChange, [&] { log.push_back("selchange"); });
  for (const char* s : {"a", "b", "c"}) list_->AddString(s);
  // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
  // the list itself.
  const QPoint row = list_->visualItemRect(list_->item(2)).center();
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, row);
  ASSERT_FALSE(log.empty());
  // Only the first and the last entry are checked, which leaves open how many selection notices a
  // click followed by a double click yields. The handler reads the selection when it is called, so
  // "dblclick 2" proves that the row was selected by then.
  EXPECT_EQ(log.front(), "selchange");
  EXPECT_EQ(log.back(), "dblclick 2");
}

TEST_F(ListBoxTest, ComboNotifiesTheUsersChoiceOnly) {
  ui::TComboBox* combo = dlg_->GetComboBox(303);
  int changes = 0;
  dlg_->OnNotify(303, ui::TNotify::kSelChange, [&] { ++changes; });
  for (const char* s : {"B:", "A:", "C:"}) combo->AddString(s);
  // The combo box sorts its rows, so index 2 below is "C:" and one step up lands on "A:" plus one,
  // that is "B:".
  EXPECT_EQ(combo->GetString(0), "A:");
  combo->SetSelIndex(2);
  EXPECT_EQ(changes, 0);
  combo->setFocus();
  // A key press is the user's own choice and is notified once, unlike the SetSelIndex call above.
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->GetSelIndex(), 1);
  EXPECT_TRUE(combo->SetSelIndex(-1));
  EXPECT_EQ(combo->GetText(), "");
}

TEST_F(ListBoxTest, EditableComboKeepsItsTextWhileRowsAreAdded) {
  // This test needs a combo box with an edit field, so it loads a script of its own and builds a
  // second dialog from it.
  Load(R"(
    DIALOG 1 0, 0, 160, 80
    BEGIN
      CONTROL COMBOBOX 301 "" 16, 70, 142, 100 DROPDOWN SORT VSCROLL
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  ui::TComboBox* combo = dlg.GetComboBox(301);
  ASSERT_TRUE(combo->isEditable());
  dlg.SetItemText(301, "ZEL");
  combo->AddString("Accessories");
  combo->AddString("Zel Tools");
  // A plain QComboBox makes the first row added to an empty box current and would put
  // "Accessories" into the edit field. Text already there has to survive that.
  EXPECT_EQ(dlg.GetItemText(301), "ZEL");
  // The search starts after row 0 and ignores case, so "zel" finds "Zel Tools" in row 1.
  const int found = combo->FindString(0, "zel");
  ASSERT_EQ(found, 1);
  combo->SetSelIndex(found);
  EXPECT_EQ(dlg.GetItemText(301), "Zel Tools");
  EXPECT_TRUE(dlg.LimitText(301, 4));
}

// Lists without NOINTEGRALHEIGHT are lowered from the bottom until they show whole rows.
class IntegralHeightTest : public ScratchResources {
 protected:
  // Every row the list shows is shown whole: the inside is a multiple of the row the list
  // really lays out, and the list is at most one row lower than the template.
  static void ExpectWholeRows(ui::TListBox* list, const QRect& requested) {
    // Fills the list up to 40 rows so that there are rows down to the bottom edge. Starting at the
    // present count lets a test call this again on the same list without adding more. The number
    // is padded to two places, so that a sorted list keeps the rows in order.
    for (int i = list->GetCount(); i < 40; ++i) list->AddString(QString("row %1").arg(i, 2));
    // Row rectangles are only up to date after a layout, so it is forced here before one is
    // measured.
    list->doItemsLayout();
    const int row = list->visualItemRect(list->item(0)).height();
    ASSERT_GT(row, 0);
    EXPECT_EQ(list->RowHeight(), row);
    EXPECT_EQ(list->geometry().topLeft(), requested.topLeft());
    EXPECT_EQ(list->width(), requested.width());
    EXPECT_LE(list->height(), requested.height());
    // Together with the check above, the height lies within one row of the template's: with
    // 13-pixel rows and 81 pixels asked for, 69 to 81 would pass. A list that lost a whole row too
    // many fails here.
    EXPECT_GT(list->height(), requested.height() - row);
    EXPECT_EQ(list->viewport()->height() % row, 0)
        << "inside " << list->viewport()->height() << ", row " << row;
    // The row at the bottom ends exactly at the bottom of the inside.
    const QModelIndex last = list->indexAt(QPoint(2, list->viewport()->height() - 1));
    ASSERT_TRUE(last.isValid());
    // QRect::bottom() is top + height - 1, so the last pixel of the row must be the last pixel
    // line of the viewport.
    EXPECT_EQ(list->visualRect(last).bottom(), list->viewport()->height() - 1);
  }
};

TEST_F(IntegralHeightTest, PlainListsShrinkToWholeRowsAndNoIntegralHeightKeepsTheTemplate) {
  // Heights with every remainder of a row, as the preferences list (8, 102, 86, 50).
  const int heights[] = {50, 51, 52, 53, 54, 55, 56, 57, 100};
  QString script = "DIALOG 1 0, 0, 400, 130\nFONT 8, \"MS Sans Serif\"\nBEGIN\n";
  int id = 1;
  // Each height gives two lists at the same place: id 1 to 9 with whole rows, and 100 more than
  // that with NOINTEGRALHEIGHT. Columns are 22 units apart and 20 wide, so list 3 starts at 4 + 22
  // * 2 = 48.
  for (int h : heights) {
    script += QString("CONTROL LISTBOX %1 \"\" %2, 4, 20, %3 SORT VSCROLL NOTIFY HASSTRINGS\n")
                  .arg(id)
                  .arg(4 + 22 * (id - 1))
                  .arg(h);
    script += QString("CONTROL LISTBOX %1 \"\" %2, 4, 20, %3 VSCROLL NOINTEGRALHEIGHT\n")
                  .arg(100 + id)
                  .arg(4 + 22 * (id - 1))
                  .arg(h);
    ++id;
  }
  Load(script + "END\n");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  id = 1;
  bool some_shrank = false;
  for (int h : heights) {
    SCOPED_TRACE(h);
    // Rebuilt from the same numbers as the script and converted with the dialog's real base units,
    // so it is the place the template asks for before any shrinking.
    const QRect requested = ui::DluToPixels(QRect(4 + 22 * (id - 1), 4, 20, h), dlg.Units());
    ui::TListBox* list = dlg.GetListBox(id);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->HasIntegralHeight());
    ExpectWholeRows(list, requested);
    // Guards the test itself: if every height happened to be a multiple of the row, the other
    // checks would pass without any list being lowered.
    some_shrank |= list->height() < requested.height();
    ui::TListBox* free = dlg.GetListBox(100 + id);
    EXPECT_FALSE(free->HasIntegralHeight());
    EXPECT_EQ(free->geometry(), requested);
    ++id;
  }
  EXPECT_TRUE(some_shrank);
  // A new font gives new rows; the list fits itself into its template place again.
  ui::TListBox* list = dlg.GetListBox(1);
  QFont big = list->font();
  big.setPointSize(14);
  list->setFont(big);
  // Measured against the template's 50 units again, not against the height that the smaller font
  // left behind.
  ExpectWholeRows(list, ui::DluToPixels(QRect(4, 4, 20, 50), dlg.Units()));
}

TEST_F(IntegralHeightTest, OwnerDrawnListsFollowTheirItemHeightFromTheTemplateHeight) {
  Load(R"(
    DIALOG 1 0, 0, 100, 80
    FONT 8, "MS Sans Serif"
    BEGIN
      CONTROL LISTBOX 1 "" 4, 4, 60, 50 OWNERDRAWFIXED VSCROLL
      CONTROL LISTBOX 2 "" 4, 60, 60, 6
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  // Set in SetupWindow as a program does, then changed while the dialog shows.
  const int item_heights[] = {30, 17, 12, 200};
  // Runs during Create, so the first row height is known before the dialog is shown. The loop then
  // sets the same value once more, which must change nothing.
  dlg.setup = [&] { dlg.GetListBox(1)->SetItemHeight(item_heights[0]); };
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QRect requested = ui::DluToPixels(QRect(4, 4, 60, 50), dlg.Units());
  ui::TListBox* list = dlg.GetListBox(1);
  for (int item_height : item_heights) {
    SCOPED_TRACE(item_height);
    list->SetItemHeight(item_height);
    // Each new height is fitted into the template's place, not into the last shrunk one.
    const int inside = requested.height() - 2 * list->frameWidth();
    if (inside > item_height) {
      // Only the remainder is taken off. With an inside of 79 pixels, rows of 30 cost 79 % 30 = 19
      // and rows of 17 only 79 % 17 = 11, so the list has to grow again between the two steps.
      // Fitting into the last height instead would lose more with each change.
      EXPECT_EQ(list->height(), requested.height() - inside % item_height);
      ExpectWholeRows(list, requested);
    } else {
      EXPECT_EQ(list->geometry(), requested) << "a row higher than the list: no shrinking";
    }
  }
  // A list whose inside is lower than one row keeps its height, as the old lists did.
  ui::TListBox* tiny = dlg.GetListBox(2);
  const QRect small = ui::DluToPixels(QRect(4, 60, 60, 6), dlg.Units());
  // Makes sure the case is the one meant: if the font or frame left room for more than one row,
  // the check below would prove nothing.
  ASSERT_LE(small.height() - 2 * tiny->frameWidth(), tiny->RowHeight());
  EXPECT_EQ(tiny->geometry(), small);
}

}  // namespace
