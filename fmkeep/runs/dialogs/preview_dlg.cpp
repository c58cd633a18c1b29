/*
 * Shows the plan of a run as a tree and saves it to a file on request. The constructor binds the
 * tree control and the save command; SetupWindow writes the heading and the totals, then Fill
 * turns each conference of the plan into a node with its changes below, and FitColumn sizes the
 * column to the finished rows. Saving does not read the tree: SaveTo builds its output from plan_
 * again, so a change to the rows here leaves the file as it is.
 */
#include "fmkeep/runs/dialogs/preview_dlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <map>

#include "fmkeep/model/plan_text.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/beep.h"
#include "platform/ui/center.h"
#include "platform/ui/message_box.h"

namespace fmkeep {

namespace ui = platform::ui;

namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

std::string Dec(std::uint64_t n) {
  return std::to_string(n);
}

// The plan's titles, descriptions and authors are code page 1252 bytes, while PlanText and Q work
// in UTF-8; without this step umlauts would come out wrong.
std::string Title(std::string_view ansi) {
  return platform::Cp1252ToUtf8(ansi);
}

QTreeWidgetItem* Item(QTreeWidgetItem* parent, const std::string& text) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, Q(text));
  return item;
}

}  // namespace

TPreviewDlg::TPreviewDlg(QWidget* parent, const TPlan& plan, bool german)
    : TDialog(parent, DialogName("PREVIEW", german)), plan_(plan), german_(german) {
  // The tree is made by this factory in place of a stock control, so it has to be bound here,
  // before SetupWindow asks for it through Tree().
  BindControl(kTree, [](QWidget* p, const ui::ControlTemplate&) -> QWidget* {
    auto* tree = new QTreeWidget(p);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setUniformRowHeights(true);
    // The column's width is set once from every row (FitColumn): sized to its contents, the
    // view measured only the rows in sight, cut the others at the right, and changed its
    // scroll bars while it scrolled.
    tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    // A stretched last section would force the only column to the width of the view and override
    // what FitColumn sets.
    tree->header()->setStretchLastSection(false);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return tree;
  });
  OnCommand(kSaveAs, [this] { CmSaveAs(); });
}

QTreeWidget* TPreviewDlg::Tree() const {
  return ControlAs<QTreeWidget>(kTree);
}

void TPreviewDlg::SetupWindow() {
  SetItemText(kHeading, Q(PlanText(TText::kPlanPreviewHeading, german_,
                                   {PlanDay(plan_.Today, german_), PlanRunsText(plan_, german_)})));
  std::string totals = PlanTotalText(plan_, german_);
  if (!plan_.Changes()) totals = PlanText(TText::kPlanNothingChanges, german_);
  SetItemText(kTotals, Q(totals));
  if (auto* label = ControlAs<QLabel>(kTotals)) label->setWordWrap(true);
  Fill();
  // The keyboard starts in the tree: the arrows walk it, Enter closes (the default button).
  FocusControl(kTree);
  // Without a current row the arrow keys would have no place to start from.
  if (QTreeWidget* tree = Tree(); tree && tree->topLevelItemCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(0));
  ui::CenterOnScreen(this);
}

// Rebuilds the tree from plan_; the clear() at the start lets it run again without doubling rows.
// Items belong to the parent they are created with, so nothing here deletes them. Painting is off
// from before the first row until the column is fitted, and any new early return in between would
// have to switch it on again.
void TPreviewDlg::Fill() {
  QTreeWidget* tree = Tree();
  if (!tree) return;
  tree->setUpdatesEnabled(false);
  tree->clear();
  const bool g = german_;
  for (const TConferencePlan& c : plan_.Conferences) {
    auto* conference = new QTreeWidgetItem(tree);
    conference->setText(0, Q(PlanText(TText::kPlanConferenceNode, g,
                                      {Title(c.Description), Dec(c.ConferenceId),
                                       ConferenceSummary(c, plan_.MaxDeletePercent, g)})));
    if (!c.Renames.empty()) {
      QTreeWidgetItem* node =
          Item(conference, PlanText(TText::kPlanRenamesNode, g, {Dec(c.Renames.size())}));
      for (const TPlannedRename& r : c.Renames)
        Item(node,
             PlanText(TText::kPlanRenameItem, g, {Dec(r.SubjectId), Title(r.From), Title(r.To)}));
    }
    // One row per note, so the number in the node's text is the number of notes; a conference
    // without notes gets no node.
    if (const std::vector<std::string> notes = PlanCutNotes(c, g); !notes.empty()) {
      QTreeWidgetItem* node =
          Item(conference, PlanText(TText::kPlanCutNode, g, {Dec(notes.size())}));
      for (const std::string& note : notes) Item(node, note);
    }
    if (!c.Merges.empty()) {
      QTreeWidgetItem* node = Item(
          conference,
          PlanText(TText::kPlanMergesNode, g, {Dec(c.Merges.size()), PlanMessages(c.Moves(), g)}));
      for (const TPlannedMerge& m : c.Merges) {
        QTreeWidgetItem* merge =
            Item(node, PlanText(TText::kPlanMergeItem, g,
                                {Dec(m.FromSubject), Title(m.Title), Dec(m.ToSubject),
                                 PlanMessages(m.Messages.size(), g)}));
        for (std::uint32_t id : m.Messages)
          Item(merge, PlanText(TText::kPlanMoveItem, g, {Dec(id)}));
      }
    }
    if (!c.Deletions.empty()) {
      QTreeWidgetItem* node = Item(conference, PlanDeletionsNode(c, g));
      // By subject, in the order the run comes to them.
      std::vector<std::pair<const TPlannedDeletion*, std::vector<const TPlannedDeletion*>>> groups;
      // Maps a subject id to its index in groups. The map alone would sort by id; the vector keeps
      // the order of first appearance. Deletions in subjects 7, 3, 7 give 7 the index 0 and 3 the
      // index 1; the third emplace finds 7 present, fresh is false, and the message joins group 0.
      // The pointers refer into c.Deletions, which stays unchanged meanwhile.
      std::map<std::uint32_t, std::size_t> group_of;
      for (const TPlannedDeletion& d : c.Deletions) {
        auto [it, fresh] = group_of.emplace(d.SubjectId, groups.size());
        if (fresh) groups.push_back({&d, {}});
        groups[it->second].second.push_back(&d);
      }
      // The first deletion stands for its whole group: all in it share the SubjectId, so one
      // TitleOf lookup is enough.
      for (const auto& [first, list] : groups) {
        QTreeWidgetItem* subject =
            Item(node, PlanText(TText::kPlanDeletionSubjectItem, g,
                                {Dec(first->SubjectId), Title(c.TitleOf(*first)),
                                 PlanMessages(list.size(), g)}));
        for (const TPlannedDeletion* d : list)
          Item(subject, PlanText(TText::kPlanDeletionItem, g,
                                 {Dec(d->MessageId), PlanDate(d->Sent, g),
                                  plan_.AuthorOf(*d).empty() ? PlanText(TText::kPlanNoAuthor, g)
                                                             : Title(plan_.AuthorOf(*d))}) +
                            PlanDeletionReason(c, *d, g));
      }
    }
    if (c.RemovedSubjects() > 0) {
      QTreeWidgetItem* node =
          Item(conference, PlanText(TText::kPlanRemovalsNode, g, {Dec(c.RemovedSubjects())}));
      for (const TPlannedRemoval& r : c.RemovedAfterPacking)
        Item(node,
             PlanText(TText::kPlanRemovalAfterPacking, g, {Dec(r.SubjectId), Title(r.Title)}));
      for (const TPlannedRemoval& r : c.RemovedAfterDeletion)
        Item(node,
             PlanText(TText::kPlanRemovalAfterDeletion, g, {Dec(r.SubjectId), Title(r.Title)}));
    }
    // Only the conference is opened; the nodes below it start collapsed.
    conference->setExpanded(true);
  }
  FitColumn(tree);
  tree->setUpdatesEnabled(true);
}

// Sets the column to the widest row, counting rows still collapsed, so opening a node later needs
// no new fit. With an indentation of 20, margins of 14 and a text 150 pixels wide, a row at depth
// 2 needs 3 * 20 + 150 + 14 = 224. The view's own width is the minimum, so short rows still fill
// it.
void TPreviewDlg::FitColumn(QTreeWidget* tree) {
  const QFontMetrics metrics(tree->font());
  // The branch lines take one indentation per level, the row its margins on both sides.
  const int margins =
      2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
  int width = 0;
  std::function<void(QTreeWidgetItem*, int)> measure = [&](QTreeWidgetItem* item, int depth) {
    width = std::max(width, (depth + 1) * tree->indentation() +
                                metrics.horizontalAdvance(item->text(0)) + margins);
    for (int i = 0; i < item->childCount(); ++i) measure(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) measure(tree->topLevelItem(i), 0);
  tree->setColumnWidth(0, std::max(width, tree->viewport()->width()));
}

// The ending picks the format: .json in any case of letters gives JSON, anything else the text
// form, which alone depends on the language. Returns false only after the user has seen the
// message box.
bool TPreviewDlg::SaveTo(const QString& path) {
  const bool json = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
  const std::string text = json ? PlanToJson(plan_) : PlanToText(plan_, german_);
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or short
  // write leaves an existing file as it was.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) ==
          static_cast<qint64>(text.size()) &&
      file.commit())
    return true;
  // Fetched before cancelWriting, so that the box names the step that failed.
  const QString reason = file.errorString();
  file.cancelWriting();
  ui::MessageBeep(ui::MB_ICONSTOP);
  ui::MessageBox(this,
                 platform::Utf8ToCp1252(PlanText(TText::kPlanSaveFailed, german_,
                                                 {path.toStdString(), reason.toStdString()})),
                 ui::MB_OK | ui::MB_ICONSTOP);
  return false;
}

// Adds an ending only where the name has none: "plan" becomes "plan.json" under a filter
// containing *.json and "plan.txt" under another, while "plan.v2" stays, since "v2" counts as a
// suffix. An empty path, from a cancelled dialog, stays empty, and CmSaveAs then saves nothing.
QString TPreviewDlg::WithChosenSuffix(const QString& path, const QString& filter) {
  if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
  return path + (filter.contains(QStringLiteral("*.json")) ? QStringLiteral(".json")
                                                           : QStringLiteral(".txt"));
}

void TPreviewDlg::CmSaveAs() {
  QString path;
  // A path from chooser_ replaces the file dialog and is used as it is, without an added ending.
  if (chooser_) {
    path = chooser_();
  } else {
    QString filter;
    // The filter is passed by reference and read only inside WithChosenSuffix, after the file
    // dialog has stored the user's choice in it; passed by value, it could be copied while still
    // empty.
    path = WithChosenSuffix(
        QFileDialog::getSaveFileName(this, Q(PlanText(TText::kPlanSaveAs, german_)),
                                     QStringLiteral("fmkeep-plan.txt"),
                                     Q(PlanText(TText::kPlanSaveFilter, german_)), &filter),
        filter);
  }
  if (!path.isEmpty()) (void)SaveTo(path);  // a failure has its message box
}

}  // namespace fmkeep
