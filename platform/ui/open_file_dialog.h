#pragma once
// The file-open dialog of the old common dialogs, as programs used it for picking a directory:
// a dialog of the program's own template that holds the standard controls under their old ids,
// filled and driven over the DOS drive table (platform/dosfs).
//
//   kDirList   1121  list of directories: the open path, one row per level from the drive's
//                    root down, then the subdirectories of the open directory. A double
//                    click (or Enter while the list has the focus) opens the row.
//   kDriveList 1137  drop-down list of the drive table's letters ("c:"); picking one opens
//                    its root.
//   kFileList  1120  list of files: kept empty (a directory picker has no files to show).
//   kDirLabel  1088  static text showing the open directory (optional).
// A control the template lacks is simply not served. OK (id 1) ends with IDOK; the directory
// open at that moment is the result (CurrentDirectory()).

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace platform::ui {

inline constexpr int kFileList = 1120;
inline constexpr int kDirList = 1121;
inline constexpr int kDriveList = 1137;
inline constexpr int kDirLabel = 1088;

class TOpenFileDialog : public TDialog {
  Q_OBJECT
 public:
  // START_DIR: a DOS directory; when it does not map to an existing directory its drive's
  // root is opened, else C:\.
  TOpenFileDialog(QWidget* parent, const ResId& template_name, std::string start_dir,
                  const ResourceModule* module = nullptr);

  // The open directory as drive and path: "C:\APPS\ZEL", a root as "C:\".
  std::string CurrentDirectory() const;
  // Opens DOS_DIR. False (nothing changes) when it does not map to an existing directory.
  bool ChangeDirectory(const std::string& dos_dir);

  // What the directory list shows now, top to bottom (for tests and owners).
  std::vector<std::string> DirectoryRows() const;
  // Opens row INDEX of the directory list as a double click does. False for a bad index.
  bool OpenDirectoryRow(int index);

  void SetupWindow() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();

  std::string start_dir_;
  char drive_ = 'C';
  std::vector<std::string> levels_;   // components below the root, host spelling, 1252 bytes
  std::vector<std::string> subdirs_;  // subdirectories of the open directory
};

}  // namespace platform::ui
