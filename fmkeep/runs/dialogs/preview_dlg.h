#pragma once
// The plan of a maintenance run, shown before anything changes: one branch per conference with
// its renames, merges (with the messages they move), deletions (by subject) and removed
// subjects, each node with its count; "Save as..." writes the plan as text or, for a name
// ending in .json, as JSON. Built from the dialog resource "PREVIEW" (German: "PREVIEW_DE").

#include <QString>
#include <functional>

#include "fmkeep/model/plan.h"
#include "platform/ui/dialog.h"

class QTreeWidget;

namespace fmkeep {

class TPreviewDlg : public platform::ui::TDialog {
 public:
  static constexpr int kHeading = 101;
  static constexpr int kTree = 102;
  static constexpr int kTotals = 103;
  static constexpr int kSaveAs = 201;

  TPreviewDlg(QWidget* parent, const TPlan& plan, bool german);

  void SetupWindow() override;

  // Writes the plan to PATH (host path): JSON when the name ends in ".json", text otherwise;
  // through a temporary file renamed into place. False, after a message box, when it failed.
  [[nodiscard]] bool SaveTo(const QString& path);
  // Who picks the file name for "Save as..." (a file dialog unless a test sets it); an empty
  // name saves nothing.
  void SetFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }
  // PATH as the file dialog gave it with the filter the user chose: a name without a suffix
  // gets that of the filter (".json" or ".txt"), so the choice of JSON is not lost.
  static QString WithChosenSuffix(const QString& path, const QString& filter);

  QTreeWidget* Tree() const;

 private:
  void Fill();
  // The column as wide as its widest row, open or not, so no row is cut at the right.
  static void FitColumn(QTreeWidget* tree);
  void CmSaveAs();

  const TPlan& plan_;
  bool german_;
  std::function<QString()> chooser_;
};

}  // namespace fmkeep
