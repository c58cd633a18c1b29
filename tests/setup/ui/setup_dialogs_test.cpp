// The dialogs one by one: the group search of OPTIONS, the progress bar, the waiting
// animation, the new-directory paths, and the backdrop's bands and lettering.
#include "setup/ui/setup_dialogs.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include "platform/codepage/codepage.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/owner_draw_list.h"
#include "setup/core/backdrop_geometry.h"
#include "setup/ui/directory_picker.h"
#include "tests/setup/ui/setup_ui_fixture.h"

namespace setuptest {
namespace {

namespace ui = platform::ui;

// Each case gives the dialog a default group and a list of groups, then checks the rows (sorted),
// the row chosen and what is enabled. The choice is a prefix search that ignores case and tries
// the second entry before the first: for Grail among Grail and Grail Tools it lands on Grail
// Tools, although the first row matches exactly. Only a default that no row begins with is added
// as a row of its own, as ZEL is beside Main and Games.
TEST_F(SetupWinTest, TheGroupSearchOfOptions) {
  const struct {
    const char* name;
    std::string default_group;
    std::vector<std::string> groups;
    bool enabled, checked;
    std::vector<std::string> rows;
    std::string selected;
  } cases[] = {
      {"no default group", "", {"Main", "Grail"}, false, false, {"Grail", "Main"}, ""},
      {"the second entry first",
       "Grail",
       {"Grail", "Grail Tools"},
       true,
       true,
       {"Grail", "Grail Tools"},
       "Grail Tools"},
      {"a prefix in any case",
       "Zel",
       {"ZEL Forumkeeper"},
       true,
       true,
       {"ZEL Forumkeeper"},
       "ZEL Forumkeeper"},
      {"no list yet", "ZEL Forumkeeper", {}, true, true, {"ZEL Forumkeeper"}, "ZEL Forumkeeper"},
      {"not there: added", "ZEL", {"Main", "Games"}, true, true, {"Games", "Main", "ZEL"}, "ZEL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setup::SetupScript s;
    s.Title = "T";
    s.DestPath = "C:\\ZEL";
    s.DefaultGroup = c.default_group;
    // Mirrors a script without a default group: then the check box is off and disabled, and the
    // list is disabled with it.
    s.AddToGroup = !c.default_group.empty();
    setup::TOptionsDlg dlg(nullptr, s, c.groups, "C:", false);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.IsControlEnabled(300), c.enabled);
    EXPECT_EQ(dlg.IsButtonChecked(300), c.checked);
    EXPECT_EQ(dlg.IsControlEnabled(301), c.checked);
    ui::TComboBox* combo = dlg.GetComboBox(301);
    std::vector<std::string> rows;
    for (int i = 0; i < combo->GetCount(); ++i) rows.push_back(combo->GetString(i).toStdString());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(combo->GetText().toStdString(), c.selected);
    EXPECT_EQ(dlg.GetItemText(201), "C:\\ZEL");
    // Until this call the choice lives in the combo box; TakeChoices copies its text into the
    // script the dialog was built on.
    dlg.TakeChoices();
    EXPECT_EQ(s.Group, c.selected);
    dlg.Destroy();
  }
}

// A click on the box changes the script at once, without TakeChoices, and the list follows it. The
// second click proves the way back, so neither state can stick.
TEST_F(SetupWinTest, TheCheckBoxSwitchesTheGroup) {
  setup::SetupScript s;
  s.DefaultGroup = "ZEL";
  s.AddToGroup = true;
  setup::TOptionsDlg dlg(nullptr, s, {}, "C:", false);
  ASSERT_TRUE(dlg.Create());
  Click(dlg, 300);
  EXPECT_FALSE(s.AddToGroup);
  EXPECT_FALSE(dlg.IsControlEnabled(301));
  Click(dlg, 300);
  EXPECT_TRUE(s.AddToGroup);
  EXPECT_TRUE(dlg.IsControlEnabled(301));
  dlg.Destroy();
}

TEST_F(SetupWinTest, TheBarFillsAndItsTextChangesColour) {
  setup::SetupScript s;
  s.FileCount = 10;
  s.Info = "Copying.";
  setup::TProgressDlg dlg(nullptr, s, false);
  ASSERT_TRUE(dlg.Create());
  // Three of ten files fill three tenths of the width, rounded to the nearest pixel: a bar 200
  // pixels wide would be coloured from 0 to 59.
  dlg.SetDone(3);
  const QImage bar = dlg.BarPicture().toImage();
  ASSERT_FALSE(bar.isNull());
  const int fill = setup::BarFill(3, 10, bar.width());
  EXPECT_EQ(fill, static_cast<int>(std::lround(bar.width() * 0.3)));
  const QColor colour = dlg.BarColour();
  EXPECT_NE(colour, QColor(Qt::white));
  // The samples are taken in row 1, close to the top edge and away from the middle where text
  // goes. Pixels fill - 1 and fill are the last coloured and the first white one, so an error of a
  // single pixel shows.
  EXPECT_EQ(bar.pixelColor(0, 1), colour);
  EXPECT_EQ(bar.pixelColor(fill - 1, 1), colour);
  EXPECT_EQ(bar.pixelColor(fill, 1), QColor(Qt::white));
  EXPECT_EQ(bar.pixelColor(bar.width() - 1, 1), QColor(Qt::white));
  // The text across the middle: white over the filled part, the bar colour over the rest.
  dlg.SetBarText("Forumkeeper...");
  // Five of ten puts the edge in the middle of the bar, so that the centred text lies across it
  // and must show both colours.
  dlg.SetDone(5);
  const QImage text = dlg.BarPicture().toImage();
  bool white_on_bar = false, colour_on_white = false;
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x) {
      const QColor px = text.pixelColor(x, y);
      // The pixel or so around the middle is skipped, since rounding may put the edge on either
      // side. On the left only light pixels count, which leaves out the blended shades at the rims
      // of the letters; on the right anything not white is lettering.
      if (x < text.width() / 2 - 1 && px != colour) white_on_bar |= px.lightness() > 200;
      if (x > text.width() / 2 + 1 && px != QColor(Qt::white)) colour_on_white = true;
    }
  EXPECT_TRUE(white_on_bar);
  EXPECT_TRUE(colour_on_white);
  EXPECT_EQ(dlg.GetItemText(300), "Copying.");
  dlg.Destroy();
}

// The two dialogs differ in the info text and in the language, so the height must differ by
// exactly seven vertical dialog units while the width stays. Control 300 holds the info text and
// is hidden when there is none.
TEST_F(SetupWinTest, WithoutAnInfoTextTheProgressIsShorter) {
  setup::SetupScript with, without;
  with.Info = "Info";
  with.FileCount = without.FileCount = 1;
  setup::TProgressDlg a(nullptr, with, false), b(nullptr, without, true);
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  EXPECT_EQ(a.height() - b.height(), 7 * b.Units().y);
  EXPECT_EQ(a.width(), b.width());
  EXPECT_FALSE(b.Control(300)->isVisible());
  EXPECT_EQ(b.GetItemText(100), "Installationsfortschritt");
  a.Destroy();
  b.Destroy();
}

// For a removable medium the icons run once from 100 to 108 and then swing between 107 and 108
// instead of starting again; otherwise 200 and 201 take turns.
TEST_F(SetupWinTest, TheWaitingAnimationShowsItsFrames) {
  const struct {
    bool removable;
    std::vector<int> icons;
  } cases[] = {{true, {100, 101, 102, 103, 104, 105, 106, 107, 108, 107, 108}},
               {false, {200, 201, 200}}};
  for (const auto& c : cases) {
    setup::TInitWaitDlg dlg(nullptr, "T", false, c.removable);
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.IsTimerRunning(1));
    // The first icon is there before any tick, so eleven expected icons take ten ticks. The ticks
    // are dispatched by hand, which keeps the test independent of the real interval.
    std::vector<int> shown{dlg.GetIconControl(10)->IconId().Number()};
    while (shown.size() < c.icons.size()) {
      dlg.DispatchTimer(1);
      ASSERT_TRUE(dlg.GetIconControl(10)->HasIcon());
      shown.push_back(dlg.GetIconControl(10)->IconId().Number());
    }
    EXPECT_EQ(shown, c.icons);
    EXPECT_EQ(dlg.GetItemText(100), "Initialising Setup, please wait...");
    dlg.Destroy();
    EXPECT_FALSE(dlg.IsTimerRunning(1));
  }
}

TEST(NewDirectory, PathsUnderARootAndADirectory) {
  // A root already ends in a backslash and gets no second one; any other directory needs one put
  // in between.
  EXPECT_EQ(setup::NewDirectoryPath("C:\\", "NAME"), "C:\\NAME");
  EXPECT_EQ(setup::NewDirectoryPath("C:\\APPS", "NAME"), "C:\\APPS\\NAME");
  EXPECT_EQ(setup::NewDirectoryPath("D:\\A\\B", "C"), "D:\\A\\B\\C");
}

TEST_F(SetupWinTest, TheBackdropPaintsItsBandsAndShrinksItsLettering) {
  WriteScript(
      "[Setup]\r\nTopLine(Title)=A long top line for a small screen\r\n"
      "[Files]\r\nA.TXT=A,A,0,0,0\r\n");
  PutOnMedium("A.TXT", "a", false);
  // No Program Manager is running here, so Start brings up the link's message box, and the answer
  // has to be waiting before that.
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  auto win = MakeWin();
  win->Start();
  win->showNormal();  // a 640 x 480 screen
  win->setGeometry(0, 0, 640, 480);
  // The size was changed after Start, so the backdrop is built again for 480 rows; the font height
  // read below belongs to this second build.
  win->BuildBackdrop();
  // The font: the widest height that fits 457 pixels, found in steps of four from 240.
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  const auto width_at = [&](int px) {
    f.setPixelSize(px);
    return QFontMetrics(f).horizontalAdvance(QStringLiteral("A long top line for a small screen"));
  };
  const int h = win->FontHeight();
  EXPECT_LT(h, 240);
  EXPECT_EQ((240 - h) % 4, 0);
  EXPECT_LE(width_at(h), 457);
  // One step larger must no longer fit. Together with the check before it this pins the largest
  // size of the series, not just some size that fits.
  EXPECT_GT(width_at(h + 4), 457);

  const QImage picture = win->grab().toImage();
  ASSERT_EQ(picture.height(), 480);
  const setup::TGradientPalette palette = setup::MakeGradientPalette({0, 0, 255});
  const int band = setup::BandHeight(480);
  ASSERT_EQ(band, 9);
  // Bands count from the top and palette entries from the end, so band 20 shows entry 43 and band
  // 52 entry 11. The 4 added to the row hits the middle of a band nine pixels high: band 20 is
  // read at row 184.
  for (int k : {20, 30, 52}) {
    SCOPED_TRACE(k);
    const setup::TRgb e = palette[static_cast<std::size_t>(63 - k)];
    EXPECT_EQ(picture.pixelColor(600, k * band + 4), QColor(e.Red, e.Green, e.Blue));
  }
  // Row 479 lies in band 53, which starts at row 477 and is cut off after three rows; 63 - 53
  // gives entry 10.
  EXPECT_EQ(picture.pixelColor(600, 479), QColor(0, 0, palette[10].Blue));  // the last band shown
}

// Two letters a line leave plenty of width, so here the height sets the limit: both lines together
// must fit 480 rows. The size found fits and the next one up, four pixels more, does not.
TEST_F(SetupWinTest, TwoLinesTooTallShrinkAlthoughTheyAreNarrow) {
  WriteScript(
      "[Setup]\r\nTopLine(Title)=Ab\r\nBottomLine(Version)=Cd\r\n[Files]\r\nA.TXT=A,A,0,0,0\r\n");
  PutOnMedium("A.TXT", "a", false);
  rec_.Answer(ui::IDOK, "Can't start DDE-Conversation!");
  auto win = MakeWin();
  win->Start();
  win->showNormal();  // a 640 x 480 screen
  win->setGeometry(0, 0, 640, 480);
  win->BuildBackdrop();
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  f.setPixelSize(win->FontHeight());
  EXPECT_LE(QFontMetrics(f).height() * 2, 480);
  EXPECT_LT(win->FontHeight(), 240);
  f.setPixelSize(win->FontHeight() + 4);
  EXPECT_GT(QFontMetrics(f).height() * 2, 480);
}

}  // namespace
}  // namespace setuptest
