#pragma once
// TCuratorApp: the application object of fmkeep. It holds the program-wide state
// (TProgramState), the command line, the Grail link, the exit status and the main window's
// hooks, and owns the program's DDE instance (client only, callback TCuratorApp::CallBack).
//
// The executable's main() is just
//
//   int main(int argc, char** argv) {
//     const auto passwords = fmkeep::TPasswordArguments::Take(argc, argv);  // first of all
//     return fmkeep::RunFmkeep(argc, argv, passwords, [](fmkeep::TCuratorApp& app) {
//       return MakeMainWindow(app);   // the frame with TCuratorDlg, built and set up, hidden
//     });
//   }
//
// RunFmkeep does, in this order: EnsureDisplayPlatform (before the QApplication: without a
// display the program runs unattended on the offscreen platform), the QApplication, the
// "Windows" style, the resources (InitFmkeepResources, LoadAppResources("fmkeep")), the
// program title, fmkeep's options (cli_options.h: a refused command line ends with status 2
// and the usage) and the command line (from the arguments Qt left, with the passwords main()
// took), the single-instance rule (a second start with a window asks the first to raise it
// and ends with status 0, reading and writing nothing; a second unattended start without a
// display, or a second settings command, says that another fmkeep runs and ends with status
// 1), the stop signals (StopBySignal), the password file or credential, the progress on
// standard error, DDE initialisation, then the factory. The
// factory's window runs the start-up: its dialog's set-up fixes the paths and language
// (SetUpPathsAndLanguage), calls SetMainWindow, evaluates the command line (EvaluateCommandLine),
// opens the link (Link().OpenLink) and posts itself UM_STARTLINK, whose handler calls
// Link().GrailStartRequest(). If the end was requested meanwhile, RunFmkeep returns at once;
// otherwise it runs the event loop. Grail's reply to that first request (the screen
// directories) continues the start-up through TMainWindowHooks::ContinueStartUp: the BBS
// directory check (bbs_access.h), the update of the records from Grail, then either the
// unattended run (EXECUTE) or ShowMainWindow. At the end the window is destroyed (which
// disconnects Grail), DDE is uninitialised, and the exit status (exit_status.h) is returned.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "fmkeep/app/cli_options.h"
#include "fmkeep/app/command_line.h"
#include "fmkeep/app/grail_link.h"
#include "fmkeep/app/paths.h"
#include "fmkeep/app/qt_user.h"
#include "fmkeep/model/program_state.h"
#include "fmkeep/model/texts.h"
#include "platform/dde/dde.h"

namespace fmkeep {

class TMainWindowHooks;

inline constexpr char kProgramKey[] = "fmkeep";  // single-instance lock and resource script

class TCuratorApp {
 public:
  // Sets the program title. REQUIRES: no other TCuratorApp exists.
  TCuratorApp();
  ~TCuratorApp();  // disconnects Grail and uninitialises DDE
  TCuratorApp(const TCuratorApp&) = delete;
  TCuratorApp& operator=(const TCuratorApp&) = delete;

  // The one application object, or null.
  static TCuratorApp* Instance();

  // ---- DDE ----
  // Registers as a client only, with CallBack. The result is not examined by the start-up: a
  // failed registration shows as "Creation of strings failed." at the connection.
  [[nodiscard]] bool InitDde();
  void UninitDde();
  platform::DWORD DdeInstance() const { return dde_inst_; }
  // The DDE callback in the old shape; works on Instance()->Link().
  static platform::HDDEDATA CallBack(platform::UINT type, platform::UINT fmt, platform::HCONV conv,
                                     platform::HSZ hsz1, platform::HSZ hsz2,
                                     platform::HDDEDATA data, platform::DWORD data1,
                                     platform::DWORD data2);

  // ---- state ----
  TProgramState& Program() { return program_; }
  const TProgramState& Program() const { return program_; }
  // The DOS paths behind Program()'s host paths (valid after SetUpPathsAndLanguage).
  const TPathTable& Paths() const { return paths_; }
  GrailLink& Link() { return link_; }
  // The user port over platform/ui: boxes owned by the main dialog, the progress dialog, the
  // wait cursor. The link's messages and the model's go through it.
  TUserPort& User() { return user_; }

  // Construction of the main dialog: the path table from the program's module name, the
  // help search path, and UseGerman (WIN.INI, then [Settings] Language). False when the
  // program's own path cannot be had (the caller ends with kExitFailure).
  [[nodiscard]] bool SetUpPathsAndLanguage();
  // The same for a program file named MODULE_DOS_PATH (tests).
  [[nodiscard]] bool SetUpPathsAndLanguage(const std::string& module_dos_path);

  // ---- command line ----
  // Parses ARGV[1..3], passwords from TAKEN where it has them, and blanks the passwords in
  // ARGV that are still there (command_line.h).
  void ReadCommandLine(int argc, char** argv, const TPasswordArguments* taken = nullptr);
  TCommandLine& CommandLine() { return command_line_; }
  // The command-line check: AutoExecute from EXECUTE. A server name or password over its limit is
  // reported (stop beep and box) and ends the program; false then.
  [[nodiscard]] bool EvaluateCommandLine();
  // Whether EXECUTE or PREVIEW was given (AutoExecute may be cleared later by the
  // reconciliation).
  [[nodiscard]] bool UnattendedStart() const {
    return command_line_.AutoExecute || command_line_.Preview;
  }
  // fmkeep's options (cli_options.h), as RunFmkeep read them.
  const TCliOptions& Options() const { return options_; }
  void SetOptions(TCliOptions options) { options_ = std::move(options); }
  // The password from --password-file or the credential when the command line gave none;
  // false after its message (the caller ends with kExitFailure).
  [[nodiscard]] bool ReadPasswordFile();

  // ---- main window ----
  // FRAME: the top-level window raised on a second start and shown at the end of the
  // start-up; HOOKS: the main dialog. Either may be null (tests).
  void SetMainWindow(QWidget* frame, TMainWindowHooks* hooks);
  QWidget* MainFrame() const { return frame_; }
  TMainWindowHooks* Hooks() const { return hooks_; }
  // The main dialog, owner of the application's boxes (null when there is none).
  QWidget* DialogOwner() const;

  // The end of the start-up: shows FRAME normally; an unattended start whose conferences changed
  // shows it too, so that the user checks them. Only in the no-display fallback, where nobody
  // would see it, it prints to stderr why a user is needed (no EXECUTE, or the conferences
  // changed and need checking) and ends the program with kExitUserNeeded. Returns whether the
  // window was shown.
  bool ShowMainWindow();  // whether it was shown: not a failure

  // ---- the end ----
  // Asks the message loop to end the program with STATUS (exit_status.h), without the close
  // check. The first failure's status is kept: a later kExitDone does not hide an earlier
  // failure. Works before the loop runs too (RunFmkeep then does not start it).
  void EndProgram(int status);
  [[nodiscard]] bool QuitRequested() const { return quit_requested_; }
  // SIGTERM, SIGINT or SIGHUP arrived: says so, and ends the program with kExitFailure; while
  // a run is under way only at its next transaction (the run sees QuitRequested, reports what
  // Grail confirmed and ends). A second signal ends it at once.
  void StopBySignal(int signo);
  // The unattended part of the start-up (update, plan, count-down, run) begins or ends. A stop
  // asked for meanwhile ends the program when it ends.
  void SetRunUnderWay(bool under_way);
  void SetExitStatus(int status) { exit_status_ = status; }
  int ExitStatus() const { return exit_status_; }

 private:
  TProgramState program_;
  TPathTable paths_;
  TCommandLine command_line_;
  TCliOptions options_;
  bool run_under_way_ = false;
  bool stopping_ = false;
  platform::DWORD dde_inst_ = 0;
  TQtUser user_{program_, [this] { return DialogOwner(); },
                [this](int status) { EndProgram(status); }, [this] { return QuitRequested(); }};
  GrailLink link_;
  QPointer<QWidget> frame_;
  TMainWindowHooks* hooks_ = nullptr;
  bool quit_requested_ = false;
  int exit_status_ = 0;
};

// Makes the main window: the frame with its TCuratorDlg, built and set up (which runs the
// start-up up to posting UM_STARTLINK), still hidden. Null when it cannot be made (the program
// ends with kExitFailure).
using TMainWindowFactory = std::function<std::unique_ptr<QWidget>(TCuratorApp& app)>;

// The whole program; returns the exit status (exit_status.h). PASSWORDS: what main() took
// out of ARGV before anything else ran.
int RunFmkeep(int argc, char** argv, const TPasswordArguments& passwords,
              const TMainWindowFactory& make_main_window);

}  // namespace fmkeep
