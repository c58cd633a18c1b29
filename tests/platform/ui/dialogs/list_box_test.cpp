// List boxes and combo boxes: sorted rows with item data, finding rows, and owner-drawn rows
// with their notifications (double click, a key turned into one).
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
  ui::ListBox* list_ = nullptr;
};

TEST_F(ListBoxTest, SortedRowsKeepTheirItemData) {
  // Five-digit ids sort numerically as text; a longer id sorts by its text.
  const std::pair<const char*, ui::ItemData> rows[] = {{"00010 - Tech", 10},
                                                       {"00002 - Chat", 2},
                                                       {"123456 - Big", 123456},
                                                       {"00100 - Ads", 100},
                                                       {"00002 - chat", 3}};
  for (const auto& [text, data] : rows) list_->AddString(text, data);
  std::vector<ui::ItemData> order;
  for (int i = 0; i < list_->GetCount(); ++i) order.push_back(list_->GetItemData(i));
  EXPECT_EQ(order, (std::vector<ui::ItemData>{2, 3, 10, 100, 123456}))
      << "equal texts without regard to case keep their insertion order";
  EXPECT_EQ(list_->FindItemData(100), 3);
  EXPECT_EQ(list_->FindItemData(7), -1);
  EXPECT_TRUE(list_->SetItemData(0, 0xFFFFFFFFu));
  EXPECT_EQ(list_->GetItemData(0), 0xFFFFFFFFu);
  // Item data holds a pointer too.
  int target = 0;
  list_->SetItemData(1, reinterpret_cast<ui::ItemData>(&target));
  EXPECT_EQ(reinterpret_cast<int*>(list_->GetItemData(1)), &target);
  EXPECT_TRUE(list_->DeleteString(0));
  EXPECT_FALSE(list_->DeleteString(99));
  EXPECT_EQ(list_->GetItemData(99), 0u);
}

TEST_F(ListBoxTest, FindStringStartsAfterTheGivenRowAndWraps) {
  ui::ComboBox* combo = dlg_->GetComboBox(303);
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
  std::vector<ui::DrawItemInfo> drawn;
  list_->SetItemHeight(12);
  list_->SetDrawItem([&](const ui::DrawItemInfo& info) {
    drawn.push_back(info);
    // A red mark in the row's left square, as a program draws its check marks.
    info.painter->fillRect(info.rect, info.selected ? info.palette.color(QPalette::Highlight)
                                                    : info.palette.color(QPalette::Base));
    if (info.data % 2 == 0) {
      info.painter->setPen(QPen(QColor(255, 0, 0), 1));
      info.painter->drawLine(info.rect.left() + 2, info.rect.top() + 2, info.rect.left() + 8,
                             info.rect.top() + 8);
    }
  });
  list_->AddString("00001 - One", 1);
  list_->AddString("00002 - Two", 2);
  list_->SetSelIndex(1);
  const QImage image = list_->viewport()->grab().toImage();

  ASSERT_GE(drawn.size(), 2u);
  const ui::DrawItemInfo* one = nullptr;
  const ui::DrawItemInfo* two = nullptr;
  for (const auto& d : drawn) (d.index == 0 ? one : two) = &d;
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->data, 1u);
  EXPECT_EQ(one->text, "00001 - One");
  EXPECT_FALSE(one->selected);
  EXPECT_TRUE(two->selected);
  EXPECT_EQ(two->rect.height(), 12);
  EXPECT_EQ(two->rect.top(), 12);
  EXPECT_EQ(two->list, list_);
  // What the callback painted is what the list shows.
  EXPECT_EQ(image.pixelColor(two->rect.left() + 5, two->rect.top() + 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(two->rect.left() + 20, two->rect.top() + 5),
            list_->palette().color(QPalette::Highlight));
  EXPECT_EQ(image.pixelColor(one->rect.left() + 5, one->rect.top() + 5),
            list_->palette().color(QPalette::Base));
}

TEST_F(ListBoxTest, SpaceBarCanBeTurnedIntoADoubleClick) {
  std::vector<std::string> log;
  dlg_->OnNotify(111, ui::Notify::DblClick,
                 [&] { log.push_back("dblclick " + std::to_string(list_->GetSelIndex())); });
  dlg_->OnNotify(111, ui::Notify::SelChange, [&] { log.push_back("selchange"); });
  list_->SetKeyHook([this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Space) return false;
    ui::NotifyParent(list_, ui::Notify::DblClick);
    return true;
  });
  for (const char* s : {"a", "b", "c"}) list_->AddString(s);
  list_->setFocus();
  list_->SetSelIndex(0);
  QTest::keyClick(list_, Qt::Key_Space);
  QTest::keyClick(list_, Qt::Key_Down);
  QTest::keyClick(list_, Qt::Key_Space);
  EXPECT_EQ(log, (std::vector<std::string>{"dblclick 0", "selchange", "dblclick 1"}));
}

TEST_F(ListBoxTest, DoubleClickOnARowNotifiesAfterTheSelection) {
  std::vector<std::string> log;
  dlg_->OnNotify(111, ui::Notify::DblClick,
                 [&] { log.push_back("dblclick " + std::to_string(list_->GetSelIndex())); });
  dlg_->OnNotify(111, ui::Notify::SelChange, [&] { log.push_back("selchange"); });
  for (const char* s : {"a", "b", "c"}) list_->AddString(s);
  const QPoint row = list_->visualItemRect(list_->item(2)).center();
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, row);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "selchange");
  EXPECT_EQ(log.back(), "dblclick 2");
}

TEST_F(ListBoxTest, ComboNotifiesTheUsersChoiceOnly) {
  ui::ComboBox* combo = dlg_->GetComboBox(303);
  int changes = 0;
  dlg_->OnNotify(303, ui::Notify::SelChange, [&] { ++changes; });
  for (const char* s : {"B:", "A:", "C:"}) combo->AddString(s);
  EXPECT_EQ(combo->GetString(0), "A:");
  combo->SetSelIndex(2);
  EXPECT_EQ(changes, 0);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->GetSelIndex(), 1);
  EXPECT_TRUE(combo->SetSelIndex(-1));
  EXPECT_EQ(combo->GetText(), "");
}

TEST_F(ListBoxTest, EditableComboKeepsItsTextWhileRowsAreAdded) {
  Load(R"(
    DIALOG 1 0, 0, 160, 80
    BEGIN
      CONTROL COMBOBOX 301 "" 16, 70, 142, 100 DROPDOWN SORT VSCROLL
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  ui::ComboBox* combo = dlg.GetComboBox(301);
  ASSERT_TRUE(combo->isEditable());
  dlg.SetItemText(301, "ZEL");
  combo->AddString("Accessories");
  combo->AddString("Zel Tools");
  EXPECT_EQ(dlg.GetItemText(301), "ZEL");
  const int found = combo->FindString(0, "zel");
  ASSERT_EQ(found, 1);
  combo->SetSelIndex(found);
  EXPECT_EQ(dlg.GetItemText(301), "Zel Tools");
  EXPECT_TRUE(dlg.LimitText(301, 4));
}

}  // namespace
