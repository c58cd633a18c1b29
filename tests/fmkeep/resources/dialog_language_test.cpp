// The dialogs in both languages: each German twin (NAME_DE) is its English template with other
// texts, and every text fits its control in both: the labels of the scripts, and the texts
// of the table the program puts into the dialogs' lines, with the largest numbers they take.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRegularExpression>
#include <QStyle>

#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame_window.h"
#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

using fmkeep::TText;
using platform::ui::ControlKind;
using platform::ui::ControlTemplate;
using platform::ui::DialogTemplate;
using platform::ui::TDialog;

const char* const kWithTwins[] = {"MAIN",        "CONFIRM",     "PREVIEW",    "REMAP",
                                  "PREFERENCES", "ADDRESPONSE", "KEEPNEWEST", "ABOUT"};

TEST(DialogLanguages, EachGermanTwinIsItsTemplateWithOtherTexts) {
  for (const char* name : kWithTwins) {
    SCOPED_TRACE(name);
    const DialogTemplate* en = FmkeepResources().FindDialog(fmkeep::DialogName(name, false));
    const DialogTemplate* de = FmkeepResources().FindDialog(fmkeep::DialogName(name, true));
    ASSERT_NE(en, nullptr);
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->rect, en->rect);
    EXPECT_EQ(de->style, en->style);
    EXPECT_EQ(de->font_points, en->font_points);
    EXPECT_EQ(de->font_face, en->font_face);
    ASSERT_EQ(de->controls.size(), en->controls.size());
    for (std::size_t i = 0; i < en->controls.size(); ++i) {
      const ControlTemplate& a = en->controls[i];
      const ControlTemplate& b = de->controls[i];
      SCOPED_TRACE(a.id);
      EXPECT_EQ(b.id, a.id);
      EXPECT_EQ(b.kind, a.kind);
      EXPECT_EQ(b.rect, a.rect);
      EXPECT_EQ(b.flags, a.flags);
      // A control the program fills has no text in either language.
      EXPECT_EQ(b.text.isEmpty(), a.text.isEmpty());
    }
  }
}

// The room TEXT needs in control W of kind KIND, and the room W has for it, in pixels.
struct Room {
  int needed;
  int available;
};

Room RoomFor(const QWidget* w, ControlKind kind, const QString& text) {
  QString shown = text;
  shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  const QFontMetrics fm(w->font());
  Room room{fm.horizontalAdvance(shown), w->contentsRect().width()};
  const QStyle* style = w->style();
  switch (kind) {
    case ControlKind::kCheckBox:
      room.available -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
      break;
    case ControlKind::kRadioButton:
      room.available -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                        style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
      break;
    case ControlKind::kPushButton:
      room.available -= 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
      break;
    case ControlKind::kGroupBox:
      room.available -= 2 * fm.horizontalAdvance(QLatin1Char(' ')) + 8;
      break;
    default:
      break;
  }
  return room;
}

bool Labelled(ControlKind kind) {
  switch (kind) {
    case ControlKind::kStatic:
    case ControlKind::kGroupBox:
    case ControlKind::kPushButton:
    case ControlKind::kRadioButton:
    case ControlKind::kCheckBox:
      return true;
    default:
      return false;
  }
}

// One dialog built as the program builds it (the main window in its frame).
class Built {
 public:
  explicit Built(const QString& name) {
    if (name.startsWith(QStringLiteral("MAIN"))) {
      auto* client = new TDialog(nullptr, name, &FmkeepResources());
      frame_ = std::make_unique<platform::ui::TFrameWindow>(
          nullptr, QStringLiteral("ZEL Forumkeeper"), client, &FmkeepResources());
      ok_ = frame_->Create();
      dialog_ = client;
    } else {
      owned_ = std::make_unique<TDialog>(nullptr, name, &FmkeepResources());
      ok_ = owned_->Create();
      dialog_ = owned_.get();
    }
  }
  bool ok() const { return ok_; }
  TDialog& dialog() { return *dialog_; }

 private:
  std::unique_ptr<platform::ui::TFrameWindow> frame_;
  std::unique_ptr<TDialog> owned_;
  TDialog* dialog_ = nullptr;
  bool ok_ = false;
};

QString Shown(TText id, bool german, const std::vector<std::string>& args = {}) {
  return QString::fromStdString(
      platform::Cp1252ToUtf8(fmkeep::FormatText(fmkeep::Text(id, german), args)));
}

TEST(DialogLanguages, EveryLabelFitsItsControl) {
  for (const char* name : kWithTwins) {
    for (bool german : {false, true}) {
      const QString full = fmkeep::DialogName(name, german);
      SCOPED_TRACE(full.toStdString());
      Built built(full);
      ASSERT_TRUE(built.ok());
      for (const ControlTemplate& c : built.dialog().Template()->controls) {
        if (c.text.isEmpty() || !Labelled(c.kind)) continue;
        const QWidget* w = c.id == platform::ui::kNoId ? nullptr : built.dialog().Control(c.id);
        if (!w) continue;
        const Room room = RoomFor(w, c.kind, c.text);
        EXPECT_LE(room.needed, room.available)
            << c.id << " \"" << c.text.toStdString() << "\" needs " << room.needed << " of "
            << room.available << " pixels";
      }
    }
  }
}

TEST(DialogLanguages, EveryTextTheProgramPutsIntoALineFitsIt) {
  struct Line {
    const char* dialog;
    int id;
    TText text;
    std::vector<std::string> args;  // the largest the program gives
  };
  const std::vector<Line> lines = {
      // The progress window's title line and its two labels.
      {"PROGRESS", 101, TText::kUpdatingConferences, {}},
      {"PROGRESS", 101, TText::kUpdatingSubjects, {}},
      {"PROGRESS", 101, TText::kUpdatingMessages, {}},
      {"PROGRESS", 101, TText::kCreatingStatistics, {}},
      {"PROGRESS", 101, TText::kSearchingMarkers, {}},
      {"PROGRESS", 101, TText::kRemovingMarker, {}},
      {"PROGRESS", 101, TText::kSearchingEqualSubjects, {}},
      {"PROGRESS", 101, TText::kPackingSubjects, {}},
      {"PROGRESS", 101, TText::kDeletingOldMessages, {}},
      {"PROGRESS", 101, TText::kCountingOldMessages, {}},
      {"PROGRESS", 101, TText::kSearchingEmptySubjects, {}},
      {"PROGRESS", 101, TText::kRemovingEmptySubjects, {}},
      {"PROGRESS", 111, TText::kProgressConference, {}},
      {"PROGRESS", 121, TText::kProgressSubject, {}},
      // The confirmation: Grail lists at most 1008 conferences.
      {"CONFIRM", 101, TText::kConfirmSystem, {"1008"}},
      {"CONFIRM", 102, TText::kConfirmSelectedOne, {}},
      {"CONFIRM", 102, TText::kConfirmSelectedMany, {"1008"}},
      // The preview's heading: the longest day and the longest name of the runs (German).
      {"PREVIEW", 101, TText::kPlanPreviewHeading, {"31.12.2099", "Zusammenfassen und L\xF6schen"}},
      // The main window's status lines: 1008 conferences, 1456 subjects each.
      {"MAIN", 121, TText::kSelectionStatus, {"1008", "1008"}},
      {"MAIN", 301, TText::kSubjectCountOne, {}},
      {"MAIN", 301, TText::kSubjectCountMany, {"1456"}},
      {"MAIN", 311, TText::kMessageTotalsOne, {"8191"}},
      // The totals of a selection: the line's 150 units hold three-digit numbers in German
      // (four in English); the line of a larger selection is cut at its end.
      {"MAIN", 311, TText::kMessageTotalsMany, {"999", "999"}},
      {"MAIN", 322, TText::kMessageDate, {"31", "12", "2099", "65535"}},
  };
  for (const Line& line : lines) {
    for (bool german : {false, true}) {
      const QString text = Shown(line.text, german, line.args);
      SCOPED_TRACE(text.toStdString());
      const QString name = line.dialog == std::string("PROGRESS")
                               ? QString::fromLatin1(line.dialog)
                               : fmkeep::DialogName(line.dialog, german);
      Built built(name);
      ASSERT_TRUE(built.ok());
      const QWidget* w = built.dialog().Control(line.id);
      ASSERT_NE(w, nullptr) << line.id;
      const Room room = RoomFor(w, ControlKind::kStatic, text);
      EXPECT_LE(room.needed, room.available)
          << name.toStdString() << " " << line.id << " needs " << room.needed << " of "
          << room.available << " pixels";
    }
  }
}

}  // namespace
}  // namespace fmkeeptest
