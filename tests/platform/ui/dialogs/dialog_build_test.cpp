// A dialog built from its template: the controls with their ids, kinds, texts and places.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "platform/ui/custom_control.h"
#include "platform/ui/edit.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/spin_scroll.h"

namespace ui = platform::ui;
using uitest::ScratchResources;
using uitest::TestDialog;

namespace {

class DialogBuildTest : public ScratchResources {
 protected:
  // Runs before each test, so every test starts with the sample script in module_. Load reports
  // trouble with a fatal assertion, and a fatal failure inside SetUp makes gtest skip the test
  // body. A test that needs its own template calls Load again and so replaces the sample.
  void SetUp() override { Load(uitest::kSampleScript); }
};

// One control as the template should produce it. class_name is compared with the Qt meta-object
// name, so it must be the exact class with its namespace, not a base class. dlu holds left, top,
// width and height in dialog units, not pixels.
struct Expected {
  int id;
  const char* class_name;
  const char* text;
  QRect dlu;
};

TEST_F(DialogBuildTest, ControlsHaveTheirKindTextAndPlace) {
  TestDialog dlg(nullptr, "SAMPLE", &module_);
  ASSERT_TRUE(dlg.Create());
  // All expected places are computed from the base units of the dialog's own font, so the test
  // does not depend on which font the machine supplies.
  const ui::BaseUnits u = ui::DialogBaseUnits(dlg.font());
  EXPECT_EQ(u.x, dlg.Units().x);
  EXPECT_EQ(dlg.size(), QSize(ui::DluToPixelsX(328, u), ui::DluToPixelsY(212, u)));

  // A selection of the controls, with texts and rectangles repeated from the "SAMPLE" template. A
  // change to one of these controls in the script must be made here too.
  const Expected table[] = {
      {100, "QGroupBox", "Conferences", {4, 4, 158, 158}},
      {101, "platform::ui::TRadioButton", "Sort by &ID", {8, 14, 70, 12}},
      {111, "platform::ui::TListBox", "", {8, 28, 150, 100}},
      {121, "platform::ui::TStaticText", "0 of 0 Conference(s) selected.", {8, 132, 150, 8}},
      {131, "QPushButton", "Select &all", {8, 144, 74, 14}},
      {201, "platform::ui::TCheckBox", "&Pack Subjects", {8, 178, 150, 12}},
      {212, "platform::ui::TEdit", "", {104, 192, 20, 12}},
      {213, "platform::ui::TScrollBar", "", {126, 192, 9, 12}},
      {302, "platform::ui::TListBox", "", {170, 28, 150, 106}},
      {322, "platform::ui::TStaticText", "&Right", {204, 184, 116, 8}},
      {332, "platform::ui::TCustomControl", "custom", {204, 196, 116, 8}},
  };
  for (const Expected& e : table) {
    // Adds the control id to any failure in this pass, since the checks below look alike for all
    // rows.
    SCOPED_TRACE(e.id);
    QWidget* w = dlg.Control(e.id);
    // Fatal because the next line dereferences the pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->metaObject()->className(), e.class_name);
    EXPECT_EQ(dlg.GetItemText(e.id), QString::fromUtf8(e.text));
    EXPECT_EQ(w->geometry(), ui::DluToPixels(e.dlu, u));
    EXPECT_EQ(ui::ControlId(w), e.id);
  }
  // An id that is not in the template gives null.
  EXPECT_EQ(dlg.Control(4711), nullptr);
  EXPECT_EQ(dlg.ControlIds().size(), 23u) << "every control with an id, the frame has none";
  // 100 is both the first control in the script and the lowest id.
  EXPECT_EQ(dlg.ControlIds().front(), 100);

  // Kind-specific shapes.
  EXPECT_EQ(dlg.GetScrollBar(213)->orientation(), Qt::Vertical);
  EXPECT_EQ(dlg.GetListBox(302)->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(dlg.GetListBox(111)->IsOwnerDraw());
  EXPECT_FALSE(dlg.GetComboBox(303)->isEditable());
  // The combo box keeps its template top of 138 units, but not the height of 60.
  EXPECT_EQ(dlg.GetComboBox(303)->y(), ui::DluToPixelsY(138, u));
  EXPECT_LT(dlg.GetComboBox(303)->height(), ui::DluToPixelsY(60, u))
      << "the template height is the dropped-down list";
  ui::TIconControl* icon = dlg.GetIconControl(310);
  ASSERT_NE(icon, nullptr);
  // The template asks for 21 by 20 units, yet an icon control takes the standard icon size
  // instead.
  EXPECT_EQ(icon->size(), ui::TIconControl::StandardSize());
  EXPECT_TRUE(icon->HasIcon());
  // The control's text "101" in the template names the icon resource, and it is matched as the
  // number 101.
  EXPECT_EQ(icon->IconId(), ui::ResId(101));
  // The mask drops the vertical alignment bits, so only the horizontal part is compared.
  EXPECT_EQ(qobject_cast<QLabel*>(dlg.Control(311))->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_EQ(qobject_cast<QLabel*>(dlg.Control(322))->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
}

TEST_F(DialogBuildTest, StaticTextShowsMnemonicsUnlessNoPrefix) {
  // Replaces the sample script. The two controls differ only in place and in NOPREFIX, so any
  // difference in what they show comes from that flag.
  Load(R"(
    DIALOG 1 0, 0, 100, 40
    BEGIN
      CONTROL LTEXT 1 "Fish && &Chips" 0, 0, 90, 8
      CONTROL LTEXT 2 "Fish && &Chips" 0, 10, 90, 8 NOPREFIX
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  auto* with = qobject_cast<QLabel*>(dlg.Control(1));
  auto* without = qobject_cast<QLabel*>(dlg.Control(2));
  // The label shows rich text: "&&" stands for one ampersand and is escaped as "&amp;", while "&C"
  // becomes an underlined C. With NOPREFIX the text stays as written.
  EXPECT_EQ(with->text(), "Fish &amp; <u>C</u>hips");
  EXPECT_EQ(without->text(), "Fish && &Chips");
  EXPECT_EQ(dlg.GetItemText(1), "Fish && &Chips") << "the program reads what it wrote";
}

TEST_F(DialogBuildTest, TemplateFlagsBecomeStates) {
  Load(R"(
    DIALOG 1 0, 0, 100, 60
    FONT 8, "MS Sans Serif"
    BEGIN
      CONTROL EDITTEXT 1 "" 0, 0, 40, 12 NUMBER
      CONTROL EDITTEXT 2 "fixed" 0, 14, 40, 12 READONLY
      CONTROL PUSHBUTTON 3 "Off" 0, 28, 40, 14 DISABLED
      CONTROL PUSHBUTTON 4 "Gone" 44, 28, 40, 14 HIDDEN
      CONTROL EDITTEXT 5 "line one\r\nline two" 44, 0, 50, 26 MULTILINE READONLY
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  QLineEdit* number = dlg.GetEdit(1);
  // Typed keys go through the edit's input filtering, which setting the text from the program
  // could bypass. Of "4a2-" only 4 and 2 remain.
  number->setFocus();
  QTest::keyClicks(number, "4a2-");
  EXPECT_EQ(number->text(), "42") << "a number edit takes digits only";
  EXPECT_TRUE(dlg.GetEdit(2)->isReadOnly());
  EXPECT_FALSE(dlg.IsControlEnabled(3));
  // isHidden tells whether the control itself was hidden. isVisible would also be false whenever
  // the dialog is not showing.
  EXPECT_TRUE(dlg.Control(4)->isHidden());
  // The script is a raw string, so the backslash sequences reach the script parser as written. The
  // line break "\r\n" comes back as a single "\n".
  EXPECT_EQ(dlg.GetItemText(5), "line one\nline two");
  // GetEdit finds single-line edits only. A MULTILINE edit is a different kind and has its own
  // accessor.
  EXPECT_EQ(dlg.GetEdit(5), nullptr);
  EXPECT_NE(dlg.GetMultiLineEdit(5), nullptr);
}

TEST_F(DialogBuildTest, BoundControlClassReplacesTheDefault) {
  TestDialog dlg(nullptr, "SAMPLE", &module_);
  ui::ControlTemplate seen;
  // The binding must be in place before Create, which calls the function while it builds control
  // 332. The function receives the template entry and returns the widget to use, here copied to
  // seen for the checks afterwards.
  dlg.BindControl(332, [&](QWidget* parent, const ui::ControlTemplate& t) {
    seen = t;
    auto* own = new QFrame(parent);
    own->setObjectName("own");
    return own;
  });
  ASSERT_TRUE(dlg.Create());
  QWidget* w = dlg.Control(332);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->objectName(), "own");
  EXPECT_EQ(seen.text, "custom");
  // The function set no geometry, so the dialog placed the widget itself from the template.
  EXPECT_EQ(w->geometry(), ui::DluToPixels(QRect(204, 196, 116, 8), dlg.Units()));
}

TEST_F(DialogBuildTest, GenericAccessorsWorkByKind) {
  TestDialog dlg(nullptr, "SAMPLE", &module_);
  ASSERT_TRUE(dlg.Create());
  // Texts, also as code page 1252 bytes.
  EXPECT_TRUE(dlg.SetItemTextAnsi(211, "L\xF6sche"));
  // Byte F6 is "ö" in code page 1252. It is stored as Unicode and converts back to the same byte.
  EXPECT_EQ(dlg.GetItemText(211), QString::fromUtf8("Lösche"));
  EXPECT_EQ(dlg.GetItemTextAnsi(211), "L\xF6sche");
  EXPECT_TRUE(dlg.SetItemText(300, "Nachrichten"));
  // On a group box the item text is the title.
  EXPECT_EQ(qobject_cast<QGroupBox*>(dlg.Control(300))->title(), "Nachrichten");
  EXPECT_FALSE(dlg.SetItemText(4711, "x"));
  EXPECT_FALSE(dlg.SetItemText(111, "x")) << "a list has no text of its own";
  // Edits.
  EXPECT_TRUE(dlg.LimitText(212, 3));
  dlg.GetEdit(212)->setFocus();
  // The limit of 3 applies to typing, so "12345" stops at "123".
  QTest::keyClicks(dlg.GetEdit(212), "12345");
  EXPECT_EQ(dlg.GetItemText(212), "123");
  // Enable and show.
  EXPECT_TRUE(dlg.EnableControl(201, false));
  EXPECT_FALSE(dlg.IsControlEnabled(201));
  EXPECT_TRUE(dlg.ShowControl(214, false));
  EXPECT_TRUE(dlg.Control(214)->isHidden());
  // Lists and combos through the same calls.
  EXPECT_EQ(dlg.AddString(302, "beta", 2), 0);
  // The list is sorted, so "Alpha" goes in at index 0 and pushes "beta" to index 1. That is why
  // the data at index 1 is 2 below.
  EXPECT_EQ(dlg.AddString(302, "Alpha", 1), 0);
  EXPECT_EQ(dlg.AddString(303, "Zulu", 26), 0);
  // Sorting ignores case: "echo" lands before "Zulu", although a capital Z has a lower character
  // code than a small e.
  EXPECT_EQ(dlg.AddString(303, "echo", 5), 0);
  EXPECT_EQ(dlg.GetCount(302), 2);
  EXPECT_EQ(dlg.GetItemData(302, 1), 2u);
  EXPECT_TRUE(dlg.SetSelIndex(303, 1));
  EXPECT_EQ(dlg.GetSelIndex(303), 1);
  EXPECT_EQ(dlg.GetItemText(303), "Zulu");
  // 212 is an edit, and adding a string to a control that holds no list gives -1.
  EXPECT_EQ(dlg.AddString(212, "x"), -1);
  EXPECT_TRUE(dlg.ClearList(303));
  EXPECT_EQ(dlg.GetCount(303), 0);
  // Scroll bars.
  EXPECT_TRUE(dlg.SetScrollRange(213, 0, 365));
  // A position beyond the range still counts as success: 999 is clamped to the upper end, 365.
  EXPECT_TRUE(dlg.SetScrollPos(213, 999));
  EXPECT_EQ(dlg.GetScrollPos(213), 365) << "positions outside show at the nearest end";
  // The call fails for a control that is not a scroll bar.
  EXPECT_FALSE(dlg.SetScrollPos(212, 1));
}

TEST_F(DialogBuildTest, RadioButtonsFormGroupsAndCheckBoxesFollowTheirKind) {
  Load(R"(
    DIALOG 1 0, 0, 160, 80
    BEGIN
      CONTROL AUTORADIOBUTTON 11 "a" 0, 0, 40, 12
      CONTROL AUTORADIOBUTTON 12 "b" 0, 14, 40, 12
      CONTROL GROUPBOX -1 "second" 50, 0, 100, 40
      CONTROL AUTORADIOBUTTON 21 "c" 54, 10, 40, 12
      CONTROL AUTORADIOBUTTON 22 "d" 54, 24, 40, 12
      CONTROL AUTOCHECKBOX 31 "auto" 0, 44, 60, 12
      CONTROL CHECKBOX 32 "plain" 0, 58, 60, 12
    END)");
  TestDialog dlg(nullptr, 1, &module_);
  ASSERT_TRUE(dlg.Create());
  // Mouse clicks are sent to real widgets on screen, so the window has to be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  auto click = [&](int id) { QTest::mouseClick(dlg.GetButton(id), Qt::LeftButton); };
  // 11 and 12 share a group, while 21 follows the group box. The click on 12 therefore clears 11
  // and leaves 21 checked.
  click(11);
  click(21);
  click(12);
  EXPECT_FALSE(dlg.IsButtonChecked(11));
  EXPECT_TRUE(dlg.IsButtonChecked(12));
  EXPECT_TRUE(dlg.IsButtonChecked(21)) << "a group box starts a new group";
  // Arguments are the first and last id of the range and the one to check, so 21 is cleared and 22
  // set.
  dlg.CheckRadioButton(21, 22, 22);
  EXPECT_FALSE(dlg.IsButtonChecked(21));
  EXPECT_TRUE(dlg.IsButtonChecked(22));
  // Qt normally refuses to uncheck the checked button of an exclusive group, so this needs more
  // than a plain setChecked(false).
  EXPECT_TRUE(dlg.CheckButton(22, false));
  EXPECT_FALSE(dlg.IsButtonChecked(22)) << "the program may uncheck a radio button";

  int plain_clicks = 0;
  // Counts clicks on the plain check box: the click is reported as a command even though the box
  // does not change by itself.
  dlg.OnCommand(32, [&] { ++plain_clicks; });
  click(31);
  click(32);
  EXPECT_TRUE(dlg.IsButtonChecked(31));
  EXPECT_FALSE(dlg.IsButtonChecked(32)) << "a plain check box is checked by the program";
  EXPECT_EQ(plain_clicks, 1);
  dlg.CheckButton(32, true);
  EXPECT_TRUE(dlg.IsButtonChecked(32));
}

TEST_F(DialogBuildTest, IconControlChangesAtOnceAndSurvivesAMissingIcon) {
  TestDialog dlg(nullptr, "SAMPLE", &module_);
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  ui::TIconControl* icon = dlg.GetIconControl(310);
  // Taken right before the change. No event loop runs between here and the comparison, so a higher
  // count means the repaint was done inside SetIcon.
  const int before = icon->PaintCount();
  EXPECT_TRUE(icon->SetIcon(102));
  EXPECT_GT(icon->PaintCount(), before) << "repainted before SetIcon returned";
  // Pixel 16, 16 lies inside the coloured square of the test icons, which covers 4 to 27 in both
  // directions.
  EXPECT_EQ(icon->grab().toImage().pixelColor(16, 16), QColor(Qt::blue));
  EXPECT_TRUE(icon->SetIcon(200));
  EXPECT_EQ(icon->grab().toImage().pixelColor(16, 16), QColor(Qt::green));
  // An unknown icon makes SetIcon return false, and the icon shown before is dropped rather than
  // kept.
  EXPECT_FALSE(icon->SetIcon(999));
  EXPECT_FALSE(icon->HasIcon());
  EXPECT_EQ(icon->grab().toImage().pixelColor(16, 16), dlg.palette().color(QPalette::Window))
      << "without an icon only the background shows";
}

TEST_F(DialogBuildTest, MissingTemplateFailsEveryWay) {
  // No template has this name. Create reports false, Execute returns -1 without entering a modal
  // run, and the set-up code is not reached in either case.
  TestDialog dlg(nullptr, "NOPE", &module_);
  EXPECT_FALSE(dlg.Create());
  EXPECT_EQ(dlg.Execute(), -1);
  EXPECT_EQ(dlg.setup_runs, 0);
}

}  // namespace
