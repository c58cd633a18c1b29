// The text limit of edits: it bounds what the user types, pastes or drops, never the text the
// program sets; and a text the program set over the limit is kept whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QtTest/QTest>
#include <vector>

#include "dialog_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/edit.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

constexpr char kScript[] = R"(
    DIALOG 1 0, 0, 160, 80
    BEGIN
      CONTROL EDITTEXT 201 "" 4, 4, 40, 12 NUMBER
      CONTROL EDITTEXT 202 "" 4, 20, 80, 12
      CONTROL COMBOBOX 203 "" 4, 36, 80, 60 DROPDOWN
    END)";

class EditLimitTest : public ScratchResources {
 protected:
  void SetUp() override {
    Load(kScript);
    dlg_ = std::make_unique<TestDialog>(nullptr, 1, &module_);
    dlg_->OnNotify(201, ui::TNotify::kChange,
                   [this] { changes_.push_back(dlg_->GetItemText(201)); });
    ASSERT_TRUE(dlg_->Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    ASSERT_TRUE(dlg_->LimitText(201, 3));
    ASSERT_TRUE(dlg_->LimitText(202, 3));
    ASSERT_TRUE(dlg_->LimitText(203, 3));
    edit_ = dlg_->GetEdit(201);
    ASSERT_NE(edit_, nullptr);
  }

  // Puts TEXT in by the program, then the cursor at AT (-1: the end), then types KEYS.
  QString Typed(int id, const QString& text, int at, const QString& keys) {
    dlg_->SetItemText(id, text);
    QLineEdit* e = id == 203 ? dlg_->GetComboBox(203)->lineEdit() : dlg_->GetEdit(id);
    e->setFocus();
    e->setCursorPosition(at < 0 ? static_cast<int>(e->text().size()) : at);
    QTest::keyClicks(e, keys);
    return e->text();
  }

  std::unique_ptr<TestDialog> dlg_;
  QLineEdit* edit_ = nullptr;
  std::vector<QString> changes_;
};

TEST_F(EditLimitTest, TextTheProgramSetsIsNeverCut) {
  for (const char* text : {"65531", "1000", "730", "123456789012"}) {
    changes_.clear();
    ASSERT_TRUE(dlg_->SetItemText(201, text));
    EXPECT_EQ(dlg_->GetItemText(201), text);
    // The Change notice shows what was set, not a cut copy.
    ASSERT_FALSE(changes_.empty()) << text;
    EXPECT_EQ(changes_.back(), text);
    for (const QString& seen : changes_) EXPECT_EQ(seen, text);
  }
  ASSERT_TRUE(dlg_->SetItemText(202, "a longer text"));
  EXPECT_EQ(dlg_->GetItemText(202), "a longer text");
  ASSERT_TRUE(dlg_->SetItemText(203, "combo text"));
  EXPECT_EQ(dlg_->GetItemText(203), "combo text");
}

TEST_F(EditLimitTest, TheUserIsHeldToTheLimit) {
  struct Case {
    int id;
    const char* set;
    int cursor;
    const char* keys;
    const char* result;
  };
  const Case cases[] = {
      {201, "", -1, "1234", "123"},      // a fourth digit is refused
      {201, "730", -1, "1", "730"},      // at the limit: nothing more goes in
      {201, "730", 0, "9", "730"},       // nor in front
      {201, "65531", -1, "7", "65531"},  // over the limit (set by the program): nothing goes in
      {201, "65531", 2, "9", "65531"},  {201, "12", -1, "x3", "123"},  // digits only
      {202, "", -1, "abcdef", "abc"},   {202, "long text", -1, "!", "long text"},
      {203, "", -1, "wxyz", "wxy"},     {203, "combo text", -1, "z", "combo text"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Typed(c.id, c.set, c.cursor, c.keys), c.result)
        << c.id << " '" << c.set << "' + '" << c.keys << "'";
}

TEST_F(EditLimitTest, AnOverLongTextCanBeShortenedAndThenEdited) {
  dlg_->SetItemText(201, "65531");
  edit_->setFocus();
  edit_->setCursorPosition(5);
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_->text(), "6553");
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_->text(), "655");
  QTest::keyClick(edit_, Qt::Key_Backspace);
  QTest::keyClicks(edit_, "78");
  EXPECT_EQ(edit_->text(), "657");
  // A selection typed over: the selection goes, and only what fits comes in.
  dlg_->SetItemText(201, "65531");
  edit_->setSelection(1, 1);  // the first "5"
  QTest::keyClicks(edit_, "9");
  EXPECT_EQ(edit_->text(), "6531");
  edit_->selectAll();
  QTest::keyClicks(edit_, "4242");
  EXPECT_EQ(edit_->text(), "424");
  EXPECT_EQ(changes_.back(), "424");
}

TEST_F(EditLimitTest, APasteIsCutToTheRoomLeft) {
  QApplication::clipboard()->setText("98765");
  dlg_->SetItemText(201, "");
  edit_->setFocus();
  QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->text(), "987");
  dlg_->SetItemText(201, "1");
  edit_->setFocus();
  edit_->setCursorPosition(0);
  QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit_->text(), "981");
  // The program still sets what it likes afterwards.
  dlg_->SetItemText(201, "65531");
  EXPECT_EQ(edit_->text(), "65531");
}

TEST_F(EditLimitTest, NoLimitMeansTheUsersOwnLength) {
  ASSERT_TRUE(dlg_->LimitText(202, 0));
  EXPECT_EQ(Typed(202, "", -1, "abcdefgh"), "abcdefgh");
  EXPECT_EQ(qobject_cast<ui::TEdit*>(dlg_->GetEdit(202))->TextLimit(), 0);
}

}  // namespace
