#pragma once
// The help viewer: WinHelp in the shape of the old call, on help files of our own format
// (HELP_FORMAT.md, help_file.h).
//
//   SetHelpSearchPath({program_dir, windows_dir});                 // once, for bare names
//   WinHelp(main, "/home/u/zel/FMKEEP.HLP", HELP_CONTENTS);        // full path: as given
//   WinHelp(main, "FMKEEP.HLP", HELP_CONTEXT, 1);                  // bare name: searched
//   WinHelp(main, path, HELP_PARTIALKEY, "");                      // keyword search
//
// A bare name (no '/') is looked for in the search path's directories in order, the exact
// name first, then without regard to case. A file that is not found or not valid shows a
// message box (exclamation beep first, program title as caption, text in the current
// UiLanguage) and WinHelp returns false. With German texts the viewer shows the file's
// "@language de" part when it has one (HELP_FORMAT.md), else its first part.
//
// One viewer window per program, reused by every call (HELP_QUIT closes it). It is a top-level
// window titled after the file's @title, with Contents, Index and Back buttons. Opened while a
// modal dialog runs, it is attached to that dialog so that it can be used, and set free again
// when the dialog closes. Under a ui::Recorder every call is logged first and then carried out.

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/help_file.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QLabel;

namespace platform::ui {

inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
inline constexpr unsigned HELP_CONTENTS = 0x0003;
inline constexpr unsigned HELP_KEY = 0x0101;
inline constexpr unsigned HELP_PARTIALKEY = 0x0105;

// help_file: a host path or a bare file name, as bytes. data: the context number of
// HELP_CONTEXT, ignored by the others. Returns false when the file or the context number is
// not found or the command is not one of the above.
bool WinHelp(QWidget* owner, std::string_view help_file, unsigned command, std::uint32_t data = 0);
// For HELP_KEY and HELP_PARTIALKEY: the key, in code page 1252 bytes.
bool WinHelp(QWidget* owner, std::string_view help_file, unsigned command, std::string_view key);
inline bool WinHelp(QWidget* owner, std::string_view help_file, unsigned command, const char* key) {
  return WinHelp(owner, help_file, command, std::string_view(key ? key : ""));
}

// Directories searched, in order, for a bare help file name.
void SetHelpSearchPath(std::vector<std::filesystem::path> dirs);
// The file WinHelp would open for this name, or nullopt.
[[nodiscard]] std::optional<std::filesystem::path> FindHelpFile(std::string_view help_file);

class HelpSearchDialog;

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  // The program's viewer, or null when none is open.
  static HelpViewer* Instance();

  const HelpFile& File() const { return file_; }
  const std::filesystem::path& Path() const { return path_; }
  QString CurrentTopicId() const { return current_; }
  QTextBrowser* Browser() const { return browser_; }
  // The keyword search, or null when it has not been opened.
  HelpSearchDialog* Search() const { return search_; }

  bool ShowTopic(const QString& id);  // pushes the current topic on the Back history
  void ShowContents();
  void OpenSearch(const QString& key);
  bool Back();
  bool CanGoBack() const { return !history_.empty(); }

 private:
  friend bool OpenHelp(QWidget*, std::string_view, unsigned, std::uint32_t, const QString&);
  HelpViewer();
  void Load(const std::filesystem::path& path, HelpFile file);
  void Retranslate();
  void Display(const QString& id);

  HelpFile file_;
  std::filesystem::path path_;
  std::filesystem::file_time_type stamp_{};
  QString language_;  // the language asked for when the file was read
  QString current_;
  std::vector<QString> history_;
  QTextBrowser* browser_ = nullptr;
  QPushButton* contents_button_ = nullptr;
  QPushButton* index_button_ = nullptr;
  QPushButton* back_button_ = nullptr;
  HelpSearchDialog* search_ = nullptr;
};

// The keyword search: a filter line, the keyword index filtered to the entries that begin with
// it, the topics of the chosen keyword, and Go To.
class HelpSearchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HelpSearchDialog(HelpViewer* viewer);

  void SetKey(const QString& key);
  QString Key() const;
  QStringList VisibleKeywords() const;
  QString SelectedKeyword() const;
  // Titles of the topics listed for the selected keyword.
  QStringList ListedTopics() const;
  // Shows the selected topic in the viewer (the first listed when none is selected).
  bool GoTo();
  void Reload();  // after the viewer loaded another file
  void Retranslate();

 private:
  void Filter();
  void ListTopics();

  HelpViewer* viewer_;
  std::vector<HelpKeyword> index_;
  QLabel* label_ = nullptr;
  QLineEdit* key_ = nullptr;
  QListWidget* keywords_ = nullptr;
  QListWidget* topics_ = nullptr;
  QPushButton* go_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace platform::ui
