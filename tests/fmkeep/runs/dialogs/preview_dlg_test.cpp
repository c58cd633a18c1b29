// The preview dialog over a demo base served by a real Grail: the plan as a tree with its
// counts in both languages, "Save as..." to text and JSON (and a file that cannot be written),
// the command of the Messages menu, "Details..." from the confirmation, and pictures (English,
// German) saved when ZEL_SCREENSHOT_DIR names a directory.
#include "fmkeep/runs/dialogs/preview_dlg.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <set>
#include <sstream>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/plan_text.h"
#include "fmkeep/runs/dialogs/confirm_dlg.h"
#include "fmkeep/runs/dialogs/run_commands.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/recorder.h"
#include "tests/fmkeep/runs/dialogs/unattended_report.h"
#include "tests/fmkeep/runs/run_host.h"
#include "tests/support/grail_process.h"
#include "tests/support/modal_dialog.h"

namespace runstest {
namespace {

namespace ui = platform::ui;
using fmkeep::TPreviewDlg;
using zeltest::OnModal;

// Counts back from today's day number, so the demo base ages along with the clock and always
// reaches both sides of the 90-day limit.
std::string IsoDaysAgo(int days) {
  return fmkeep::PlanIsoDay(fmkeep::TodayDayNumber() - days);
}

// Reads in binary mode, so line ends are compared as they were written. A file that cannot be
// opened gives an empty string rather than an error, and the callers' comparisons and ASSERTs then
// fail on it.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A demo base of three conferences over the last year, each packed with its limit of 90 days,
// and the markers the demo titles carry.
class PreviewTest : public RunsTest {
 protected:
  // The base class comes first, then the demo fills the base, and only then is it served and its
  // conferences loaded. The language is set last through a virtual call, which reaches an override
  // because SetUp runs after construction.
  void SetUp() override {
    RunsTest::SetUp();
    const zeltest::GrailRun demo = zeltest::RunGrail(
        {"demo", "--db", db.string(), "--seed", "7", "--conferences", "3", "--subjects", "14",
         "--messages", "6", "--from", IsoDaysAgo(365), "--to", IsoDaysAgo(0)});
    // A fatal failure here leaves SetUp at once, and Google Test then skips the test body, so no
    // test runs on a base that was not filled.
    ASSERT_EQ(demo.status, 0) << demo.err;
    Serve();
    LoadConferences(true, 90);
    AddMarkers({"AW:", "Re:", "WG:"});
    host.program.UseGerman = GetParamGerman();
  }
  // English unless a derived fixture says otherwise; the plain TEST_F tests have no parameter to
  // ask.
  virtual bool GetParamGerman() const { return false; }

  // Takes two steps: the plan itself, then the author names, which the deletion leaves of the tree
  // print. A test that compares only counts can call MakeRunPlan alone.
  fmkeep::TPlan Plan() {
    fmkeep::TPlan plan = fmkeep::MakeRunPlan(host, {});
    fmkeep::ReadAuthors(host, plan);
    return plan;
  }
};

// Every node of the tree, "  "-indented by depth.
void Collect(QTreeWidgetItem* item, int depth, std::vector<std::string>& out) {
  // Writes the parent before its children, two spaces per level, so a leaf at depth 2 starts with
  // four spaces. The expected list in the tree test is built in the same order and with the same
  // indent.
  out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                item->text(0).toStdString());
  // Children are reached through the items and not through the rows in sight, so closed branches
  // are listed too.
  for (int i = 0; i < item->childCount(); ++i) Collect(item->child(i), depth + 1, out);
}

// The demo base must give the plan work of every kind, or a test of it proves little.
void AssertEveryKind(const fmkeep::TPlan& plan) {
  // An ASSERT leaves only this helper, not the test that called it; callers therefore wrap the
  // call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_GT(plan.Renames(), 0u);
  ASSERT_GT(plan.Moves(), 0u);
  ASSERT_GT(plan.Deletions(), 0u);
  ASSERT_GT(plan.RemovedSubjects(), 0u);
}

std::vector<std::string> TreeOf(QTreeWidget* tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) Collect(tree->topLevelItem(i), 0, out);
  return out;
}

// One plan is shown in both languages. The handler copies what the dialog shows into locals, and
// the comparison with a list built independently from the plan follows after the dialog has
// closed.
TEST_F(PreviewTest, TheTreeShowsEveryChangeWithItsCounts) {
  const fmkeep::TPlan plan = Plan();
  ASSERT_NO_FATAL_FAILURE(AssertEveryKind(plan));
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    TPreviewDlg dlg(nullptr, plan, german);
    std::vector<std::string> tree;
    std::string heading, totals, caption;
    // The handler has to be set before Execute(), which does not return until the dialog is
    // closed; the click at the handler's end closes it.
    OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
      tree = TreeOf(d.Tree());
      heading = d.GetItemText(TPreviewDlg::kHeading).toStdString();
      totals = d.GetItemText(TPreviewDlg::kTotals).toStdString();
      caption = d.windowTitle().toStdString();
      EXPECT_EQ(d.GetItemText(ui::IDOK).toStdString(), german ? "Schließen" : "Close");
      EXPECT_EQ(d.GetItemText(TPreviewDlg::kSaveAs).toStdString(),
                german ? "Speichern unter..." : "Save as...");
      QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton);
    });
    dlg.Execute();
    EXPECT_EQ(caption, german ? "ZEL Forumkeeper - Vorschau" : "ZEL Forumkeeper - Preview");
    EXPECT_EQ(heading, fmkeep::PlanText(fmkeep::TText::kPlanPreviewHeading, german,
                                        {fmkeep::PlanDay(plan.Today, german),
                                         fmkeep::PlanRunsText(plan, german)}));
    EXPECT_NE(totals.find(std::to_string(plan.Deletions())), std::string::npos) << totals;

    // What the tree must hold, built from the plan: one branch per conference, one node per
    // kind of change with its count, one leaf per change.
    std::vector<std::string> expected;
    const auto t = [german](fmkeep::TPlanText id, std::initializer_list<std::string_view> args) {
      return fmkeep::PlanText(id, german, args);
    };
    // Titles, descriptions and authors are held in code page 1252, while the texts read from the
    // tree are UTF-8. An "ü" is the one byte FC in the plan and the two bytes C3 BC in the node,
    // so a raw comparison would fail on it.
    const auto u = [](const std::string& ansi) { return platform::Cp1252ToUtf8(ansi); };
    const auto n = [](std::size_t v) { return std::to_string(v); };
    for (const fmkeep::TConferencePlan& c : plan.Conferences) {
      expected.push_back(
          t(fmkeep::TText::kPlanConferenceNode,
            {u(c.Description), n(c.ConferenceId), fmkeep::ConferenceSummary(c, german)}));
      // A kind of change without entries gets no branch at all, not a branch with a count of 0;
      // the same holds for merges, deletions and removals below.
      if (!c.Renames.empty()) {
        expected.push_back("  " + t(fmkeep::TText::kPlanRenamesNode, {n(c.Renames.size())}));
        for (const auto& r : c.Renames)
          expected.push_back(
              "    " + t(fmkeep::TText::kPlanRenameItem, {n(r.SubjectId), u(r.From), u(r.To)}));
      }
      if (!c.Merges.empty()) {
        // Two different counts: the merges themselves, then the messages they move.
        expected.push_back("  " + t(fmkeep::TText::kPlanMergesNode,
                                    {n(c.Merges.size()), fmkeep::PlanMessages(c.Moves(), german)}));
        for (const auto& m : c.Merges) {
          expected.push_back("    " + t(fmkeep::TText::kPlanMergeItem,
                                        {n(m.FromSubject), u(m.Title), n(m.ToSubject),
                                         fmkeep::PlanMessages(m.Messages.size(), german)}));
          for (std::uint32_t id : m.Messages)
            expected.push_back("      " + t(fmkeep::TText::kPlanMoveItem, {n(id)}));
        }
      }
      if (!c.Deletions.empty()) {
        expected.push_back("  " +
                           t(fmkeep::TText::kPlanDeletionsNode,
                             {n(c.Deletions.size()), n(c.MessagesBefore), n(c.DeletePercent())}));
        // The loop below expects one leaf for each entry of Deletions, which only matches the tree
        // if the plan's list is whole.
        EXPECT_FALSE(c.ListCut());
        std::uint32_t subject = fmkeep::kNoId;
        // A subject node opens whenever the subject differs from that of the entry before; kNoId
        // makes the first entry open one. Subjects 5, 5, 8 give node 5 with count 2 and two
        // leaves, then node 8 with count 1 and one leaf. This relies on the deletions of a subject
        // standing together: a subject that came back later would get a second node.
        for (std::size_t i = 0; i < c.Deletions.size(); ++i) {
          const auto& d = c.Deletions[i];
          if (d.SubjectId != subject) {
            subject = d.SubjectId;
            std::size_t count = 0;
            // Adds 1 for each match over the whole conference, as the node carries the full count
            // before its first leaf is written.
            for (const auto& e : c.Deletions) count += e.SubjectId == subject;
            expected.push_back("    " + t(fmkeep::TText::kPlanDeletionSubjectItem,
                                          {n(subject), u(std::string(c.TitleOf(d))),
                                           fmkeep::PlanMessages(count, german)}));
          }
          EXPECT_FALSE(plan.AuthorOf(d).empty()) << "authors read from Grail";
          // The leaf is the message text with the reason appended. Each deletion is expected to be
          // for its age, with the conference's cutoff date, since the fixture loads the
          // conferences with a limit in days.
          expected.push_back(
              "      " +
              t(fmkeep::TText::kPlanDeletionItem, {n(d.MessageId), fmkeep::PlanDate(d.Sent, german),
                                                   u(std::string(plan.AuthorOf(d)))}) +
              t(fmkeep::TText::kPlanReasonAge, {fmkeep::PlanDate(c.Cutoff, german)}));
        }
      }
      // The count takes both lists together, and the leaves follow in the order of the run:
      // subjects emptied by packing first, then those emptied by deletion.
      if (c.RemovedSubjects() > 0) {
        expected.push_back("  " + t(fmkeep::TText::kPlanRemovalsNode, {n(c.RemovedSubjects())}));
        for (const auto& r : c.RemovedAfterPacking)
          expected.push_back(
              "    " + t(fmkeep::TText::kPlanRemovalAfterPacking, {n(r.SubjectId), u(r.Title)}));
        for (const auto& r : c.RemovedAfterDeletion)
          expected.push_back(
              "    " + t(fmkeep::TText::kPlanRemovalAfterDeletion, {n(r.SubjectId), u(r.Title)}));
      }
    }
    // Comparing the whole lists also catches nodes that are missing, doubled, surplus or out of
    // order.
    EXPECT_EQ(tree, expected);
  }
}

TEST_F(PreviewTest, SaveAsWritesTextOrJsonAndSaysWhenItCannot) {
  const fmkeep::TPlan plan = Plan();
  TPreviewDlg dlg(nullptr, plan, false);
  const std::filesystem::path text = home.path() / "plan.txt";
  // The upper-case suffix checks that the choice of JSON does not depend on case.
  const std::filesystem::path json = home.path() / "plan.JSON";
  // The directory "missing" is never created, so this file cannot be opened for writing.
  const std::filesystem::path bad = home.path() / "missing" / "plan.txt";
  ui::Recorder rec;
  rec.Answer(ui::IDOK);
  OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
    for (const auto& path : {text, json, bad}) {
      // The chooser stands in for the file dialog. It holds its own copy of the path because the
      // dialog keeps it beyond this pass of the loop.
      d.SetFileChooser([path] { return QString::fromStdString(path.string()); });
      QTest::mouseClick(d.GetButton(TPreviewDlg::kSaveAs), Qt::LeftButton);
    }
    d.SetFileChooser([] { return QString(); });  // the file dialog cancelled
    QTest::mouseClick(d.GetButton(TPreviewDlg::kSaveAs), Qt::LeftButton);
    d.EndDialog(ui::IDOK);
  });
  dlg.Execute();
  EXPECT_EQ(ReadAll(text), fmkeep::PlanToText(plan, false));
  const std::string written = ReadAll(json);
  EXPECT_EQ(written, fmkeep::PlanToJson(plan));
  // Parsing the file as well shows that it is valid JSON; the comparison above only shows that it
  // equals what PlanToJson returns.
  QJsonParseError error;
  const QJsonObject root =
      QJsonDocument::fromJson(QByteArray::fromStdString(written), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(root["totals"]["deletions"].toInt(), static_cast<int>(plan.Deletions()));
  EXPECT_EQ(root["conferences"].toArray().size(), static_cast<int>(plan.Conferences.size()));
  EXPECT_FALSE(std::filesystem::exists(bad));
  // Four clicks, one box: the two saves that work and the cancelled one are silent, and only the
  // path that cannot be written is reported.
  ASSERT_EQ(rec.Boxes().size(), 1u);
  EXPECT_NE(rec.Boxes()[0].text.find("could not be saved"), std::string::npos);
  EXPECT_EQ(rec.Boxes()[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
  EXPECT_TRUE(rec.Problems().empty()) << rec.Problems().front();
}

// Every field path of a JSON value ("conferences[].renames[].from"), arrays by the union of
// their elements.
void FieldPaths(const QJsonValue& v, const std::string& at, std::set<std::string>& out) {
  // Objects add a path for each key, arrays only pass "[]" on to their elements, and plain values
  // end the walk. {"a":[{"b":1}]} gives "a" and "a[].b". An empty array gives nothing below its
  // own name, so the fields of its elements show up only when it has some.
  if (v.isObject()) {
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
      // At the root the prefix is empty and gets no dot, so the paths start with the key itself.
      const std::string path = (at.empty() ? "" : at + ".") + it.key().toStdString();
      out.insert(path);
      FieldPaths(it.value(), path, out);
    }
  } else if (v.isArray()) {
    for (const QJsonValue& e : v.toArray()) FieldPaths(e, at + "[]", out);
  }
}

// The example of README.md and the JSON of a plan with every kind of change hold the same
// fields: the documented schema is the one PREVIEW:JSON prints.
TEST_F(PreviewTest, TheJsonHasTheFieldsReadmeDocuments) {
  const fmkeep::TPlan plan = Plan();
  // Needed for the comparison of fields: a kind of change with an empty list would hide the fields
  // of its elements.
  ASSERT_NO_FATAL_FAILURE(AssertEveryKind(plan));
  const std::string readme = ReadAll(ZEL_SOURCE_DIR "/README.md");
  const std::size_t intro = readme.find("`PREVIEW:JSON` prints one object");
  ASSERT_NE(intro, std::string::npos);
  const std::size_t begin = readme.find("```json\n", intro);
  ASSERT_NE(begin, std::string::npos);
  // The opening fence with its line end is 8 characters long. The search starts behind it, or it
  // would find the opening fence again. With begin 100 and end 150 the body starts at 108 and is
  // 42 characters long.
  const std::size_t end = readme.find("```", begin + 8);
  ASSERT_NE(end, std::string::npos);
  QJsonParseError error;
  const QJsonDocument documented = QJsonDocument::fromJson(
      QByteArray::fromStdString(readme.substr(begin + 8, end - begin - 8)), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  // The demo base's lists are all whole: one subject's list marked as cut shows those fields.
  fmkeep::TPlan with_cut = plan;
  // Only the field names count here, so the id and title need not belong to the demo base. The
  // change is made to a copy.
  with_cut.Conferences.front().CutSubjects.push_back({1, "Daily digest"});
  const QJsonDocument printed =
      QJsonDocument::fromJson(QByteArray::fromStdString(fmkeep::PlanToJson(with_cut)), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  std::set<std::string> documented_fields, printed_fields;
  FieldPaths(documented.object(), "", documented_fields);
  FieldPaths(printed.object(), "", printed_fields);
  EXPECT_EQ(documented_fields, printed_fields);
  // The example's dates are those fmkeep gives for its minutes.
  for (const QJsonValue& c : documented.object()["conferences"].toArray())
    for (const QJsonValue& d : c["deletions"].toArray())
      EXPECT_EQ(d["date"].toString().toStdString(),
                fmkeep::PlanIsoDate(static_cast<std::uint32_t>(d["sent"].toDouble())));
  // Two empty sets would be equal as well; this makes sure that there was something to compare.
  EXPECT_GT(printed_fields.size(), 30u);
}

// The keyboard starts in the tree: the arrows walk it, a click gives it the focus, and Enter
// closes (Close is the default button; "Save as..." is never pressed by it).
TEST_F(PreviewTest, FocusStartsInTheTreeAndEnterCloses) {
  const fmkeep::TPlan plan = Plan();
  TPreviewDlg dlg(nullptr, plan, false);
  bool saved = false;
  // Records that it was called and returns no name, so even a wrongly opened "Save as..." writes
  // nothing.
  dlg.SetFileChooser([&saved] {
    saved = true;
    return QString();
  });
  QWidget* focus_at_start = nullptr;
  QWidget* focus_after_click = nullptr;
  QTreeWidgetItem *first = nullptr, *after_down = nullptr;
  OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
    QTreeWidget* tree = d.Tree();
    // Read before the first key or click, as both can move the focus or the current item.
    focus_at_start = d.focusWidget();
    first = tree->currentItem();
    QTest::keyClick(tree, Qt::Key_Down);
    after_down = tree->currentItem();
    // The focus is first moved away from the tree; without this the check after the click would
    // hold even if the click did nothing.
    d.GetButton(TPreviewDlg::kSaveAs)->setFocus();
    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    // visualItemRect() gives viewport coordinates, and in Qt's item views it is the viewport that
    // takes the mouse events, so the click goes there and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    focus_after_click = d.focusWidget();
    // Sent to the tree, not to the dialog: Enter must get through the focused tree to the default
    // button. Execute() returning IDOK below shows that it did.
    QTest::keyClick(tree, Qt::Key_Return);
  });
  EXPECT_EQ(dlg.Execute(), ui::IDOK);
  EXPECT_EQ(focus_at_start, dlg.Tree());
  EXPECT_EQ(focus_after_click, dlg.Tree());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, dlg.Tree()->topLevelItem(0));
  EXPECT_NE(after_down, first) << "the arrows move through the tree";
  EXPECT_FALSE(saved) << "Enter does not open Save as";
}

// Every row fits the column whole, wherever the tree was scrolled when a branch opened: none
// is cut at the right, also in a plan far longer than the rows in sight.
TEST(PreviewTree, EveryRowFitsTheColumnWhole) {
  fmkeep::TPlan plan;
  plan.Today = fmkeep::TodayDayNumber();
  plan.Deletion = true;
  // Built by hand, without a host: two conferences of 1500 deletions each, one with a wide and one
  // with a narrow description, give more than 3000 rows once all is open.
  for (std::uint32_t c = 1; c <= 2; ++c) {
    fmkeep::TConferencePlan conference;
    conference.ConferenceId = c;
    conference.Description = std::string(60, c == 1 ? 'W' : 'n');
    conference.MessagesBefore = 3000;
    conference.Titles.Set(c, "Foo");
    // The ids run from 10000 to 11499 in the first conference and from 20000 to 21499 in the
    // second, so they never overlap.
    for (std::uint32_t m = 0; m < 1500; ++m)
      conference.Deletions.push_back({c * 10000 + m, c, 1000000, plan.Authors.Add("Anna")});
    plan.Conferences.push_back(conference);
  }
  TPreviewDlg dlg(nullptr, plan, true);
  int rows = 0;
  OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
    QTreeWidget* tree = d.Tree();
    tree->expandAll();
    tree->scrollToBottom();
    // Lets the event loop run, so that layout work still pending after the scrolling is done
    // before the next step.
    QTest::qWait(20);
    // A branch closed and opened again down there, as a user does.
    QTreeWidgetItem* last = tree->topLevelItem(1)->child(0);
    // The plan holds only deletions, so this is the second conference's deletions branch, the one
    // the view has just been scrolled into.
    last->setExpanded(false);
    last->setExpanded(true);
    tree->scrollToBottom();
    QTest::qWait(20);
    tree->scrollToTop();
    QTest::qWait(20);
    const QFontMetrics metrics(tree->font());
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it, ++rows) {
      // The rectangle of a row is the column without the indent of its depth, so deep rows have
      // less room than the column is wide. The branches must be open, as a row in a closed one has
      // no rectangle to measure.
      const QRect rect = tree->visualItemRect(*it);
      EXPECT_GE(rect.width(), metrics.horizontalAdvance((*it)->text(0)))
          << (*it)->text(0).toStdString();
    }
    d.EndDialog(ui::IDOK);
  });
  dlg.Execute();
  // Guards against a loop that saw few rows: the 3000 message leaves plus the nodes above them
  // must all have been measured.
  EXPECT_GT(rows, 3000);
}

// The filter supplies a suffix only where the file name has none, with .txt when no filter is
// known. A dot in a directory name does not count as a suffix, and an empty path stays empty, or a
// cancelled dialog would end up with a file name.
TEST(PreviewFileName, ANameWithoutSuffixTakesThatOfTheChosenFilter) {
  struct Case {
    const char* path;
    const char* filter;
    const char* saved;
  };
  for (const Case& c : {
           Case{"/tmp/plan", "JSON files (*.json)", "/tmp/plan.json"},
           Case{"/tmp/plan", "JSON-Dateien (*.json)", "/tmp/plan.json"},
           Case{"/tmp/plan", "Text files (*.txt)", "/tmp/plan.txt"},
           Case{"/tmp/plan", "", "/tmp/plan.txt"},
           Case{"/tmp/plan.json", "Text files (*.txt)", "/tmp/plan.json"},  // the name decides
           Case{"/tmp/plan.log", "JSON files (*.json)", "/tmp/plan.log"},
           Case{"/tmp/a.dir/plan", "JSON files (*.json)", "/tmp/a.dir/plan.json"},
           Case{"", "JSON files (*.json)", ""},  // cancelled
       }) {
    EXPECT_EQ(TPreviewDlg::WithChosenSuffix(c.path, c.filter).toStdString(), c.saved)
        << c.path << " " << c.filter;
  }
}

TEST_F(PreviewTest, TheMenuCommandShowsThePlanAndChangesNothing) {
  const std::string before = Dump();
  std::size_t conferences = 0;
  OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
    conferences = static_cast<std::size_t>(d.Tree()->topLevelItemCount());
    d.EndDialog(ui::IDOK);
  });
  fmkeep::CmPreview(host);
  // The demo base was made with three conferences, and each has its branch at the top level.
  EXPECT_EQ(conferences, 3u);
  EXPECT_EQ(Dump(), before);
  // The unchanged dump could also come from commands that had no effect; empty lists show that
  // none were sent.
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_TRUE(host.executes.empty());
}

TEST_F(PreviewTest, DetailsFromTheConfirmationThenTheRunDoesThatPlan) {
  // Made before the run, while the base is still unchanged; afterwards the same call would plan
  // from what the run left behind.
  const fmkeep::TPlan expected = fmkeep::MakeRunPlan(host, {});
  std::size_t shown_deletions = 0;
  bool details_enabled = false;
  OnModal<fmkeep::TConfirmDlg>([&](fmkeep::TConfirmDlg& d) {
    details_enabled = d.GetButton(fmkeep::TConfirmDlg::kDetails)->isEnabled();
    // Set inside the confirmation's handler and before the click on "Details...", because that
    // click opens the preview modally and comes back only when it is closed.
    OnModal<TPreviewDlg>([&](TPreviewDlg& p) {
      const std::string totals = p.GetItemText(TPreviewDlg::kTotals).toStdString();
      // Stays 0 when the totals do not name the planned number, which then fails the comparison
      // below if anything is to be deleted.
      shown_deletions = totals.find(std::to_string(expected.Deletions()) + " messages deleted") !=
                                std::string::npos
                            ? expected.Deletions()
                            : 0;
      p.EndDialog(ui::IDOK);
      // Back in the confirmation once the preview has gone.
      QTimer::singleShot(0, &d, [&d] { QTest::mouseClick(d.GetButton(ui::IDOK), Qt::LeftButton); });
    });
    QTest::mouseClick(d.GetButton(fmkeep::TConfirmDlg::kDetails), Qt::LeftButton);
  });
  ui::Recorder rec;
  // Runs for real: the counters are compared with the plan kind by kind, and no skipped step may
  // remain, so the run did what the preview showed.
  const fmkeep::TRunCounters counted = fmkeep::PackAndDelete(host);
  EXPECT_TRUE(details_enabled);
  EXPECT_EQ(shown_deletions, expected.Deletions());
  EXPECT_EQ(counted.MessageDeletes, expected.Deletions());
  EXPECT_EQ(counted.Renames, expected.Renames());
  EXPECT_EQ(counted.Moves, expected.Moves());
  EXPECT_EQ(counted.SubjectDeletes, expected.RemovedSubjects());
  EXPECT_EQ(counted.Skipped, 0u);
}

TEST_F(PreviewTest, DetailsEndTheCountDownOfAnUnattendedRun) {
  host.program.AutoExecute = true;
  // A value that stays if the inner handler is never reached, so the check below cannot pass by
  // accident.
  int count_down_after = -1;
  OnModal<fmkeep::TConfirmDlg>([&](fmkeep::TConfirmDlg& d) {
    OnModal<TPreviewDlg>([&](TPreviewDlg& p) {
      // Kept open for longer than one step, so a count-down still running behind the preview would
      // have had time to move on.
      QTest::qWait(1500);  // past the first step of the count-down
      p.EndDialog(ui::IDOK);
      // Queued, so it runs once the preview has closed and the confirmation is back. The timer is
      // read before Escape, since Escape ends the dialog; with the count-down stopped, a key is
      // what ends the wait.
      QTimer::singleShot(0, &d, [&d, &count_down_after] {
        count_down_after = d.TimerPeriod();
        QTest::keyClick(&d, Qt::Key_Escape);
      });
    });
    QTest::mouseClick(d.GetButton(fmkeep::TConfirmDlg::kDetails), Qt::LeftButton);
  });
  ui::Recorder rec;
  const std::string before = Dump();
  const std::string err = PackAndDeleteReport(host);
  EXPECT_EQ(count_down_after, fmkeep::TConfirmDlg::kBlinkMs) << "it blinks and waits";
  EXPECT_EQ(Dump(), before);
  EXPECT_NE(err.find("cancelled"), std::string::npos) << err;
}

// PreviewTest is already a test fixture, so only the parameter interface is added; the parameter
// is true for German.
class PreviewScreenshotTest : public PreviewTest, public ::testing::WithParamInterface<bool> {
 protected:
  // SetUp calls this, so the host's language matches the one passed to the dialog.
  bool GetParamGerman() const override { return GetParam(); }
};

TEST_P(PreviewScreenshotTest, Save) {
  const std::string out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR").toStdString();
  // An unset variable and an empty one are treated alike. The skip comes after SetUp, so the demo
  // base has been built by then.
  if (out.empty()) GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
  const bool german = GetParam();
  const fmkeep::TPlan plan = Plan();
  TPreviewDlg dlg(nullptr, plan, german);
  bool saved = false;
  OnModal<TPreviewDlg>([&](TPreviewDlg& d) {
    // The first conference's branches open, as a sysop would look at them.
    QTreeWidget* tree = d.Tree();
    QTreeWidgetItem* first = tree->topLevelItem(0);
    // The test for first keeps an empty tree from being dereferenced; the picture is then taken
    // without any open branch.
    for (int i = 0; first && i < first->childCount(); ++i) first->child(i)->setExpanded(true);
    // Gives the opened branches time to be laid out before the picture is taken.
    QTest::qWait(50);
    const QPixmap picture = d.grab();
    saved = !picture.isNull() && picture.save(QString::fromStdString(
                                     out + (german ? "/preview_de.png" : "/preview_en.png")));
    // And scrolled to its end, every branch open.
    tree->expandAll();
    tree->scrollToBottom();
    QTest::qWait(50);
    const QPixmap scrolled = d.grab();
    // If the first picture failed, the second is not written either, and the check at the end
    // reports both cases. Saving does not create the directory, so it must exist.
    saved = saved && scrolled.save(QString::fromStdString(
                         out + (german ? "/preview_scrolled_de.png" : "/preview_scrolled_en.png")));
    d.EndDialog(ui::IDOK);
  });
  dlg.Execute();
  EXPECT_TRUE(saved);
}

// The names make the cases selectable by language, as in Languages/PreviewScreenshotTest.Save/de.
INSTANTIATE_TEST_SUITE_P(Languages, PreviewScreenshotTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "de" : "en"); });

}  // namespace
}  // namespace runstest
