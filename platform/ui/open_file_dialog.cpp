/*
 * Lets the user pick a directory by DOS path. The place is kept as a drive letter, the open levels
 * below its root and the subdirectories of the last level; ChangeDirectory replaces all three
 * together, and Fill rebuilds the controls from them. List and drive events turn a row or letter
 * into a path and go back through ChangeDirectory, so a refused path leaves the old place
 * standing.
 */
#include "platform/ui/open_file_dialog.h"

#include <QKeyEvent>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/owner_draw_list.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

bool IsDirectory(const fs::path& p) {
  // The error_code overload makes a missing or unreadable path count as no directory instead of
  // throwing.
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The subdirectories of HOST_DIR that have a DOS name, in the order the lists sort rows.
std::vector<std::string> SubdirectoriesOf(const fs::path& host_dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the loop without an exception, so an unreadable directory gives an empty or
  // shorter list.
  for (fs::directory_iterator it(host_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    const std::string utf8 = it->path().filename().string();
    if (utf8.empty() || utf8[0] == '.') continue;
    const std::string ansi = Utf8ToCp1252(utf8);
    // A name the DOS side cannot write back is left out.
    if (ansi.empty() || Cp1252ToUtf8(ansi) != utf8 ||
        ansi.find_first_of("\\:") != std::string::npos)
      continue;
    names.push_back(ansi);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareRowText(QString::fromStdString(Cp1252ToUtf8(a)),
                          QString::fromStdString(Cp1252ToUtf8(b))) < 0;
  });
  return names;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TOpenFileDialog::TOpenFileDialog(QWidget* parent, const ResId& template_name, std::string start_dir,
                                 const ResourceModule* module)
    : TDialog(parent, template_name, module), start_dir_(std::move(start_dir)) {
  // Both refill the list that notified: they run once its signal has returned.
  OnNotify(kDirList, TNotify::kDblClick, [this] {
    // The row is read now, since the selection may have changed by the time the queued call runs.
    // Passing this as context drops the call if the dialog is destroyed first.
    const int row = GetSelIndex(kDirList);
    QMetaObject::invokeMethod(
        this, [this, row] { OpenDirectoryRow(row); }, Qt::QueuedConnection);
  });
  OnNotify(kDriveList, TNotify::kSelChange, [this] {
    TComboBox* drives = GetComboBox(kDriveList);
    if (!drives) return;
    const int row = drives->GetSelIndex();
    if (row < 0) return;
    // Fill stored the drive letter as the row's item data, so the displayed text need not be
    // parsed.
    const char letter = static_cast<char>(drives->GetItemData(row));
    QMetaObject::invokeMethod(
        this,
        [this, letter] {
          if (!ChangeDirectory(std::string(1, letter) + ":\\")) Fill();  // back to the open drive
        },
        Qt::QueuedConnection);
  });
}

void TOpenFileDialog::SetupWindow() {
  // A directory picker shows no files; a zero-sized list would still cover the dialog.
  ShowControl(kFileList, false);
  if (!ChangeDirectory(start_dir_)) {
    const std::string root =
        start_dir_.size() >= 2 && start_dir_[1] == ':' ? start_dir_.substr(0, 2) + "\\" : "C:\\";
    if (!ChangeDirectory(root)) ChangeDirectory("C:\\");
  }
  Fill();
}

std::string TOpenFileDialog::CurrentDirectory() const {
  std::string path = std::string(1, drive_) + ":";
  // Only a root ends in a backslash: no levels on drive C give C:\, while levels A and B give
  // C:\A\B.
  if (levels_.empty()) return path + "\\";
  for (const std::string& level : levels_) path += "\\" + level;
  return path;
}

bool TOpenFileDialog::ChangeDirectory(const std::string& dos_dir) {
  const std::optional<DosPathParts> parts = SplitDosPath(dos_dir);
  if (!parts) return false;
  const std::optional<fs::path> host = ToHostPath(dos_dir);
  // Every check that can refuse the path comes before the first member is assigned.
  if (!host || !IsDirectory(*host)) return false;
  const std::optional<Drive> drive = FindDrive(parts->drive);
  if (!drive) return false;
  // The host spelling of each level, as the DOS path of the directory found shows it.
  std::vector<std::string> levels;
  // The path found is used only if it comes back under the requested drive letter; otherwise the
  // components as given are kept, so that drive_ and levels_ stay on the same drive.
  if (const std::optional<std::string> found = ToDosPath(*host);
      found && found->size() >= 2 &&
      std::toupper(static_cast<unsigned char>((*found)[0])) == parts->drive) {
    const std::optional<DosPathParts> found_parts = SplitDosPath(*found);
    if (found_parts) levels = found_parts->components;
  } else {
    levels = parts->components;
  }
  drive_ = parts->drive;
  levels_ = std::move(levels);
  subdirs_ = SubdirectoriesOf(*host);
  // Before the controls exist only the state changes; SetupWindow fills them later.
  if (IsCreated() || Control(kDirList)) Fill();
  return true;
}

// The row order is a contract with OpenDirectoryRow and Fill: the drive root first, then the open
// levels, then the subdirectories.
std::vector<std::string> TOpenFileDialog::DirectoryRows() const {
  std::vector<std::string> rows;
  rows.push_back(Lower(std::string(1, drive_)) + ":\\");
  for (const std::string& level : levels_) rows.push_back(level);
  for (const std::string& sub : subdirs_) rows.push_back(sub);
  return rows;
}

bool TOpenFileDialog::OpenDirectoryRow(int index) {
  // With levels A and B there are three open rows: row 0 is the root, row 1 reopens C:\A, row 2
  // reopens C:\A\B, and row 3 is the first subdirectory.
  const int open_rows = static_cast<int>(levels_.size()) + 1;
  if (index < 0) return false;
  if (index < open_rows) {
    std::string path = std::string(1, drive_) + ":";
    if (index == 0) path += "\\";
    for (int i = 0; i < index; ++i) path += "\\" + levels_[static_cast<std::size_t>(i)];
    return ChangeDirectory(path);
  }
  const std::size_t sub = static_cast<std::size_t>(index - open_rows);
  if (sub >= subdirs_.size()) return false;
  std::string path = CurrentDirectory();
  // A root already ends in a backslash; a second one must not be added.
  if (path.back() != '\\') path += "\\";
  return ChangeDirectory(path + subdirs_[sub]);
}

void TOpenFileDialog::Fill() {
  if (TListBox* dirs = GetListBox(kDirList)) {
    dirs->ClearList();
    const std::vector<std::string> rows = DirectoryRows();
    const std::size_t open_rows = levels_.size() + 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Open levels step in one by one; the subdirectories stand one step below the last.
      const std::size_t depth = i < open_rows ? i : open_rows;
      // Two spaces per step: with levels A and B the open rows are indented by 0, 2 and 4, the
      // subdirectories by 6.
      const QString text = QString(static_cast<int>(depth) * 2, QLatin1Char(' ')) +
                           QString::fromStdString(Cp1252ToUtf8(rows[i]));
      dirs->InsertString(-1, text, i);
    }
    // Selects the deepest open level, which is the current directory.
    dirs->SetSelIndex(static_cast<int>(open_rows) - 1);
  }
  if (TListBox* files = GetListBox(kFileList)) files->ClearList();
  if (TComboBox* drives = GetComboBox(kDriveList)) {
    drives->ClearList();
    for (const Drive& d : LoadDriveTable()) {
      const int row =
          drives->InsertString(-1, QString::fromStdString(Lower(std::string(1, d.letter)) + ":"),
                               static_cast<TItemData>(static_cast<unsigned char>(d.letter)));
      if (d.letter == drive_) drives->SetSelIndex(row);
    }
  }
  SetItemTextAnsi(kDirLabel, CurrentDirectory());
}

void TOpenFileDialog::keyPressEvent(QKeyEvent* event) {
  // Enter in the directory list opens the row, as in the old dialog; elsewhere it is OK.
  TListBox* dirs = GetListBox(kDirList);
  if (dirs && dirs->hasFocus() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    const int row = dirs->GetSelIndex();
    const int open_row = static_cast<int>(levels_.size());
    // On the current directory's own row there is nothing to open, so Enter falls through to the
    // base dialog. On another row the event ends here, even if the directory cannot be opened.
    if (row >= 0 && row != open_row) {
      OpenDirectoryRow(row);
      return;
    }
  }
  TDialog::keyPressEvent(event);
}

}  // namespace platform::ui
