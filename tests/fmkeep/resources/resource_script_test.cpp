// The dialog templates of fmkeep.rcs: every dialog with its frame, and every control the
// program addresses by id with its kind, text and place.
#include <gtest/gtest.h>

#include <QFile>
#include <optional>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {

using platform::ui::ControlKind;
using platform::ui::ControlTemplate;
using platform::ui::DialogTemplate;
using platform::ui::ResourceError;
using platform::ui::ResourceModule;
namespace cf = platform::ui::cf;
namespace ds = platform::ui::ds;

// Loads the resource script once for the tests that share this function and checks its dialogs
// against tables of expected values. kDialogs holds the frames and kControls the controls with
// ids; both also drive the tests that look for unexpected ids and for controls outside their
// dialog. The drive lists, the controls without ids and the stacking order of the about box have
// tests of their own. A change to a dialog in the script therefore usually needs a matching change
// in these tables.
const ResourceModule& FmkeepResources() {
  // The lambda runs on the first call only, so a load error is reported in whichever test asks
  // first. ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that
  // returns a value.
  static const std::optional<ResourceModule> module = [] {
    ResourceError error;
    auto m = ResourceModule::Load(kScriptInProgram, &error);
    if (!m) ADD_FAILURE() << error.ToString().toStdString();
    return m;
  }();
  // Stands in when loading failed, so that callers still get a valid reference and the empty
  // optional is not dereferenced.
  static const ResourceModule empty;
  return module ? *module : empty;
}

namespace {

TEST(ResourceScript, LoadsFromTheProgramAndFromTheSourceTree) {
  for (const QString& path :
       {QString(kScriptInProgram), QStringLiteral(ZEL_SOURCE_DIR "/fmkeep/resources/fmkeep.rcs")}) {
    ResourceError error;
    // Loads afresh instead of using the shared module, so that both paths are really read: the
    // script built into the program and the one in the source tree.
    const auto module = ResourceModule::Load(path, &error);
    // Must stay fatal, because the counts below dereference the module.
    ASSERT_TRUE(module) << error.ToString().toStdString();
    // Eight dialogs; all but the progress window with a German twin.
    EXPECT_EQ(module->DialogCount(), 17) << path.toStdString();
    EXPECT_EQ(module->MenuCount(), 2) << path.toStdString();
  }
}

struct DialogCase {
  const char* name;
  QRect rect;
  std::uint32_t style;  // exactly these style bits
  const char* caption;
};

// QRect takes left, top, width and height, so MAIN is 328 wide and 212 high. A dialog that is not
// listed here is skipped by the frame, unexpected id and bounds tests alike.
const DialogCase kDialogs[] = {
    {"MAIN", {0, 0, 328, 212}, ds::kChild, ""},
    {"PROGRESS", {40, 40, 158, 96}, ds::kCaption | ds::kModalFrame, "ZEL Forumkeeper"},
    {"CONFIRM", {40, 40, 158, 96}, ds::kCaption | ds::kModalFrame, "ZEL Forumkeeper"},
    {"PREVIEW",
     {20, 20, 420, 262},
     ds::kCaption | ds::kSysMenu | ds::kModalFrame,
     "ZEL Forumkeeper - Preview"},
    {"REMAP",
     {44, 39, 254, 132},
     ds::kCaption | ds::kModalFrame,
     "ZEL Forumkeeper - Drive-Remapping"},
    {"PREFERENCES",
     {40, 30, 224, 160},
     ds::kCaption | ds::kModalFrame,
     "ZEL Forumkeeper - Preferences"},
    {"ADDRESPONSE",
     {60, 50, 174, 62},
     ds::kCaption | ds::kSysMenu | ds::kModalFrame,
     "ZEL Forumkeeper - Add Response-Marker"},
    {"KEEPNEWEST",
     {40, 40, 220, 66},
     ds::kCaption | ds::kSysMenu | ds::kModalFrame,
     "ZEL Forumkeeper - Keep Newest Messages"},
    {"ABOUT", {40, 40, 158, 114}, ds::kCaption | ds::kModalFrame, "About ZEL Forumkeeper"},
};

TEST(ResourceScript, EveryDialogHasItsFrameFontAndCaption) {
  for (const DialogCase& d : kDialogs) {
    SCOPED_TRACE(d.name);
    const DialogTemplate* t = FmkeepResources().FindDialog(d.name);
    ASSERT_NE(t, nullptr);
    // Centred dialogs are placed by the program; only the size counts for them.
    if (QByteArray(d.name) == "MAIN" || QByteArray(d.name) == "REMAP") {
      EXPECT_EQ(t->rect, d.rect);
    } else {
      // The left and top values in the table are not compared for these dialogs. PROGRESS, for
      // example, has to be 158 x 96 wherever the script puts it.
      EXPECT_EQ(t->rect.size(), d.rect.size());
    }
    // Compares the whole style, so an extra bit fails as well as a missing one. The control flags
    // further down are treated more loosely.
    EXPECT_EQ(t->style, d.style);
    EXPECT_EQ(t->caption, QString::fromUtf8(d.caption));
    EXPECT_EQ(t->font_points, 8);
    EXPECT_EQ(t->font_face, "MS Sans Serif");
  }
}

struct ControlCase {
  const char* dialog;
  int id;
  ControlKind kind;
  // An empty string is not the same as null: it demands that the control has no text, as for the
  // edit field 212 in MAIN.
  const char* text;  // null: not checked (the program sets it)
  QRect rect;
  // Rows that leave this out get 0, which makes no demand on the flags.
  std::uint32_t flags = 0;  // bits that must be set
};

using K = ControlKind;

// Ids are unique only within a dialog, and 101 occurs in several, so rows are matched by dialog
// and id together. A new control with an id needs a row here, or the test for unexpected ids
// fails.
const ControlCase kControls[] = {
    // The main window.
    {"MAIN", 100, K::kGroupBox, "Conferences", {4, 4, 158, 158}},
    {"MAIN", 101, K::kRadioButton, "Sort by &ID", {8, 14, 70, 12}, cf::kAuto | cf::kGroup},
    {"MAIN", 102, K::kRadioButton, "Sort by &Name", {88, 14, 70, 12}, cf::kAuto},
    {"MAIN",
     111,
     K::kListBox,
     "",
     {8, 28, 150, 100},
     cf::kSort | cf::kOwnerDrawFixed | cf::kHasStrings | cf::kNotify | cf::kNoIntegralHeight},
    {"MAIN", 121, K::kStatic, nullptr, {8, 132, 150, 8}},
    {"MAIN", 131, K::kPushButton, "Select &all", {8, 144, 74, 14}},
    {"MAIN", 132, K::kPushButton, "&Remove selection", {84, 144, 74, 14}},
    {"MAIN", 200, K::kGroupBox, "Conference Settings", {4, 166, 158, 42}},
    {"MAIN", 201, K::kCheckBox, "&Pack Subjects", {8, 178, 150, 12}, cf::kAuto},
    {"MAIN", 211, K::kStatic, "Delete Messages older than", {8, 194, 94, 8}},
    {"MAIN", 212, K::kEdit, "", {104, 192, 20, 12}},
    {"MAIN", 213, K::kScrollBar, "", {126, 192, 9, 12}, cf::kVert},
    {"MAIN", 214, K::kStatic, "Days.", {138, 194, 20, 8}},
    {"MAIN", 300, K::kGroupBox, "Messages of Conference", {166, 4, 158, 204}},
    {"MAIN", 301, K::kStatic, "Subjects:", {170, 16, 150, 8}},
    {"MAIN",
     302,
     K::kListBox,
     "",
     {170, 28, 150, 140},
     cf::kSort | cf::kExtendedSel | cf::kHasStrings | cf::kNotify | cf::kNoIntegralHeight},
    {"MAIN", 311, K::kStatic, nullptr, {170, 172, 150, 8}},
    {"MAIN", 321, K::kStatic, "Oldest:", {170, 184, 34, 8}},
    {"MAIN", 322, K::kStatic, nullptr, {204, 184, 116, 8}},
    {"MAIN", 331, K::kStatic, "Newest:", {170, 196, 34, 8}},
    {"MAIN", 332, K::kStatic, nullptr, {204, 196, 116, 8}},
    // Progress.
    {"PROGRESS", 10, K::kIcon, "1", {66, 4, 21, 20}},
    {"PROGRESS", 101, K::kStatic, nullptr, {4, 32, 150, 8}, cf::kCenter},
    {"PROGRESS", 111, K::kStatic, nullptr, {4, 44, 150, 8}, cf::kCenter},
    {"PROGRESS", 112, K::kStatic, nullptr, {4, 56, 150, 8}, cf::kCenter},
    {"PROGRESS", 121, K::kStatic, nullptr, {4, 68, 150, 8}, cf::kCenter},
    {"PROGRESS", 122, K::kStatic, nullptr, {4, 80, 150, 8}, cf::kCenter},
    // Confirmation.
    {"CONFIRM", 10, K::kIcon, "200", {68, 4, 21, 20}},
    {"CONFIRM", 101, K::kStatic, nullptr, {4, 32, 150, 8}, cf::kCenter},
    {"CONFIRM", 102, K::kStatic, nullptr, {4, 44, 150, 8}, cf::kCenter},
    {"CONFIRM", 1, K::kPushButton, "OK", {26, 60, 50, 14}, cf::kDefault},
    {"CONFIRM", 2, K::kPushButton, "Cancel", {82, 60, 50, 14}},
    {"CONFIRM", 3, K::kPushButton, "Details...", {54, 78, 50, 14}},
    {"PREVIEW", 101, K::kStatic, nullptr, {4, 4, 412, 8}, cf::kNoPrefix},
    {"PREVIEW", 102, K::kCustom, nullptr, {4, 16, 412, 200}},
    {"PREVIEW", 103, K::kStatic, nullptr, {4, 220, 412, 18}, cf::kNoPrefix},
    {"PREVIEW", 201, K::kPushButton, "Save as...", {4, 244, 70, 14}},
    {"PREVIEW", 1, K::kPushButton, "Close", {346, 244, 70, 14}, cf::kDefault},
    // Drive remapping (the 26 lists follow in their own test).
    {"REMAP", 1, K::kPushButton, "OK", {200, 20, 50, 14}, cf::kDefault},
    {"REMAP", 2, K::kPushButton, "Cancel", {200, 38, 50, 14}},
    {"REMAP", 998, K::kPushButton, "&Help", {200, 56, 50, 14}},
    // Preferences.
    {"PREFERENCES", 100, K::kGroupBox, "Database Update", {4, 4, 158, 36}},
    {"PREFERENCES", 101, K::kRadioButton, "&Always", {8, 14, 150, 12}, cf::kAuto | cf::kGroup},
    {"PREFERENCES", 102, K::kRadioButton, "As &required", {8, 26, 150, 12}, cf::kAuto},
    {"PREFERENCES", 200, K::kGroupBox, "Default Conference Settings", {4, 44, 158, 42}},
    {"PREFERENCES", 201, K::kCheckBox, "&Pack Subjects", {8, 54, 150, 12}, cf::kAuto},
    {"PREFERENCES", 211, K::kStatic, "Delete messages older than", {8, 72, 94, 8}},
    {"PREFERENCES", 212, K::kEdit, "", {104, 70, 20, 12}, cf::kBorder},
    {"PREFERENCES", 213, K::kScrollBar, "", {126, 70, 9, 12}, cf::kVert},
    {"PREFERENCES", 214, K::kStatic, "days.", {138, 72, 20, 8}},
    {"PREFERENCES", 300, K::kGroupBox, "Response-Markers", {4, 90, 158, 66}},
    {"PREFERENCES", 301, K::kListBox, "", {8, 102, 86, 50}, cf::kSort | cf::kVScroll | cf::kNotify},
    {"PREFERENCES", 311, K::kPushButton, "A&dd...", {98, 102, 60, 14}},
    {"PREFERENCES", 312, K::kPushButton, "R&emove", {98, 120, 60, 14}},
    {"PREFERENCES", 1, K::kPushButton, "OK", {170, 8, 50, 14}, cf::kDefault},
    {"PREFERENCES", 2, K::kPushButton, "Cancel", {170, 26, 50, 14}},
    {"PREFERENCES", 998, K::kPushButton, "&Help", {170, 44, 50, 14}},
    // Response marker.
    {"ADDRESPONSE", 100, K::kGroupBox, "New Response-Marker", {4, 4, 108, 28}},
    {"ADDRESPONSE", 101, K::kEdit, "", {8, 16, 100, 12}, cf::kBorder},
    {"ADDRESPONSE", 1, K::kPushButton, "OK", {120, 8, 50, 14}, cf::kDefault},
    {"ADDRESPONSE", 2, K::kPushButton, "Cancel", {120, 26, 50, 14}},
    {"ADDRESPONSE", 998, K::kPushButton, "&Help", {120, 44, 50, 14}},
    {"KEEPNEWEST", 101, K::kStatic, "Conference:", {6, 8, 44, 8}},
    {"KEEPNEWEST", 102, K::kStatic, "", {52, 8, 162, 8}},
    {"KEEPNEWEST", 103, K::kStatic, "Keep at &most", {6, 26, 52, 8}},
    {"KEEPNEWEST", 104, K::kEdit, "", {60, 24, 44, 12}, cf::kBorder},
    {"KEEPNEWEST", 105, K::kStatic, "messages (0: no limit).", {108, 26, 106, 8}},
    {"KEEPNEWEST", 1, K::kPushButton, "OK", {50, 46, 50, 14}, cf::kDefault},
    {"KEEPNEWEST", 2, K::kPushButton, "Cancel", {120, 46, 50, 14}},
    // About box.
    {"ABOUT", 10, K::kCustom, nullptr, {4, 4, 150, 46}},
    {"ABOUT", 20, K::kCustom, nullptr, {4, 4, 150, 88}, cf::kHidden},
    {"ABOUT", 1, K::kPushButton, "OK", {54, 96, 50, 14}, cf::kDefault},
};

TEST(ResourceScript, EveryControlHasItsKindTextAndPlace) {
  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(testing::Message() << c.dialog << " control " << c.id);
    const DialogTemplate* d = FmkeepResources().FindDialog(c.dialog);
    ASSERT_NE(d, nullptr);
    const ControlTemplate* t = d->Find(c.id);
    // Leaves the whole test, so the rows after a missing control are not checked in that run.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, c.kind);
    if (c.text) {
      EXPECT_EQ(t->text, QString::fromUtf8(c.text));
    }
    EXPECT_EQ(t->rect, c.rect);
    // Masks out the bits the row does not name. MAIN 101 must have both kAuto and kGroup, while
    // 102 must have kAuto and would also pass with other bits set.
    EXPECT_EQ(t->flags & c.flags, c.flags);
  }
}

// Goes the opposite way to the test above: from the controls in the script to the table, which
// finds additions the table knows nothing of.
TEST(ResourceScript, DialogsHoldNoControlIdsBeyondTheKnownOnes) {
  // A stray or mistyped id would be a control the program never finds.
  for (const DialogCase& d : kDialogs) {
    const DialogTemplate* t = FmkeepResources().FindDialog(d.name);
    ASSERT_NE(t, nullptr);
    for (const ControlTemplate& c : t->controls) {
      // Controls without an id cannot be looked up in the table; the tests of the drive labels and
      // of the statics find them by text or by place.
      if (c.id == platform::ui::kNoId) continue;
      // The 26 drive lists have the ids 101 to 126 and are left out of kControls, as their own
      // test computes their values. In other dialogs the same ids still need a row.
      const bool remap_list = QByteArray(d.name) == "REMAP" && c.id >= 101 && c.id <= 126;
      bool known = remap_list;
      for (const ControlCase& k : kControls)
        known |= QByteArray(k.dialog) == d.name && k.id == c.id;
      // Not fatal, so one run lists the unexpected controls together, each with its line in the
      // script.
      EXPECT_TRUE(known) << d.name << " has an unexpected control " << c.id << " at line "
                         << c.line;
    }
  }
}

TEST(ResourceScript, EveryControlLiesInsideItsDialog) {
  for (const DialogCase& d : kDialogs) {
    const DialogTemplate* t = FmkeepResources().FindDialog(d.name);
    ASSERT_NE(t, nullptr);
    // Control rectangles count from the dialog's own corner, so the area starts at 0, 0 and not at
    // the dialog's position on the screen.
    const QRect client(0, 0, t->rect.width(), t->rect.height());
    for (const ControlTemplate& c : t->controls) {
      // A combo box's rectangle includes its dropped-down list, which may leave the dialog.
      QRect r = c.rect;
      // 12 is taken as the height of the closed box. The lowest drive list starts at 28 + 14 * 6 =
      // 112 and so ends at 124, inside the 132 of REMAP; with its full height of 100 it would
      // reach 212.
      if (c.kind == ControlKind::kComboBox) r.setHeight(12);
      EXPECT_TRUE(client.contains(r))
          << d.name << " line " << c.line << " " << c.text.toStdString();
    }
  }
}

TEST(ResourceScript, RemapHasOneSortedDropDownListPerDriveWithItsLabel) {
  const DialogTemplate* d = FmkeepResources().FindDialog("REMAP");
  ASSERT_NE(d, nullptr);
  // Left edges of the four columns. The drives fill a column of seven from top to bottom before
  // the next begins, which leaves five for the last.
  const int columns[] = {20, 66, 112, 158};
  for (int n = 0; n < 26; ++n) {
    const QString letter = QString(QChar('A' + n)) + ':';
    SCOPED_TRACE(letter.toStdString());
    const ControlTemplate* list = d->Find(101 + n);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, ControlKind::kComboBox);
    // For H:, n is 7, which gives column 1 and row 0: left 66, top 28. For Z:, n is 25, which
    // gives column 3 and row 4: left 158, top 28 + 56 = 84.
    EXPECT_EQ(list->rect, QRect(columns[n / 7], 28 + 14 * (n % 7), 30, 100));
    EXPECT_TRUE(list->flags & cf::kDropDownList);
    EXPECT_TRUE(list->flags & cf::kSort);
    // Its label: a 10 x 8 static without id, left of the list and on its row.
    const ControlTemplate* label = nullptr;
    // The labels carry no id, so the text, such as "C:", is what identifies them. With two matches
    // the later one would be checked.
    for (const ControlTemplate& c : d->controls)
      if (c.kind == ControlKind::kStatic && c.text == letter) label = &c;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->id, platform::ui::kNoId);
    EXPECT_EQ(label->rect.size(), QSize(10, 8));
    // QRect::right() is left + width - 1, so a label 10 wide that starts at 10 has its right edge
    // at 19, clear of a list at 20.
    EXPECT_LE(label->rect.right(), list->rect.left());
    EXPECT_GE(label->rect.top(), list->rect.top());
    // Measured against the closed height of 12 and not the rectangle of the list, whose 100 would
    // let a label several rows lower pass.
    EXPECT_LE(label->rect.bottom(), list->rect.top() + 12);
  }
}

struct StaticCase {
  const char* dialog;
  // A null text still asks for some text; the test only leaves open which.
  const char* text;  // null: any text
  QRect rect;
  ControlKind kind;
};

TEST(ResourceScript, StaticsWithoutIdStandWhereTheyBelong) {
  const StaticCase cases[] = {
      {"REMAP", "Please check BBS-Drive remapping for this Computer", {4, 4, 246, 8}, K::kStatic},
      {"REMAP", "Drive Re-Map", {4, 16, 188, 112}, K::kGroupBox},
      {"ABOUT", nullptr, {4, 54, 150, 8}, K::kStatic},
      {"ABOUT", "ZEL Forumkeeper - Version 1.00", {4, 68, 150, 8}, K::kStatic},
      {"ABOUT", nullptr, {4, 82, 150, 8}, K::kStatic},
  };
  for (const StaticCase& s : cases) {
    // The fallback gives rows without an expected text a readable name in the failure message.
    SCOPED_TRACE(testing::Message() << s.dialog << " " << (s.text ? s.text : "(credit line)"));
    const DialogTemplate* d = FmkeepResources().FindDialog(s.dialog);
    ASSERT_NE(d, nullptr);
    const ControlTemplate* found = nullptr;
    // Without an id, place and kind identify the control, so moving one of these in the script
    // makes the lookup fail rather than a later comparison.
    for (const ControlTemplate& c : d->controls)
      if (c.id == platform::ui::kNoId && c.rect == s.rect && c.kind == s.kind) found = &c;
    ASSERT_NE(found, nullptr);
    // Centring is asked of the static lines only, not of the group box in REMAP.
    if (s.kind == K::kStatic) {
      EXPECT_TRUE(found->flags & cf::kCenter);
    }
    if (s.text) {
      EXPECT_EQ(found->text, QString::fromUtf8(s.text));
    } else {
      EXPECT_FALSE(found->text.isEmpty());
    }
  }
}

TEST(ResourceScript, TheCreditsCoverTheLogoAndTheLinesFromAbove) {
  // Later controls lie on top of earlier ones, so the credits come after what they cover.
  const DialogTemplate* d = FmkeepResources().FindDialog("ABOUT");
  ASSERT_NE(d, nullptr);
  // The number of controls serves as "not found", as no index can reach it. The ASSERT_LT below
  // relies on this before the index is used.
  std::size_t credits = d->controls.size();
  for (std::size_t i = 0; i < d->controls.size(); ++i)
    if (d->controls[i].id == 20) credits = i;
  ASSERT_LT(credits, d->controls.size());
  // What comes after the credits would be drawn over them and so must not touch them. The OK
  // button starts at 96, below the credits, which end at 4 + 88 = 92.
  for (std::size_t i = credits + 1; i < d->controls.size(); ++i)
    EXPECT_FALSE(d->controls[i].rect.intersects(d->controls[credits].rect))
        << "line " << d->controls[i].line;
  // What comes before must lie wholly inside, or part of it would still show beside the credits.
  // The lowest of the lines starts at 82 and ends at 90, within the 92.
  for (std::size_t i = 0; i < credits; ++i)
    EXPECT_TRUE(d->controls[credits].rect.contains(d->controls[i].rect))
        << "line " << d->controls[i].line;
}

}  // namespace
}  // namespace fmkeeptest
