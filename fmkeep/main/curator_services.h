#pragma once
// The main window's services from the program's application object.

#include "fmkeep/app/curator_app.h"
#include "fmkeep/main/curator_dlg.h"

namespace fmkeep {

class TAppServices : public TCuratorServices {
 public:
  explicit TAppServices(TCuratorApp& app) : app_(app) {}

  TProgramState& Program() override { return app_.Program(); }
  [[nodiscard]] bool SetUpPathsAndLanguage() override { return app_.SetUpPathsAndLanguage(); }
  void SetMainWindow(QWidget* frame, TMainWindowHooks* hooks) override {
    app_.SetMainWindow(frame, hooks);
  }
  [[nodiscard]] bool EvaluateCommandLine() override { return app_.EvaluateCommandLine(); }
  [[nodiscard]] bool OpenLink() override;
  TLinkState LinkState() const override { return app_.Link().LinkState(); }
  void GrailStartRequest() override { app_.Link().GrailStartRequest(); }
  TGrailPort& Grail() override { return app_.Link(); }
  TUserPort& User() override { return app_.User(); }
  [[nodiscard]] bool CheckBbsAccess() override;
  void ShowMainWindow() override { app_.ShowMainWindow(); }
  void EndProgram(int status) override { app_.EndProgram(status); }
  [[nodiscard]] bool QuitRequested() const override { return app_.QuitRequested(); }
  const TCliOptions* SettingsCommand() const override {
    return app_.Options().SettingsCommand() ? &app_.Options() : nullptr;
  }
  void SetRunUnderWay(bool under_way) override { app_.SetRunUnderWay(under_way); }

 private:
  TCuratorApp& app_;
};

// The frame window with its TCuratorDlg, built and set up (the start-up has run up to posting
// UM_STARTLINK), hidden. SERVICES must outlive the window.
std::unique_ptr<QWidget> MakeMainWindow(TCuratorServices& services);

}  // namespace fmkeep
