#pragma once
// TSetupWin, the installer's main window: a borderless window over the whole screen that
// shows the gradient backdrop with the product's lettering, owns every dialog of the chain
// and runs the installation. Its end is the end of the installer (Ended).

#include <QFont>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/response_table.h"
#include "setup/core/backdrop_geometry.h"
#include "setup/core/install_run.h"
#include "setup/core/progman_link.h"
#include "setup/core/setup_paths.h"
#include "setup/core/setup_script.h"

namespace setup {

class TInitWaitDlg;
class TOptionsDlg;
class TProgressDlg;
class TStartDlg;

struct TSetupOptions {
  std::string ModulePath;  // the program's own DOS path; the script lies beside it
  bool Silent = false;     // every dialog takes its default, nobody is waited for
};

class TSetupWin : public QWidget, public platform::ui::TResponseTable {
  Q_OBJECT
 public:
  enum class TState { kCreated, kLoading, kNotice, kOptions, kInstalling, kFinished, kEnded };

  explicit TSetupWin(TSetupOptions options);
  ~TSetupWin() override;

  // Runs the start-up (paths, title, language, the Program Manager link, the script, the
  // backdrop) and opens the first dialog; shows the window over the whole screen.
  void Start();

  TState GetState() const { return state_; }
  [[nodiscard]] bool HasEnded() const { return state_ == TState::kEnded; }
  // 0 when every file was installed; 1 otherwise (cancelled, stopped, a file that failed).
  int ExitStatus() const { return exit_status_; }

  const SetupScript& Script() const { return script_; }
  const TSetupPaths& Paths() const { return paths_; }
  [[nodiscard]] bool German() const { return german_; }
  int FontHeight() const { return font_.pixelSize(); }
  const TInstallOutcome& Outcome() const { return outcome_; }
  TProgmanLink* Link() const { return link_.get(); }
  // The dialog of the current state, or null.
  TStartDlg* StartDialog() const { return start_; }
  TOptionsDlg* OptionsDialog() const { return options_; }
  TProgressDlg* ProgressDialog() const { return progress_; }

  // Builds the palette and sizes the font for a screen of the window's size (after a resize).
  void BuildBackdrop();

 signals:
  void Ended(int status);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Report(unsigned beep, const std::string& text, unsigned flags);
  void OpenNotice();
  void OpenOptions();
  void CancelRequested();
  void Install();
  void End(int status);
  static void Pump();

  TSetupOptions setup_options_;
  TState state_ = TState::kCreated;
  int exit_status_ = 1;
  TSetupPaths paths_;
  SetupScript script_;
  bool german_ = false;
  std::unique_ptr<TProgmanLink> link_;
  TGradientPalette palette_{};
  QFont font_;
  TInstallOutcome outcome_;
  TInitWaitDlg* wait_ = nullptr;
  TStartDlg* start_ = nullptr;
  TOptionsDlg* options_ = nullptr;
  TProgressDlg* progress_ = nullptr;
};

}  // namespace setup
