// The preferences dialog, run modally with its real controls: texts in both languages, the day
// count with its spin bar, what OK writes to FMKEEP.INI, Cancel, the marker list and its
// buttons, and Help.
#include "fmkeep/dialogs/preferences_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QtTest/QTest>
#include <ostream>
#include <string>
#include <vector>

#include "fmkeep/dialogs/response_dlg.h"
#include "platform/profile/profile.h"
#include "platform/ui/edit.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/recorder.h"
#include "platform/ui/spin_scroll.h"
#include "tests/fmkeep/dialogs/dialogs_fixture.h"

namespace dlgtest {
namespace {

namespace ui = platform::ui;
using fmkeep::TPreferencesDlg;
using fmkeep::TResponse;
using fmkeep::TResponseDlg;

// A test sets program_ and responses_, and Run lends both to a modal dialog that the test's action
// drives by mouse and keyboard. The dialog works on these objects directly, so after Execute a
// test compares program_, the markers and the keys in FMKEEP.INI with what it expects. Adding a
// marker opens a second modal dialog inside the first, and its action must be registered before
// the click that opens it. Values meant to be shown must be in place before Run, because the
// dialog is built there.
class PreferencesDlgTest : public ProgramFixture {
 protected:
  // Runs the dialog; ACTION drives it and must end it. Returns Execute's result.
  int Run(std::function<void(TPreferencesDlg&)> action) {
    TPreferencesDlg dlg(nullptr, program_, responses_);
    OnModal<TPreferencesDlg>(std::move(action));
    return dlg.Execute();
  }
  // Selecting all first makes the first key replace the old number. Real key presses are used so
  // that the edit's limit of three characters applies, which is how "1234" ends as "123".
  static void Days(TPreferencesDlg& d, const char* text) {
    QLineEdit* edit = d.GetEdit(TPreferencesDlg::kDaysEdit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static ui::TScrollBar* Spin(TPreferencesDlg& d) {
    return d.GetScrollBar(TPreferencesDlg::kDaysSpin);
  }
  // A click on the upper or the lower arrow of the spin bar.
  static void Arrow(TPreferencesDlg& d, bool up) {
    ui::TScrollBar* bar = Spin(d);
    // The click lands one pixel inside the top or bottom edge, in the middle of the width. On a
    // bar 40 pixels high that is y = 1 or y = 38, both within the arrows.
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      QPoint(bar->width() / 2, up ? 1 : bar->height() - 2));
  }
  // The rows in the order shown, which is sorted and differs from the order in responses_ that
  // Markers returns.
  static QStringList Rows(TPreferencesDlg& d) {
    QStringList rows;
    ui::TListBox* list = d.GetListBox(TPreferencesDlg::kMarkers);
    for (int i = 0; i < list->GetCount(); ++i) rows << list->GetString(i);
    return rows;
  }
  // Needs exactly one row with this text, so it cannot be used for a marker that is listed twice.
  // A failed ASSERT leaves only this helper, not the test that called it.
  static void ClickRow(TPreferencesDlg& d, const QString& text) {
    ui::TListBox* list = d.GetListBox(TPreferencesDlg::kMarkers);
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // An item view takes its mouse input through the viewport, and visualItemRect gives its
    // rectangle in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
  }
  // Adds a marker through the Add button and the real marker dialog.
  static void AddMarker(TPreferencesDlg& d, const char* text) {
    // Registered before the click below, because that click does not return until the marker
    // dialog has closed.
    OnModal<TResponseDlg>([text](TResponseDlg& r) {
      QTest::keyClicks(r.GetEdit(TResponseDlg::kEdit), text);
      QTest::keyClick(&r, Qt::Key_Return);
    });
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kAdd), Qt::LeftButton);
  }
  // Numbers and texts in the list's own order, newest first. The texts are copied into strings, so
  // the result stays valid when the list changes later.
  std::vector<std::pair<int, std::string>> Markers() const {
    std::vector<std::pair<int, std::string>> out;
    for (const TResponse& r : responses_) out.emplace_back(r.Number, std::string(r.TextView()));
    return out;
  }
  // The default "<missing>" tells a key that was not written from one that is there but empty.
  std::string Ini(const char* key) const {
    return platform::GetProfileValue("Preferences", key, "<missing>", program_.IniPath);
  }

  // Belongs to the fixture and not to the dialog, so markers added or removed can still be checked
  // after the dialog is gone.
  fmkeep::TResponseList responses_;
};

// One language's caption and its texts as pairs of control id and UTF-8 text.
struct Language {
  bool german;
  const char* caption;
  std::vector<std::pair<int, const char*>> texts;
};
void PrintTo(const Language& l, std::ostream* os) {
  *os << (l.german ? "German" : "English");
}

class PreferencesTextTest : public PreferencesDlgTest,
                            public ::testing::WithParamInterface<Language> {};

// Both language cases use the same preferences, so a difference between them can come only from
// the texts.
TEST_P(PreferencesTextTest, SetupShowsTheLanguageAndThePreferences) {
  const Language& lang = GetParam();
  // Set before Run, since the dialog fills its controls from program_.
  program_.UseGerman = lang.german;
  program_.UpdateAlways = true;
  program_.PackSubjects = false;
  program_.Days = 42;
  Run([&](TPreferencesDlg& d) {
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8(lang.caption));
    // Controls are looked up by number, and the number is added to the message because one loop
    // checks them all.
    for (const auto& [id, text] : lang.texts)
      EXPECT_EQ(d.GetItemText(id), QString::fromUtf8(text)) << "control " << id;
    // One flag drives two buttons: with UpdateAlways set, kAlways is checked and kAsRequired is
    // not.
    EXPECT_TRUE(d.IsButtonChecked(TPreferencesDlg::kAlways));
    EXPECT_FALSE(d.IsButtonChecked(TPreferencesDlg::kAsRequired));
    EXPECT_FALSE(d.IsButtonChecked(TPreferencesDlg::kPack));
    EXPECT_EQ(d.GetItemText(TPreferencesDlg::kDaysEdit), "42");
    // Three characters allow up to 999, more than the bar's 365. The edit and the bar can
    // therefore disagree, which DaysTypedTest covers.
    EXPECT_EQ(qobject_cast<ui::TEdit*>(d.GetEdit(TPreferencesDlg::kDaysEdit))->TextLimit(), 3);
    EXPECT_EQ(Spin(d)->GetMin(), 0);
    EXPECT_EQ(Spin(d)->GetMax(), 365);
    EXPECT_EQ(Spin(d)->GetPosition(), 42);
    // responses_ is empty here, so there is no row to select and Remove must start disabled.
    EXPECT_EQ(d.GetCount(TPreferencesDlg::kMarkers), 0);
    EXPECT_FALSE(d.IsControlEnabled(TPreferencesDlg::kRemove));
    // Centred on the screen.
    ExpectCentred(d);
    d.EndDialog(ui::IDCANCEL);
  });
}

// The ids are written as numbers, so a control that is renumbered in the dialog has to be changed
// in both lists. Ids 1 and 2 are the standard OK and Cancel.
INSTANTIATE_TEST_SUITE_P(Languages, PreferencesTextTest,
                         ::testing::Values(Language{false,
                                                    "ZEL Forumkeeper - Preferences",
                                                    {{100, "Database Update"},
                                                     {101, "&Always"},
                                                     {102, "As &required"},
                                                     {200, "Default Conference Settings"},
                                                     {201, "&Pack Subjects"},
                                                     {211, "Delete messages older than"},
                                                     {214, "days."},
                                                     {300, "Response-Markers"},
                                                     {311, "A&dd..."},
                                                     {312, "R&emove"},
                                                     {1, "OK"},
                                                     {2, "Cancel"},
                                                     {998, "&Help"}}},
                                           Language{true,
                                                    "ZEL Forumkeeper - Vorgaben",
                                                    {{100, "Datenbank Aktualisierung"},
                                                     {101, "&Immer"},
                                                     {102, "Bei &Bedarf"},
                                                     {200, "Konferenz Einstellungen"},
                                                     {201, "Themen &zusammenfassen"},
                                                     {211, "Lösche Nachrichten älter als"},
                                                     {214, "Tage."},
                                                     {300, "Antwort-Markierungen"},
                                                     {311, "Hinzu&fügen..."},
                                                     {312, "&Entfernen"},
                                                     {1, "OK"},
                                                     {2, "Abbrechen"},
                                                     {998, "&Hilfe"}}}),
                         [](const auto& info) { return info.param.german ? "German" : "English"; });

// One step up, then two down, from the middle and from both ends of the range. From 90 that shows
// 91 and then 89. From 365 the step up is lost, giving 365 and 363. From 0 it gives 1, then 0, as
// the second step down is lost.
TEST_F(PreferencesDlgTest, ArrowsStepByOneWithinTheRangeAndNothingElseMovesIt) {
  for (const int start : {90, 365, 0}) {
    program_.Days = static_cast<std::uint16_t>(start);
    // Collected inside the action and compared after Run, because the edit exists only as long as
    // the dialog.
    std::vector<QString> seen;
    Run([&](TPreferencesDlg& d) {
      Arrow(d, true);
      seen.push_back(d.GetItemText(TPreferencesDlg::kDaysEdit));
      Arrow(d, false);
      Arrow(d, false);
      seen.push_back(d.GetItemText(TPreferencesDlg::kDaysEdit));
      // The bar and the edit must hold the same number after the arrows, as each is a separate
      // control.
      EXPECT_EQ(Spin(d)->GetPosition(), seen.back().toInt());
      // Page steps and the thumb change nothing.
      const int before = Spin(d)->GetPosition();
      Spin(d)->triggerAction(QAbstractSlider::SliderPageStepAdd);
      Spin(d)->triggerAction(QAbstractSlider::SliderPageStepSub);
      // The loop reaches this point at 89, 363 or 0, never at 200, so a thumb movement that took
      // effect would show.
      Spin(d)->setSliderPosition(200);
      EXPECT_EQ(Spin(d)->GetPosition(), before);
      EXPECT_EQ(d.GetItemText(TPreferencesDlg::kDaysEdit), QString::number(before));
      d.EndDialog(ui::IDCANCEL);
    });
    // The expected texts after the step up and after the two steps down, chosen by the starting
    // value.
    const std::vector<QString> expected = start == 90    ? std::vector<QString>{"91", "89"}
                                          : start == 365 ? std::vector<QString>{"365", "363"}
                                                         : std::vector<QString>{"1", "0"};
    EXPECT_EQ(seen, expected) << "from " << start;
  }
  // At 0 the lower arrow changes nothing.
  program_.Days = 0;
  // The loop above reaches 0 from 1. Here the dialog opens at 0, so the first click already meets
  // the lower end.
  Run([&](TPreferencesDlg& d) {
    Arrow(d, false);
    EXPECT_EQ(d.GetItemText(TPreferencesDlg::kDaysEdit), "0");
    EXPECT_EQ(Spin(d)->GetPosition(), 0);
    d.EndDialog(ui::IDCANCEL);
  });
}

// A typed day count and the four places it shows up: the edit, the spin bar, program_ and
// FMKEEP.INI. The bar keeps within 0 to 365, while the stored number does not.
struct Typed {
  const char* typed;
  const char* edit;  // what the edit shows (at most three characters)
  int bar;           // the spin bar's position
  std::uint16_t days;
  const char* ini;
};
void PrintTo(const Typed& t, std::ostream* os) {
  *os << '"' << t.typed << '"';
}

class DaysTypedTest : public PreferencesDlgTest, public ::testing::WithParamInterface<Typed> {};

// The bar follows the typing but is held to its range, and OK stores the number from the edit.
// With 999 the bar stands at 365 and both program_ and the file get 999.
TEST_P(DaysTypedTest, TheBarFollowsWithinItsRangeAndOkStoresTheTypedNumber) {
  const Typed& t = GetParam();
  // Both flags start opposite to what the clicks below choose, so the checks after OK prove that
  // the values were really taken over.
  program_.UpdateAlways = true;
  program_.PackSubjects = false;
  EXPECT_EQ(Run([&](TPreferencesDlg& d) {
              Days(d, t.typed);
              EXPECT_EQ(d.GetItemText(TPreferencesDlg::kDaysEdit), t.edit);
              // Checked before OK is clicked, so the bar has to follow while the user types.
              EXPECT_EQ(Spin(d)->GetPosition(), t.bar);
              QTest::mouseClick(d.GetButton(TPreferencesDlg::kAsRequired), Qt::LeftButton);
              QTest::mouseClick(d.GetButton(TPreferencesDlg::kPack), Qt::LeftButton);
              QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
            }),
            ui::IDOK);
  EXPECT_EQ(program_.Days, t.days);
  EXPECT_FALSE(program_.UpdateAlways);
  EXPECT_TRUE(program_.PackSubjects);
  EXPECT_EQ(Ini("Days"), t.ini);
  EXPECT_EQ(Ini("UpdateAlways"), "0");
  EXPECT_EQ(Ini("PackSubjects"), "1");
}

// "-5" puts the bar at 0 but is stored in 16 unsigned bits, 65536 - 5 = 65531, and the file gets
// that number too. The fourth key of "1234" is dropped by the edit, so 123 is what counts
// everywhere.
INSTANTIATE_TEST_SUITE_P(Cases, DaysTypedTest,
                         ::testing::Values(Typed{"999", "999", 365, 999, "999"},
                                           Typed{"-5", "-5", 0, 65531, "65531"},
                                           Typed{"1234", "123", 123, 123, "123"},
                                           Typed{"7", "7", 7, 7, "7"}),
                         [](const auto& info) {
                           // Names of parameterized tests may hold only letters, digits and
                           // underscores, so the minus sign is spelled out: "-5" becomes
                           // Typed_minus5.
                           std::string name = "Typed_";
                           for (const char* c = info.param.typed; *c; ++c)
                             name += *c == '-' ? std::string("minus") : std::string(1, *c);
                           return name;
                         });

TEST_F(PreferencesDlgTest, OkWritesTheThreeKeysAsUnsignedNumbersKeepingTheRestOfTheFile) {
  // The file says 7 days and program_ says 30. The 30 written at the end shows that the dialog
  // takes its values from program_ and not from the file.
  ASSERT_TRUE(zeltest::WriteFile(program_.IniPath,
                                 "[Settings]\r\nLanguage=2\r\n[Preferences]\r\nDays=7\r\n"));
  program_.Days = 30;
  Run([](TPreferencesDlg& d) {
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kAlways), Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(program_.UpdateAlways);
  EXPECT_EQ(Ini("UpdateAlways"), "1");
  // This key was not in the file and its box was not touched, yet OK writes it along with the
  // other two.
  EXPECT_EQ(Ini("PackSubjects"), "0");
  EXPECT_EQ(Ini("Days"), "30");
  // A key in another section must survive the save.
  EXPECT_EQ(platform::GetProfileValue("Settings", "Language", "", program_.IniPath), "2");
}

// Leaves once by the Cancel button and once by Escape, each time after changing all three
// preferences. Both ways must return IDCANCEL and have the same lack of effect.
TEST_F(PreferencesDlgTest, CancelLeavesThePreferencesAndTheFileAlone) {
  program_.UpdateAlways = false;
  program_.PackSubjects = true;
  program_.Days = 90;
  for (const bool escape : {false, true}) {
    EXPECT_EQ(Run([&](TPreferencesDlg& d) {
                QTest::mouseClick(d.GetButton(TPreferencesDlg::kAlways), Qt::LeftButton);
                QTest::mouseClick(d.GetButton(TPreferencesDlg::kPack), Qt::LeftButton);
                Days(d, "5");
                if (escape)
                  QTest::keyClick(&d, Qt::Key_Escape);
                else
                  QTest::mouseClick(d.GetButton(ui::IDCANCEL), Qt::LeftButton);
              }),
              ui::IDCANCEL);
    EXPECT_FALSE(program_.UpdateAlways);
    EXPECT_TRUE(program_.PackSubjects);
    EXPECT_EQ(program_.Days, 90);
    // No file is there beforehand, so this also shows that neither opening nor cancelling the
    // dialog creates one.
    EXPECT_FALSE(std::filesystem::exists(program_.IniPath));
  }
}

TEST_F(PreferencesDlgTest, AFileThatCannotBeWrittenIsReportedAndTheValuesStillHold) {
  // An ordinary file stands where the path needs a directory, so FMKEEP.INI cannot be created
  // below it.
  ASSERT_TRUE(zeltest::WriteFile(dir_ / "blocker", "a file, not a directory"));
  program_.IniPath = (dir_ / "blocker" / "FMKEEP.INI").string();
  ui::Recorder rec;
  rec.Answer(ui::IDOK, "could not be saved");
  // Unlike the dialog for the message limit, this one closes with IDOK even though saving failed,
  // and the new values apply in memory.
  EXPECT_EQ(Run([](TPreferencesDlg& d) {
              Days(d, "44");
              QTest::keyClick(&d, Qt::Key_Return);
            }),
            ui::IDOK);
  EXPECT_EQ(program_.Days, 44);
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  // The order counts: the warning sound comes before the box, which would otherwise hold it back
  // until answered.
  EXPECT_EQ(rec.Sequence(),
            (std::vector<ui::Recorder::Kind>{ui::Recorder::Kind::kBeep, ui::Recorder::Kind::kBox}));
  EXPECT_TRUE(rec.Problems().empty());
}

// Adding B, A, C gives the rows A, B, C, while the list holds C, A, B with the numbers 3, 2, 1,
// because a new marker goes to the front.
TEST_F(PreferencesDlgTest, MarkersShowSortedWhileTheListHoldsThemNewestFirst) {
  QStringList rows;
  std::vector<bool> rows_point_at_their_entries;
  EXPECT_EQ(Run([&](TPreferencesDlg& d) {
              for (const char* text : {"B", "A", "C"}) AddMarker(d, text);
              rows = Rows(d);
              ui::TListBox* list = d.GetListBox(TPreferencesDlg::kMarkers);
              for (int i = 0; i < list->GetCount(); ++i) {
                // A row's item data is the address of its entry in responses_. Sorting must keep
                // text and address together, or the selected row would lead to another marker.
                const auto* r = reinterpret_cast<const TResponse*>(list->GetItemData(i));
                rows_point_at_their_entries.push_back(
                    r && QString::fromStdString(std::string(r->TextView())) == list->GetString(i));
              }
              // Adding markers selects none of them, so Remove stays disabled although the list
              // now has rows.
              EXPECT_FALSE(d.IsControlEnabled(TPreferencesDlg::kRemove));
              d.EndDialog(ui::IDCANCEL);
            }),
            ui::IDCANCEL);
  EXPECT_EQ(rows, (QStringList{"A", "B", "C"}));
  EXPECT_EQ(rows_point_at_their_entries, (std::vector<bool>{true, true, true}));
  // Cancel keeps the markers in memory; the caller reads them back from the file.
  EXPECT_EQ(Markers(), (std::vector<std::pair<int, std::string>>{{3, "C"}, {2, "A"}, {1, "B"}}));
}

// The button state, SelectedMarker and the list's selection have to agree after each step:
// opening, selecting, removing and adding.
TEST_F(PreferencesDlgTest, RemoveIsEnabledOnlyWhileAMarkerIsSelected) {
  responses_.Add(TResponse(1, "Re:"));
  responses_.Add(TResponse(2, "AW:"));
  Run([&](TPreferencesDlg& d) {
    EXPECT_FALSE(d.IsControlEnabled(TPreferencesDlg::kRemove));
    EXPECT_EQ(d.SelectedMarker(), nullptr);
    ClickRow(d, "Re:");
    EXPECT_TRUE(d.IsControlEnabled(TPreferencesDlg::kRemove));
    ASSERT_NE(d.SelectedMarker(), nullptr);
    // "Re:" was added first and is the last in responses_, so number 1 shows that the entry is
    // found through the row and not by the row's position.
    EXPECT_EQ(d.SelectedMarker()->Number, 1);
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kRemove), Qt::LeftButton);
    EXPECT_FALSE(d.IsControlEnabled(TPreferencesDlg::kRemove));
    EXPECT_EQ(d.SelectedMarker(), nullptr);
    // An index of -1 means that no row is selected.
    EXPECT_EQ(d.GetSelIndex(TPreferencesDlg::kMarkers), -1);
    EXPECT_EQ(Rows(d), QStringList{"AW:"});
    // Adding refills the list with nothing selected.
    ClickRow(d, "AW:");
    AddMarker(d, "Fw:");
    EXPECT_FALSE(d.IsControlEnabled(TPreferencesDlg::kRemove));
    EXPECT_EQ(d.SelectedMarker(), nullptr);
    d.EndDialog(ui::IDCANCEL);
  });
  // After "Re:" was removed one marker was left, so "Fw:" got 1 + 1 = 2, the number "AW:" already
  // had. Numbers are not unique once something has been removed.
  EXPECT_EQ(Markers(), (std::vector<std::pair<int, std::string>>{{2, "Fw:"}, {2, "AW:"}}));
}

// Pins down how numbers are given and used. Code that relies on a marker's number must expect
// duplicates after a removal.
TEST_F(PreferencesDlgTest, ANewMarkerTakesTheCountPlusOneAndRemoveTakesTheFirstOfThatNumber) {
  responses_.Add(TResponse(1, "One"));
  responses_.Add(TResponse(2, "Two"));
  responses_.Add(TResponse(3, "Three"));
  Run([&](TPreferencesDlg& d) {
    ClickRow(d, "Two");
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kRemove), Qt::LeftButton);
    AddMarker(d, "New");
    // Removing "Two" leaves two markers, so "New" becomes 2 + 1 = 3 and stands in front of
    // "Three", which has the same number.
    EXPECT_EQ(Markers(),
              (std::vector<std::pair<int, std::string>>{{3, "New"}, {3, "Three"}, {1, "One"}}));
    // The older marker numbered 3 is selected, but the first entry numbered 3 goes.
    ClickRow(d, "Three");
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kRemove), Qt::LeftButton);
    EXPECT_EQ(Rows(d), (QStringList{"One", "Three"}));
    d.EndDialog(ui::IDOK);
  });
  // "New" is gone although "Three" was selected: removal searches by number from the front and
  // stops at the first match.
  EXPECT_EQ(Markers(), (std::vector<std::pair<int, std::string>>{{3, "Three"}, {1, "One"}}));
}

TEST_F(PreferencesDlgTest, EmptyAndRepeatedMarkersAreAddedAndACancelledAddAddsNothing) {
  responses_.Add(TResponse(1, "Re:"));
  Run([&](TPreferencesDlg& d) {
    AddMarker(d, "");
    // The marker dialog cuts the blanks at the end, so this becomes a second "Re:". Duplicates are
    // not refused.
    AddMarker(d, "Re:   ");
    // Done by hand instead of through AddMarker, which confirms with Enter. Here the marker dialog
    // is left with Escape after typing.
    OnModal<TResponseDlg>([](TResponseDlg& r) {
      QTest::keyClicks(r.GetEdit(TResponseDlg::kEdit), "Never");
      QTest::keyClick(&r, Qt::Key_Escape);
    });
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kAdd), Qt::LeftButton);
    EXPECT_EQ(Rows(d), (QStringList{"", "Re:", "Re:"}));
    d.EndDialog(ui::IDCANCEL);
  });
  // The empty marker counts like the others and took number 2, so the repeated "Re:" got 3.
  EXPECT_EQ(Markers(), (std::vector<std::pair<int, std::string>>{{3, "Re:"}, {2, ""}, {1, "Re:"}}));
}

TEST_F(PreferencesDlgTest, HelpOpensTheHelpFileAtContextOne) {
  // Created before Run so that the help call made inside the modal loop is recorded.
  ui::Recorder rec;
  std::string topic;
  Run([&](TPreferencesDlg& d) {
    QTest::mouseClick(d.GetButton(TPreferencesDlg::kHelp), Qt::LeftButton);
    ui::HelpViewer* viewer = ui::HelpViewer::Instance();
    ASSERT_NE(viewer, nullptr);
    // The topic is copied before the viewer is closed, and the viewer is closed before the dialog
    // so that it does not stay open into later tests.
    topic = viewer->CurrentTopicId().toStdString();
    viewer->close();
    d.EndDialog(ui::IDCANCEL);
  });
  ASSERT_EQ(rec.HelpCalls().size(), 1u);
  EXPECT_EQ(rec.HelpCalls()[0].help_file, program_.HelpPath);
  EXPECT_EQ(rec.HelpCalls()[0].help_command, ui::HELP_CONTEXT);
  // The recorded call shows which context was asked for. The topic checked next shows that the
  // help file really leads there.
  EXPECT_EQ(rec.HelpCalls()[0].help_data, 1u);
  EXPECT_EQ(topic, "dialogs") << "the topic that carries context 1";
  EXPECT_TRUE(rec.Boxes().empty());
}

}  // namespace
}  // namespace dlgtest
