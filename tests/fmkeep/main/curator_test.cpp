// The main window against a real Grail: the start-up, the conference list with its marks,
// the settings panel, the subject totals, the preview command, the language, and the close check.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDate>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <tuple>

#include "curator_fixture.h"
#include "fmkeep/model/dates.h"
#include "fmkeep/model/fmkeep_cfg.h"
#include "fmkeep/runs/dialogs/preview_dlg.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"
#include "platform/ui/edit.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/menu.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/spin_scroll.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/small_disk.h"

namespace fmtest {
namespace {

namespace ui = platform::ui;
using namespace fmkeep::main_id;

constexpr char kAdded[] = "New Conferences have been added !\r\nPlease check your settings !";

// Served in this order the conferences get ids 1, 2 and 3, while by name they run 2, 3, 1, so the
// two sort orders differ. The two messages titled Hello form a single subject, and Binaries stays
// empty for the zero cases.
const std::vector<Conference> kBase = {
    {"Chat & Talk", {{"Hello", "2000-03-01T10:00"}, {"Hello", "2000-03-05T12:00"}}},
    {"Allgemeines", {{"Welcome", "1999-12-31T23:00"}}},
    {"Binaries", {}},
};

// Common ground for the window tests. Setting() points into the dialog's own list, so a test can
// read or change a setting without going through the controls.
class CuratorWindowTest : public CuratorTest {
 protected:
  // Serves kBase and starts; the first start makes the settings and says so.
  void StartFresh(bool german = false) {
    ids_ = ServeBase(kBase);
    // The answer has to be queued before Start, because the box comes up while Start is still
    // waiting for the window.
    rec_.Answer(ui::IDOK, german ? "Es wurden neue Konferenzen erstellt" : kAdded);
    ASSERT_TRUE(Start(german));
    // Forgets the start-up notice, so that a test counts just the boxes and beeps it causes
    // itself.
    rec_.Clear();
  }
  fmkeep::TConfSetting* Setting(std::uint32_t id) { return Dlg().SettingList().Find(id); }
  void Select(std::uint32_t id) { ClickRow(RowOf(id)); }
  void Press(Qt::Key key) { QTest::keyClick(Dlg().ConferenceListBox(), key); }
  std::vector<std::uint32_t> ids_;
};

TEST_F(CuratorWindowTest, FirstStartMakesAndSavesTheSettings) {
  ids_ = ServeBase(kBase);
  // Without a settings file every conference counts as new, which is what brings up the notice.
  ASSERT_FALSE(std::filesystem::exists(dir_ / "FMKEEP.CFG"));
  rec_.Answer(ui::IDOK, kAdded);
  ASSERT_TRUE(Start());
  ASSERT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(rec_.Boxes()[0].text, kAdded);
  EXPECT_EQ(rec_.Boxes()[0].caption, "ZEL Forumkeeper");
  // The beep comes before the box, not after it has been answered.
  EXPECT_EQ(rec_.Sequence(), (std::vector{ui::Recorder::Kind::kBeep, ui::Recorder::Kind::kBox}));
  // Every conference has a setting with the defaults, saved to the file.
  const fmkeep::TDecodedSettings saved =
      fmkeep::DecodeSettings(zeltest::ReadFile(dir_ / "FMKEEP.CFG"));
  // Decoded from disk rather than read from the window, so this proves the defaults were written
  // without the user asking.
  ASSERT_EQ(saved.Status, fmkeep::TDecodedSettings::kOk);
  ASSERT_EQ(saved.Settings.size(), 3u);
  for (const auto& s : saved.Settings) {
    EXPECT_EQ(s->MaxAgeDays, 90);
    EXPECT_EQ(s->Pack, 0);
    EXPECT_EQ(s->Selected, 0);
  }
  // The new settings are already saved, so closing now would have nothing to ask about.
  EXPECT_FALSE(Dlg().Modified());
  // Language is stored as a number: 1 for English, 2 for German. The start writes it even when the
  // user has chosen nothing.
  EXPECT_EQ(IniValue("Settings", "Language"), "1");
  EXPECT_TRUE(Frame().isVisible());
  EXPECT_EQ(Text(kSelectionStatus), "0 of 3 Conference(s) selected.");
  // No conference is current yet: the right-hand panels are off.
  EXPECT_FALSE(Dlg().IsControlEnabled(kSubjectList));
  EXPECT_FALSE(Dlg().IsControlEnabled(kDays));
  EXPECT_TRUE(Frame().IsMenuItemChecked(kCmEnglish));
  EXPECT_FALSE(Frame().IsMenuItemChecked(kCmGerman));
}

TEST_F(CuratorWindowTest, RowsSortByIdOrByNameAndShowTheirText) {
  StartFresh();
  EXPECT_EQ(
      ConferenceRows(),
      (std::vector<std::string>{"00001 - Chat & Talk", "00002 - Allgemeines", "00003 - Binaries"}));
  // By name the rows lose their number prefix, and the ids behind them then run 2, 3, 1.
  QTest::mouseClick(Dlg().GetButton(kSortByName), Qt::LeftButton);
  EXPECT_EQ(ConferenceRows(), (std::vector<std::string>{"Allgemeines", "Binaries", "Chat & Talk"}));
  EXPECT_EQ(Dlg().ConferenceRowIds(), (std::vector<std::uint32_t>{ids_[1], ids_[2], ids_[0]}));

  // Ids of more than five digits are printed in full and sort by their text.
  QTest::mouseClick(Dlg().GetButton(kSortById), Qt::LeftButton);
  // Added out of order to show that filling the list sorts it. 12 is padded to 00012, 123456
  // passes five digits uncut, and 4294967294 is close to the top of 32 bits, where a signed
  // conversion would print -2.
  for (std::uint32_t id : {123456u, 12u, 4294967294u}) {
    auto c = std::make_unique<fmkeep::TConference>(id, "Big");
    // The setting is built from the conference while c still owns it; after the move in the next
    // statement c is null.
    Dlg().SettingList().Add(std::make_unique<fmkeep::TConfSetting>(*c, 0, 90, 0));
    Dlg().ConferenceList().Add(std::move(c));
  }
  // The entries were put into the lists behind the window's back, so the rows have to be built
  // again.
  Dlg().FillConferenceList();
  EXPECT_EQ(ConferenceRows(), (std::vector<std::string>{
                                  "00001 - Chat & Talk", "00002 - Allgemeines", "00003 - Binaries",
                                  "00012 - Big", "123456 - Big", "4294967294 - Big"}));
}

TEST_F(CuratorWindowTest, DoubleClickAndSpaceToggleTheMark) {
  StartFresh();
  const std::uint32_t chat = ids_[0], general = ids_[1];
  // A double click, preceded by its single click, must come out as one change of the mark and also
  // make the row current.
  ClickRow(RowOf(general), /*dbl=*/true);
  EXPECT_EQ(Setting(general)->Selected, 1);
  EXPECT_TRUE(Dlg().Modified());
  EXPECT_EQ(Dlg().Model().View.CurrentId, general);
  EXPECT_EQ(Text(kSelectionStatus), "1 of 3 Conference(s) selected.");
  // The space bar toggles the row at the cursor, back and forth.
  Select(chat);
  Press(Qt::Key_Space);
  // Chat joins Allgemeines, which the double click marked, so the count is 2; the second space
  // takes back chat alone.
  EXPECT_EQ(Setting(chat)->Selected, 1);
  EXPECT_EQ(Text(kSelectionStatus), "2 of 3 Conference(s) selected.");
  Press(Qt::Key_Space);
  EXPECT_EQ(Setting(chat)->Selected, 0);
  EXPECT_EQ(Setting(general)->Selected, 1);

  QTest::mouseClick(Dlg().GetButton(kSelectAll), Qt::LeftButton);
  EXPECT_EQ(Text(kSelectionStatus), "3 of 3 Conference(s) selected.");
  QTest::mouseClick(Dlg().GetButton(kRemoveSelection), Qt::LeftButton);
  EXPECT_EQ(Text(kSelectionStatus), "0 of 3 Conference(s) selected.");
}

TEST_F(CuratorWindowTest, ASpaceOnAnEmptyListStillCountsAsAChange) {
  // A base without conferences makes no new settings, so no answer is queued and any box would be
  // a surprise.
  ServeBase({});
  ASSERT_TRUE(Start());
  EXPECT_TRUE(rec_.Boxes().empty()) << "nothing new, nothing said";
  Dlg().ConferenceListBox()->setFocus();
  Press(Qt::Key_Space);
  // There is no row to become current, yet the key press still sets the modified flag below.
  EXPECT_EQ(Dlg().Model().View.CurrentId, fmkeep::kNoId);
  EXPECT_TRUE(Dlg().Modified());
  EXPECT_EQ(Text(kSelectionStatus), "0 of 0 Conference(s) selected.");
}

TEST_F(CuratorWindowTest, MarkedRowsShowARedCheckMark) {
  StartFresh();
  ui::TListBox* list = Dlg().ConferenceListBox();
  // The mark is set directly in the setting, so the row is neither clicked nor made current and no
  // highlight mixes with the colours. The list can't notice such a change, hence the explicit
  // redraw.
  Setting(ids_[0])->Selected = 1;
  list->Redraw();
  const QImage image = list->viewport()->grab().toImage();
  // Counts pixels of exactly pure red; blended edge pixels are left out. QRect's right and bottom
  // are the last pixels inside, so both loops include them.
  auto red_in = [&image](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (image.pixelColor(x, y) == QColor(255, 0, 0)) ++n;
    return n;
  };
  const QRect marked = list->visualItemRect(list->item(RowOf(ids_[0])));
  const QRect plain = list->visualItemRect(list->item(RowOf(ids_[1])));
  const int h = marked.height();
  // The mark is looked for in a square as wide as the row is high, at the row's left edge. The
  // threshold asks for more than a stray pixel without fixing the shape.
  EXPECT_GT(red_in(QRect(marked.left(), marked.top(), h, h)), 3);
  EXPECT_EQ(red_in(plain), 0);
  EXPECT_EQ(Dlg().CheckPen().color(), QColor(255, 0, 0));
}

TEST_F(CuratorWindowTest, TheSettingsPanelEditsTheCurrentConference) {
  StartFresh();
  const std::uint32_t chat = ids_[0];
  Select(chat);
  ASSERT_TRUE(Dlg().IsControlEnabled(kDays));
  EXPECT_EQ(Text(kDays), "90");
  // Filling the day field on selection must not be taken for typing, or merely looking at a
  // conference would make closing ask about saving.
  EXPECT_FALSE(Dlg().Modified()) << "showing the panel changes nothing";

  QTest::mouseClick(Dlg().GetButton(kPack), Qt::LeftButton);
  EXPECT_EQ(Setting(chat)->Pack, 1);
  EXPECT_TRUE(Dlg().Modified());

  QLineEdit* days = Dlg().GetEdit(kDays);
  ui::TScrollBar* spin = Dlg().GetScrollBar(kDaysSpin);
  EXPECT_EQ(qobject_cast<ui::TEdit*>(days)->TextLimit(), 3);
  struct Typed {
    const char* text;
    std::uint16_t stored;
    int shown;
  };
  // Each case gives the typed text, the stored limit and the spin position. The limit is kept as
  // typed in 16 unsigned bits, so "-5" becomes 65536 - 5 = 65531, while the spin stays within 0 to
  // 365: 999 shows as 365 and -5 as 0. Empty or non-numeric text stores 0.
  for (const Typed& t : {Typed{"999", 999, 365}, Typed{"", 0, 0}, Typed{"abc", 0, 0},
                         Typed{"-5", 65531, 0}, Typed{"120", 120, 120}}) {
    // With the old text selected, the first key replaces it. Typing an empty string would send no
    // key at all, so that case deletes the selection with Backspace.
    days->selectAll();
    if (*t.text)
      QTest::keyClicks(days, t.text);
    else
      QTest::keyClick(days, Qt::Key_Backspace);
    EXPECT_EQ(Setting(chat)->MaxAgeDays, t.stored) << "typed '" << t.text << "'";
    EXPECT_EQ(spin->GetPosition(), t.shown) << "typed '" << t.text << "'";
  }
  // The spin works from its position: 999 shows as 365, so up stays 365 and down gives 364.
  days->selectAll();
  QTest::keyClicks(days, "999");
  // Line up starts from the spin's 365, not from the stored 999, and is already at the top. It
  // still writes its position back, which brings the stored limit down to 365.
  Dlg().DispatchScroll(kDaysSpin, ui::TScrollCode::kLineUp, 0);
  EXPECT_EQ(Setting(chat)->MaxAgeDays, 365);
  EXPECT_EQ(Text(kDays), "365");
  Dlg().DispatchScroll(kDaysSpin, ui::TScrollCode::kLineDown, 0);
  EXPECT_EQ(Setting(chat)->MaxAgeDays, 364);
  Dlg().DispatchScroll(kDaysSpin, ui::TScrollCode::kPageUp, 0);
  EXPECT_EQ(Setting(chat)->MaxAgeDays, 364) << "other scroll codes are ignored";
}

// Day limits of four and five digits stand in FMKEEP.CFG (65531 is what typing "-5" stores).
// Shown in the three-digit field they stay whole: making the conference current and leaving it
// changes nothing, and a deletion would count the same old messages as before.
TEST_F(CuratorWindowTest, LongDayLimitsSurviveBeingShown) {
  // The date is counted from today so the case doesn't age. At 800 days the message is younger
  // than the limit of 1000, but it would turn old if the field cut that limit to 100.
  const std::string recent =
      QDate::currentDate().addDays(-800).toString(Qt::ISODate).toStdString() + "T12:00";
  ids_ = ServeBase({{"Chat", {{"Hello", "2000-03-01T10:00"}, {"Hello", "2000-03-05T12:00"}}},
                    {"News", {{"Fresh", recent}}},
                    {"Binaries", {}}});
  // The two 2000 messages in Chat are far younger than 65531 days, roughly 179 years; cut to 655
  // days, the limit would make them old. Binaries keeps an ordinary limit as the row to move to at
  // the end.
  const std::uint16_t limits[] = {65531, 1000, 90};
  fmkeep::TSettingList stored;
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    fmkeep::TConference c(ids_[i], i == 0 ? "Chat" : i == 1 ? "News" : "Binaries");
    stored.Add(std::make_unique<fmkeep::TConfSetting>(c, 0, limits[i], 1));
  }
  // Written before the start with the same ids and names as the base, so the window finds nothing
  // new or renamed and shows no box.
  ASSERT_TRUE(zeltest::WriteFile(dir_ / "FMKEEP.CFG", fmkeep::EncodeSettings(stored)));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(rec_.Boxes().empty()) << rec_.Boxes()[0].text;

  // Clears the recorder first, so box 0 is the one this command shows. No box gives an empty text,
  // which fails the search for the count below.
  auto statistics = [this] {
    rec_.Clear();
    rec_.Answer(ui::IDOK);
    Dlg().DispatchCommand(kCmStatistics);
    return rec_.Boxes().empty() ? std::string() : rec_.Boxes()[0].text;
  };
  const std::string before = statistics();
  EXPECT_NE(before.find("and 0 old Messages"), std::string::npos) << before;

  // Visits just the two limits longer than three digits; selecting the second also leaves the
  // first.
  for (std::size_t i = 0; i < 2; ++i) {
    Select(ids_[i]);
    EXPECT_EQ(Text(kDays), std::to_string(limits[i]));
    EXPECT_EQ(Setting(ids_[i])->MaxAgeDays, limits[i]);
    // The field shows the number from its first digit, too narrow as it is for five.
    QLineEdit* field = Dlg().GetEdit(kDays);
    EXPECT_EQ(field->cursorPosition(), 0);
  }
  // Moving on to Binaries leaves News too, so any write-back on leaving would show in the checks
  // that follow.
  Select(ids_[2]);
  for (std::size_t i = 0; i < ids_.size(); ++i)
    EXPECT_EQ(Setting(ids_[i])->MaxAgeDays, limits[i]) << "conference " << ids_[i];
  EXPECT_FALSE(Dlg().Modified()) << "showing the panel changes nothing";
  // The same text as at the beginning means the same number of old messages under the stored
  // limits.
  EXPECT_EQ(statistics(), before);

  // What the user types is still held to three digits.
  Select(ids_[1]);
  QLineEdit* days = Dlg().GetEdit(kDays);
  days->setFocus();
  // The cursor stands after the last digit of 1000. The text is already past the three-digit
  // limit, so the extra 5 is refused and nothing is cut.
  days->setCursorPosition(4);
  QTest::keyClick(days, '5');
  EXPECT_EQ(Text(kDays), "1000");
  EXPECT_EQ(Setting(ids_[1])->MaxAgeDays, 1000);
  days->selectAll();
  // Replacing the selection makes room for three digits: 4, 5 and 6 go in and the 7 is dropped.
  QTest::keyClicks(days, "4567");
  EXPECT_EQ(Text(kDays), "456");
  EXPECT_EQ(Setting(ids_[1])->MaxAgeDays, 456);
  EXPECT_TRUE(Dlg().Modified());
}

// The program's own help file, in the language chosen: English, German, and back.
TEST_F(CuratorWindowTest, HelpContentsOpenInTheChosenLanguage) {
  std::filesystem::copy_file(ZEL_SOURCE_DIR "/fmkeep/resources/help/FMKEEP.HLP",
                             dir_ / "FMKEEP.HLP");
  // Started in German, so the first pass below picks the language that is already active and the
  // next two make real switches.
  StartFresh(true);
  for (const auto& [command, title, text] :
       {std::tuple{kCmGerman, "ZEL Forumkeeper Hilfe", "Nachrichtendatenbank"},
        std::tuple{kCmEnglish, "ZEL Forumkeeper Help", "message base"},
        std::tuple{kCmGerman, "ZEL Forumkeeper Hilfe", "Nachrichtendatenbank"}}) {
    Dlg().DispatchCommand(command);
    Dlg().DispatchCommand(kCmHelpContents);
    ui::HelpViewer* viewer = ui::HelpViewer::Instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), title);
    EXPECT_EQ(viewer->CurrentTopicId(), "contents");
    EXPECT_TRUE(viewer->Browser()->toPlainText().contains(text)) << title;
  }
  // The viewer is one shared instance, so it is shut here and doesn't stay open into later tests.
  ui::WinHelp(nullptr, "", ui::HELP_QUIT);
}

// "Preview..." of the Messages menu shows the plan of the marked conferences, in the window's
// language; the base stays as it was.
TEST_F(CuratorWindowTest, TheMessagesMenuPreviewsTheMarkedConferences) {
  StartFresh();
  const std::string before = Grail(db_, {"dump", "--json"});
  // Makes sure the dump really holds the messages; two empty dumps would also compare equal at the
  // end.
  ASSERT_NE(before.find("Hello"), std::string::npos) << before;
  ClickRow(RowOf(ids_[0]), /*dbl=*/true);
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    if (german) Frame().DispatchCommand(kCmGerman);
    QAction* item = ui::FindMenuItem(Frame().menuBar(), kCmPreview);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), german ? "&Vorschau..." : "Pre&view...");
    std::string caption;
    std::vector<std::string> conferences;
    // Set up before the command is sent, because the dialog is modal and the command returns once
    // it has ended. The texts are copied out while the dialog still exists.
    zeltest::OnModal<fmkeep::TPreviewDlg>([&](fmkeep::TPreviewDlg& d) {
      caption = d.windowTitle().toStdString();
      for (int i = 0; i < d.Tree()->topLevelItemCount(); ++i)
        conferences.push_back(d.Tree()->topLevelItem(i)->text(0).toStdString());
      d.EndDialog(ui::IDOK);
    });
    Frame().DispatchCommand(kCmPreview);
    EXPECT_EQ(caption, german ? "ZEL Forumkeeper - Vorschau" : "ZEL Forumkeeper - Preview");
    // One entry, as only Chat & Talk was marked by the double click; the other two conferences
    // must not appear.
    ASSERT_EQ(conferences.size(), 1u);
    // Both messages are far past the day limit of 90.
    EXPECT_EQ(
        conferences[0].rfind("Chat & Talk (" + std::string(german ? "Konferenz " : "conference ") +
                                 std::to_string(ids_[0]) + "): ",
                             0),
        0u)
        << conferences[0];
    // The text read from the tree is UTF-8, so the German umlaut is spelled out as its two bytes.
    // Both messages date from 2000, hence 2 of 2 and 100 percent.
    EXPECT_NE(conferences[0].find(german ? "2 von 2 Nachrichten gel\xC3\xB6scht (100 %)"
                                         : "2 of 2 messages deleted (100%)"),
              std::string::npos)
        << conferences[0];
  }
  EXPECT_TRUE(rec_.Boxes().empty());
  EXPECT_EQ(Grail(db_, {"dump", "--json"}), before) << "the preview changed the base";
}

TEST_F(CuratorWindowTest, SubjectTotalsAndDatesInBothLanguages) {
  // The clock is set by faketime when the test runs under it; otherwise today is today.
  StartFresh();
  Select(ids_[0]);
  ui::TListBox* subjects = Dlg().SubjectListBox();
  // Two messages with the same title count as one subject, so there is one row but a total of 2
  // once it is selected.
  ASSERT_EQ(subjects->GetCount(), 1);
  EXPECT_EQ(Text(kSubjectCount), "1 Subject(s):");
  EXPECT_EQ(Text(kTotals), "0 Message(s) in 0 selected Subject(s).");
  // With no subject selected there are no messages to date, and the field is left empty.
  EXPECT_EQ(Text(kOldest), "");
  subjects->setFocus();
  QTest::mouseClick(subjects->viewport(), Qt::LeftButton, {},
                    subjects->visualItemRect(subjects->item(0)).center());
  EXPECT_EQ(Text(kTotals), "2 Message(s) in 1 selected Subject(s).");
  // The ages depend on the day of the run, so they are worked out here with the program's own day
  // numbers instead of being written down.
  const std::int32_t today = fmkeep::TodayDayNumber();
  const std::int32_t march1 = fmkeep::DayNumber(2000, 3, 1);
  EXPECT_EQ(Text(kOldest), "03/01/2000   -   " + std::to_string(today - march1) + " day(s) old");
  // March 5 lies four days after March 1, so the newest message is four days less old than the
  // oldest.
  EXPECT_EQ(Text(kNewest),
            "03/05/2000   -   " + std::to_string(today - march1 - 4) + " day(s) old");
  EXPECT_EQ(Frame().focusWidget(), subjects) << "the focus is back on the subject list";

  Frame().DispatchCommand(kCmGerman);
  // The German text has its own singular: one subject reads Thema, while none reads Themen.
  EXPECT_EQ(Text(kSubjectCount), "1 Thema:");
  EXPECT_EQ(Text(kTotals), "0 Nachricht(en) in 0 gewählten Themen.")
      << "the language change refills the subject list, unselected";
  // The selection is made from code rather than by a click, so the totals are asked for
  // explicitly.
  subjects->SetSel(0, true);
  Dlg().ShowSubjectTotals();
  EXPECT_EQ(Text(kTotals), "2 Nachricht(en) im gewählten Thema.");
  EXPECT_EQ(Text(kOldest), "01.03.2000   -   " + std::to_string(today - march1) + " Tag(e) alt");
}

TEST_F(CuratorWindowTest, GermanLabelsMenuAndSetting) {
  StartFresh(/*german=*/true);
  EXPECT_EQ(IniValue("Settings", "Language"), "2");
  EXPECT_TRUE(Frame().IsMenuItemChecked(kCmGerman));
  struct Label {
    int id;
    const char* german;
  };
  // Checks the labels by their control numbers. The ampersands are part of the text and mark the
  // shortcut letters.
  for (const Label& l :
       {Label{100, "Konferenzen"}, Label{101, "Sortiere nach &ID"}, Label{102, "nach &Name"},
        Label{131, "&Alle auswählen"}, Label{132, "Auswahl auf&heben"},
        Label{200, "Konferenz Einstellungen"}, Label{201, "Themen &zusammenfassen"},
        Label{211, "Lösche Nachrichten älter als"}, Label{214, "Tage."},
        Label{300, "Nachrichten der Konferenz"}, Label{301, "Themen:"}, Label{321, "Älteste:"},
        Label{331, "Neueste:"}})
    EXPECT_EQ(Text(l.id), l.german) << l.id;
  EXPECT_EQ(Text(kSelectionStatus), "0 von 3 Konferenz(en) ausgewählt.");
  // German menu: "Sprache" lists Deutsch first.
  QAction* deutsch = ui::FindMenuItem(Frame().menuBar(), kCmGerman);
  ASSERT_NE(deutsch, nullptr);
  EXPECT_EQ(deutsch->text(), "&Deutsch");
  // Binaries has no messages, which covers the plural used for zero.
  Select(ids_[2]);
  EXPECT_EQ(Text(kSubjectCount), "0 Themen:");

  Frame().DispatchCommand(kCmEnglish);
  EXPECT_EQ(Text(100), "Conferences");
  EXPECT_EQ(Text(kSubjectCount), "0 Subject(s):");
  EXPECT_EQ(IniValue("Settings", "Language"), "1");
  EXPECT_TRUE(Frame().IsMenuItemChecked(kCmEnglish));
  // The language already active changes nothing, not even the file.
  ASSERT_TRUE(platform::WritePrivateProfileString("Settings", "Language", "7", Ini()));
  Frame().DispatchCommand(kCmEnglish);
  // The 7 is a value the program wouldn't write itself. Had the command saved the language again,
  // it would read 1.
  EXPECT_EQ(IniValue("Settings", "Language"), "7");
}

TEST_F(CuratorWindowTest, ARenamedConferenceGetsFreshSettings) {
  ids_ = ServeBase(kBase);
  // Settings of an earlier run: Binaries (id 3) under its old name, marked.
  fmkeep::TSettingList old;
  for (std::size_t i = 0; i < kBase.size(); ++i) {
    // The ids match the base, but the third name doesn't. A setting therefore belongs to an id
    // together with its name, not to the id alone.
    fmkeep::TConference c(ids_[i], i == 2 ? "Binaries (old)" : kBase[i].description);
    old.Add(std::make_unique<fmkeep::TConfSetting>(c, 1, 30, 1));
  }
  ASSERT_TRUE(zeltest::WriteFile(dir_ / "FMKEEP.CFG", fmkeep::EncodeSettings(old)));
  rec_.Answer(ui::IDOK, "The Conferences have been modified !");
  ASSERT_TRUE(Start());
  // One box covers the change, although the conference lost its old setting and got a new one.
  EXPECT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(Setting(ids_[2])->Selected, 0);
  EXPECT_EQ(Setting(ids_[2])->MaxAgeDays, 90);
  EXPECT_EQ(Setting(ids_[0])->MaxAgeDays, 30) << "the others keep theirs";
  // All three were stored as marked; the renamed one came back unmarked, which leaves 2.
  EXPECT_EQ(Text(kSelectionStatus), "2 of 3 Conference(s) selected.");
}

class CloseCheckTest : public CuratorWindowTest {
 protected:
  // Leaves three things to save at closing: the window's place, the sort order and the marks.
  // Marking everything is what sets the modified flag; sorting alone does not lead to the save
  // question.
  void Change() {
    StartFresh();
    Frame().MoveTo(40, 50);
    QTest::mouseClick(Dlg().GetButton(kSortByName), Qt::LeftButton);
    QTest::mouseClick(Dlg().GetButton(kSelectAll), Qt::LeftButton);
    ASSERT_TRUE(Dlg().Modified());
  }
  // Counts the marks in the file on disk, not in the window, to tell whether a save took place.
  // Selected is 0 or 1, so the sum is the number of marked conferences.
  std::uint16_t SavedSelection() {
    const auto saved = fmkeep::DecodeSettings(zeltest::ReadFile(dir_ / "FMKEEP.CFG"));
    std::uint16_t n = 0;
    for (const auto& s : saved.Settings) n += s->Selected;
    return n;
  }
};

TEST_F(CloseCheckTest, YesSavesAndWritesThePlace) {
  Change();
  rec_.Answer(ui::IDYES, "Do you wish to save the current configuration ?");
  EXPECT_TRUE(Close());
  // The question sounds its beep with the same icon type that the box then shows.
  EXPECT_EQ(rec_.Beeps().at(0).beep, ui::MB_ICONQUESTION);
  EXPECT_EQ(rec_.Boxes().at(0).flags, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
  EXPECT_EQ(SavedSelection(), 3);
  // Compared with where the frame really is, not with 40 and 50, as the window system may put it
  // somewhere else.
  EXPECT_EQ(IniValue("Settings", "WinX"), std::to_string(Frame().Position().x()));
  EXPECT_EQ(IniValue("Settings", "WinY"), std::to_string(Frame().Position().y()));
  EXPECT_EQ(IniValue("Settings", "SortOrder"), "1");
  EXPECT_EQ(Dlg().ConferenceList().Count(), 0u) << "the lists are emptied";
}

TEST_F(CloseCheckTest, NoClosesWithoutSaving) {
  Change();
  rec_.Answer(ui::IDNO);
  EXPECT_TRUE(Close());
  // The file from the first start still stands, with no marks in it.
  EXPECT_EQ(SavedSelection(), 0);
  // No refers to the conference settings; the place and the sort order are written all the same.
  EXPECT_EQ(IniValue("Settings", "SortOrder"), "1");
}

TEST_F(CloseCheckTest, CancelKeepsEverything) {
  Change();
  rec_.Answer(ui::IDCANCEL);
  EXPECT_FALSE(Close());
  EXPECT_TRUE(Frame().isVisible());
  EXPECT_TRUE(Dlg().Modified());
  EXPECT_EQ(Dlg().ConferenceList().Count(), 3u);
  EXPECT_EQ(Setting(ids_[0])->Selected, 1);
  // The place is written on the way out, so a cancelled close leaves no trace of it in the INI
  // file.
  EXPECT_EQ(IniValue("Settings", "SortOrder"), "<missing>");
}

TEST_F(CloseCheckTest, AFailedSaveKeepsTheWindowOpen) {
  Change();
  // FMKEEP.CFG cannot be replaced: its place is taken by a directory.
  std::filesystem::remove(dir_ / "FMKEEP.CFG");
  // A directory under the file's name makes the save fail while the rest of the program directory
  // stays writable.
  std::filesystem::create_directory(dir_ / "FMKEEP.CFG");
  // The answers are used in order: first Yes to the question, then OK to the error it leads to.
  rec_.Answer(ui::IDYES);
  rec_.Answer(ui::IDOK);  // the reason the save failed
  EXPECT_FALSE(Close());
  EXPECT_EQ(rec_.Boxes().size(), 2u);
  EXPECT_TRUE(Dlg().Modified());
  EXPECT_TRUE(Frame().isVisible());
  EXPECT_EQ(Dlg().ConferenceList().Count(), 3u);
  // The INI file could have been written, so its missing key shows that the place waits until the
  // settings are saved.
  EXPECT_EQ(IniValue("Settings", "WinX"), "<missing>");
}

TEST_F(CloseCheckTest, UnchangedClosesWithoutAQuestion) {
  StartFresh();
  EXPECT_TRUE(Close());
  EXPECT_TRUE(rec_.Boxes().empty());
  // Sort order 0 is by id. It is written at closing even when nothing was changed.
  EXPECT_EQ(IniValue("Settings", "SortOrder"), "0");
}

// The program directory on a disk that fills up while the window is open.
class FullDiskTest : public CuratorWindowTest {
 protected:
  // The base class makes dir_ first, and the small disk of 262144 bytes is then mounted there.
  // Where mounting isn't possible the test is skipped rather than failed.
  void SetUp() override {
    CuratorWindowTest::SetUp();
    disk_ = std::make_unique<zeltest::SmallDisk>(dir_, 256 * 1024);
    if (!disk_->Mounted()) GTEST_SKIP() << disk_->Why();
  }
  void TearDown() override {
    // The window goes first, so that nothing uses the program directory any more when the disk is
    // taken away.
    CuratorWindowTest::TearDown();
    disk_.reset();
  }
  // Builds the whole expected message, with the INI path and the system's text for a full disk. It
  // is converted to code page 1252, the encoding in which the message is expected.
  std::string NotSaved(bool german) {
    return platform::Utf8ToCp1252(
        (german ? "Die Einstellungen konnten nicht in FMKEEP.INI gespeichert werden:\r\n"
                : "The settings could not be saved in FMKEEP.INI:\r\n") +
        Ini() + ": No space left on device");
  }
  std::unique_ptr<zeltest::SmallDisk> disk_;
};

TEST_F(FullDiskTest, ClosingSaysThePlaceWasNotSaved) {
  StartFresh();
  const std::string before = zeltest::ReadFile(Ini());
  // Changes the sort order but no setting, so closing asks nothing and the single queued answer is
  // for the error.
  QTest::mouseClick(Dlg().GetButton(kSortByName), Qt::LeftButton);
  Frame().MoveTo(40, 50);
  // Filled after the start, because the start-up has to write its own files first.
  ASSERT_TRUE(disk_->Fill());
  rec_.Answer(ui::IDOK, NotSaved(false));
  EXPECT_TRUE(Close()) << "only the place is lost: the window still closes";
  ASSERT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(rec_.Boxes().at(0).flags, ui::MB_OK | ui::MB_ICONSTOP);
  ASSERT_EQ(rec_.Beeps().size(), 1u);
  EXPECT_EQ(rec_.Beeps().at(0).beep, ui::MB_ICONSTOP);
  // The failed write must leave the earlier file whole, not cut short or half replaced.
  EXPECT_EQ(zeltest::ReadFile(Ini()), before);
  EXPECT_EQ(IniValue("Settings", "SortOrder"), "<missing>");
}

TEST_F(FullDiskTest, LanguageSwitchSaysItWasNotSaved) {
  StartFresh();
  ASSERT_TRUE(disk_->Fill());
  // The message is expected in German although the program started in English: the language has
  // already switched when saving it fails.
  rec_.Answer(ui::IDOK, NotSaved(true));
  Frame().DispatchCommand(kCmGerman);
  ASSERT_EQ(rec_.Boxes().size(), 1u);
  EXPECT_EQ(rec_.Boxes().at(0).flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_TRUE(Frame().IsMenuItemChecked(kCmGerman)) << "the session still switches";
  // On disk the language from the start remains, so the switch lasts for this session alone.
  EXPECT_EQ(IniValue("Settings", "Language"), "1");
}

TEST_F(CuratorWindowTest, AnUnattendedStartWithNewConferencesShowsTheWindow) {
  ids_ = ServeBase(kBase);
  // Stands in for the command line and has to be set before Start, which is when the services copy
  // it into the program state.
  services_.auto_execute = true;
  rec_.Answer(ui::IDOK, kAdded);
  ASSERT_TRUE(Start());
  // New conferences have settings nobody has looked at yet, so the start-up drops the automatic
  // run and stays open for the user instead of quitting.
  EXPECT_FALSE(services_.Program().AutoExecute);
  EXPECT_FALSE(services_.QuitRequested());
}

}  // namespace
}  // namespace fmtest
