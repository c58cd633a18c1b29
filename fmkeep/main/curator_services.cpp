#include "fmkeep/main/curator_services.h"

#include "fmkeep/app/bbs_access.h"
#include "fmkeep/model/exit_status.h"
#include "platform/ui/frame_window.h"

namespace fmkeep {

bool TAppServices::OpenLink() {
  TCommandLine& line = app_.CommandLine();
  return app_.Link().OpenLink(line.Server, line.Password);
}

bool TAppServices::CheckBbsAccess() {
  return fmkeep::CheckBbsAccess(app_);
}

std::unique_ptr<QWidget> MakeMainWindow(TCuratorServices& services) {
  auto* dlg = new TCuratorDlg(services);
  auto frame = std::make_unique<platform::ui::TFrameWindow>(
      nullptr, QString::fromLatin1(kProgramTitle), dlg);
  frame->SetIcon(1);
  if (!frame->Create()) return nullptr;
  return frame;
}

}  // namespace fmkeep
