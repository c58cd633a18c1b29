#pragma once
// TCuratorDlg: the main window, client of the program's frame window (template "MAIN"). It
// shows the conferences with their check marks, the settings of the current conference and
// its subjects with their totals; it dispatches every command of the program; its set-up
// runs the start-up up to the first request to Grail, and the reply continues it.

#include <QPen>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fmkeep/app/cli_options.h"
#include "fmkeep/app/grail_link.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/model/model.h"
#include "fmkeep/runs/run_host.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wait_cursor.h"

namespace platform::ui {
class TListBox;
class TFrameWindow;
struct TDrawItemInfo;
}  // namespace platform::ui

namespace fmkeep {

// Private message the dialog posts to itself to start the first request.
inline constexpr unsigned UM_STARTLINK = platform::ui::WM_USER + 1;
// Posted by the first reply: the rest of the start-up runs after the DDE callback has
// returned, so that Grail's notices (its end above all) reach the program during the
// unattended run as they do during a command.
inline constexpr unsigned UM_CONTINUESTARTUP = platform::ui::WM_USER + 2;

// Control and command ids of the main window.
namespace main_id {
inline constexpr int kConferenceGroup = 100;
inline constexpr int kSortById = 101;
inline constexpr int kSortByName = 102;
inline constexpr int kConferenceList = 111;
inline constexpr int kSelectionStatus = 121;
inline constexpr int kSelectAll = 131;
inline constexpr int kRemoveSelection = 132;
inline constexpr int kSettingsGroup = 200;
inline constexpr int kPack = 201;
inline constexpr int kDaysLabel = 211;
inline constexpr int kDays = 212;
inline constexpr int kDaysSpin = 213;
inline constexpr int kDaysUnit = 214;
inline constexpr int kSubjectGroup = 300;
inline constexpr int kSubjectCount = 301;
inline constexpr int kSubjectList = 302;
inline constexpr int kTotals = 311;
inline constexpr int kOldestLabel = 321;
inline constexpr int kOldest = 322;
inline constexpr int kNewestLabel = 331;
inline constexpr int kNewest = 332;

inline constexpr int kCmUpdateAll = 1101;
inline constexpr int kCmStatistics = 1201;
inline constexpr int kCmPackSubjects = 1211;
inline constexpr int kCmDeleteMessages = 1212;
inline constexpr int kCmPackAndDelete = 1221;
inline constexpr int kCmPreview = 1231;
inline constexpr int kCmPreferences = 1301;
inline constexpr int kCmKeepNewest = 1302;
inline constexpr int kCmEnglish = 1311;
inline constexpr int kCmGerman = 1312;
inline constexpr int kCmHelpContents = 1901;
inline constexpr int kCmHelpSearch = 1911;
inline constexpr int kCmAbout = 1999;
}  // namespace main_id

// What the main window needs of the application: the program-wide state, the Grail link and
// the start-up services. The program's TCuratorApp provides them (curator_services.h); tests
// may provide their own over a real Grail.
class TCuratorServices {
 public:
  virtual ~TCuratorServices() = default;
  virtual TProgramState& Program() = 0;

  // Construction: the paths and the start language. False when the program's own path cannot
  // be had.
  [[nodiscard]] virtual bool SetUpPathsAndLanguage() = 0;
  // Registers the main window: FRAME is raised on a second start; HOOKS continue the start-up.
  virtual void SetMainWindow(QWidget* frame, TMainWindowHooks* hooks) = 0;
  // The command-line check (AutoExecute from EXECUTE); false after its message (the end is
  // requested).
  [[nodiscard]] virtual bool EvaluateCommandLine() = 0;
  // Opens the link to Grail (local or over the network, with the password); false after its
  // message (the end is requested).
  [[nodiscard]] virtual bool OpenLink() = 0;
  virtual TLinkState LinkState() const = 0;
  // Starts the asynchronous first request; the reply continues through ContinueStartUp.
  virtual void GrailStartRequest() = 0;
  // The model's ports: Grail (the link) and the user (boxes, progress, wait cursor).
  virtual TGrailPort& Grail() = 0;
  virtual TUserPort& User() = 0;
  // The BBS directory check; false when it failed and has closed the main window.
  [[nodiscard]] virtual bool CheckBbsAccess() = 0;
  // The end of the start-up: shows the frame normally (or ends a run that would need a user).
  virtual void ShowMainWindow() = 0;

  // The end of the program through the message loop with STATUS (exit_status.h: kExitDone,
  // kExitDoneInPart, kExitFailure, ...), without the close check; an earlier failure keeps its
  // status.
  virtual void EndProgram(int status) = 0;
  [[nodiscard]] virtual bool QuitRequested() const = 0;

  // The settings command of the command line (--list, --set) to run instead of the window or
  // a run; null for none.
  virtual const TCliOptions* SettingsCommand() const { return nullptr; }
  // The unattended part of the start-up begins or ends (a stop by a signal waits for it).
  virtual void SetRunUnderWay(bool /*under_way*/) {}
};

class TCuratorDlg : public platform::ui::TDialog, public TRunHost, public TMainWindowHooks {
  Q_OBJECT
 public:
  explicit TCuratorDlg(TCuratorServices& services);
  ~TCuratorDlg() override;

  // ---- life ----
  void SetupWindow() override;
  // The close check: the save question when Modified, then the lists emptied and the
  // window position and sort order written.
  [[nodiscard]] bool CanClose() override;

  // ---- TMainWindowHooks ----
  // The start-up after the first reply, which the link has stored as ScreenDirs: posts
  // UM_CONTINUESTARTUP, whose handler runs the directory check, the update and then the
  // unattended run or the window.
  void ContinueStartUp() override;
  void CloseMainWindow() override;
  TLinkState LinkState() const { return services_.LinkState(); }

  // ---- language ----
  // Switches the menu, the labels and the texts; FORCE runs it even when the language does
  // not change (the start).
  void SetLanguage(bool german, bool force = false);

  // ---- display ----
  void FillConferenceList();
  void ShowSelectionCount();
  void ShowConferenceSettings();
  void ShowSubjects();
  void ShowSubjectTotals();
  // The conference ids of the rows of the conference list, in row order (by id or by name).
  std::vector<std::uint32_t> ConferenceRowIds() const;

  // ---- TRunHost ----
  QWidget* DialogOwner() override;

  // ---- state ----
  [[nodiscard]] bool Modified() const { return model_.View.Modified; }
  const QPen& CheckPen() const { return check_pen_; }
  platform::ui::TListBox* ConferenceListBox() const;
  platform::ui::TListBox* SubjectListBox() const;
  // The frame window (null before it is built).
  platform::ui::TFrameWindow* FrameWindow() const;

 private:
  void CmUpdateAll();
  void CmSelectAll();
  void CmRemoveSelection();
  void CmHelpContents();
  void CmHelpSearch();
  void RunCommand(void (*run)(TRunHost&));

  void OnConferenceSelChange();
  void OnConferenceDblClick();
  void SetCurrentFromCursor();
  void ClearCurrent();
  void OnPackClicked();
  void OnDaysChanged();
  void OnDaysSpin(platform::ui::TScrollCode code);
  void DrawConferenceRow(const platform::ui::TDrawItemInfo& info) const;
  void MeasureConferenceRows();
  void OnStartLink();
  void OnContinueStartUp();
  void SetLabels();
  [[nodiscard]] bool German() const;

  TCuratorServices& services_;
  TModel model_;
  QPen check_pen_;
  bool started_ = false;
};

}  // namespace fmkeep
