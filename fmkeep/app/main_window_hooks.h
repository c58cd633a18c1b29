#pragma once
// What the application and the Grail link need from the main window. TCuratorDlg implements
// it and registers itself with TCuratorApp::SetMainWindow when its window is set up.

class QWidget;

namespace fmkeep {

class TMainWindowHooks {
 public:
  virtual ~TMainWindowHooks() = default;

  // The main dialog: owner of the link's message boxes and of TRemapDlg. (The same signature
  // as TRunHost::DialogOwner, so one override serves both.)
  virtual QWidget* DialogOwner() = 0;

  // The rest of the start-up, after the reply of the screen directories was stored as ScreenDirs
  // and LinkState set to LinkReady: CheckBbsAccess, the update, then the unattended run or
  // TCuratorApp::ShowMainWindow. Called inside the DDE callback; the main dialog goes on
  // after the callback has returned (a posted message), so that Grail's notices still reach
  // the link during the unattended run.
  virtual void ContinueStartUp() = 0;

  // Closes the frame window through its close path (the close check runs), as CheckBbsAccess
  // does when the BBS directory cannot be reached. The application ends the program after it.
  virtual void CloseMainWindow() = 0;
};

}  // namespace fmkeep
