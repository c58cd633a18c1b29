#include "fmkeep/app/curator_app.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "fmkeep/app/exit_status.h"
#include "fmkeep/app/help.h"
#include "fmkeep/app/language.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/dosfs/module_file.h"
#include "platform/ui/app_style.h"
#include "platform/ui/beep.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/resources.h"
#include "platform/ui/single_instance.h"

namespace fmkeep {

using namespace platform;

namespace {

TCuratorApp* g_app = nullptr;

}  // namespace

TCuratorApp::TCuratorApp() : link_(*this) {
  g_app = this;
  ui::SetProgramTitle(kProgramTitle);
}

TCuratorApp::~TCuratorApp() {
  link_.DisconnectGrail();
  UninitDde();
  if (g_app == this) g_app = nullptr;
}

TCuratorApp* TCuratorApp::Instance() {
  return g_app;
}

bool TCuratorApp::InitDde() {
  if (dde_inst_) return true;
  return DdeInitialize(&dde_inst_, &TCuratorApp::CallBack, APPCMD_CLIENTONLY, 0) == DMLERR_NO_ERROR;
}

void TCuratorApp::UninitDde() {
  if (!dde_inst_) return;
  link_.DisconnectGrail();
  DdeUninitialize(dde_inst_);
  dde_inst_ = 0;
}

HDDEDATA TCuratorApp::CallBack(UINT type, UINT /*fmt*/, HCONV conv, HSZ /*hsz1*/, HSZ /*hsz2*/,
                               HDDEDATA data, DWORD /*data1*/, DWORD /*data2*/) {
  if (!g_app) return type == XTYP_ADVDATA ? DDE_FACK : 0;
  return g_app->link_.Dispatch(type, conv, data);
}

bool TCuratorApp::SetUpPathsAndLanguage() {
  // An empty name fails below with the message.
  return SetUpPathsAndLanguage(platform::GetModuleFileName().value_or(std::string()));
}

bool TCuratorApp::SetUpPathsAndLanguage(const std::string& module_dos_path) {
  std::optional<TPathTable> table = MakePathTable(module_dos_path);
  if (table) PlaceFilesOfInstalledProgram(*table);
  if (!table || !ApplyPathTable(*table, program_)) {
    program_.UseGerman = SystemWantsGerman();
    ui::MessageBeep(ui::MB_ICONSTOP);
    ui::MessageBox(DialogOwner(), Text(TText::kNoProgramPath, program_.UseGerman),
                   ui::MB_OK | ui::MB_ICONSTOP);
    EndProgram(kExitFailure);
    return false;
  }
  paths_ = *table;
  SetUpHelpSearch(program_);
  program_.UseGerman = ChooseGerman(program_.IniPath);
  return true;
}

void TCuratorApp::ReadCommandLine(int argc, char** argv, const TPasswordArguments* taken) {
  WipeSecret(command_line_.Password);
  command_line_ = ParseCommandLine(argc, argv, taken);
  BlankPasswordArguments(argc, argv);
}

bool TCuratorApp::EvaluateCommandLine() {
  // A preview is unattended too, but it only shows what EXECUTE would do; with both, nothing
  // is changed.
  program_.AutoExecute = command_line_.AutoExecute || command_line_.Preview;
  program_.Preview = command_line_.Preview;
  program_.PreviewJson = command_line_.PreviewJson;
  if (command_line_.Valid()) return true;
  WipeSecret(command_line_.Password);
  const TText text = command_line_.ServerTooLong ? TText::kServerTooLong : TText::kPasswordTooLong;
  ui::MessageBeep(ui::MB_ICONSTOP);
  ui::MessageBox(DialogOwner(), Text(text, program_.UseGerman), ui::MB_OK | ui::MB_ICONSTOP);
  EndProgram(kExitFailure);
  return false;
}

void TCuratorApp::SetMainWindow(QWidget* frame, TMainWindowHooks* hooks) {
  frame_ = frame;
  hooks_ = hooks;
}

QWidget* TCuratorApp::DialogOwner() const {
  return hooks_ ? hooks_->DialogOwner() : nullptr;
}

bool TCuratorApp::ShowMainWindow() {
  // Without a display nobody would see the window: say why a user is needed, and end.
  if (ui::IsHeadlessFallback()) {
    TText why = TText::kNeedUserNoDisplay;
    if (UnattendedStart()) {
      why = program_.AutoExecute ? TText::kNeedUserUnattended : TText::kNeedUserChanged;
    }
    const std::string text = Cp1252ToUtf8(Text(why, program_.UseGerman));
    std::fprintf(stderr, "%s: %s\n", kProgramTitle, text.c_str());
    std::fflush(stderr);
    EndProgram(kExitUserNeeded);
    return false;
  }
  if (!frame_) return false;
  frame_->showNormal();
  return true;
}

void TCuratorApp::EndProgram(int status) {
  if (!quit_requested_ || exit_status_ == kExitDone) exit_status_ = status;
  quit_requested_ = true;
  if (QCoreApplication::instance()) QCoreApplication::exit(exit_status_);
}

int RunFmkeep(int argc, char** argv, const TPasswordArguments& passwords,
              const MainWindowFactory& make_main_window) {
  ui::EnsureDisplayPlatform();
  QApplication qt(argc, argv);
  // A frame that was never shown ends the program through EndProgram, not by being closed.
  QApplication::setQuitOnLastWindowClosed(true);
  ui::ApplyAppStyle();
  InitFmkeepResources();
  ui::ResourceError error;
  if (!ui::LoadAppResources(QString::fromLatin1(kProgramKey), &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgramTitle, error.ToString().toLocal8Bit().constData());
    return kExitFailure;
  }

  TCuratorApp app;
  ui::SingleInstance instance(kProgramKey);
  if (instance.Acquire() == ui::SingleInstance::Claim::AnotherRuns) return kExitDone;
  QObject::connect(&instance, &ui::SingleInstance::RaiseRequested,
                   [&app] { ui::RaiseMainWindow(app.MainFrame()); });

  app.InitDde();
  // After the QApplication, which took its own options out of ARGV.
  app.ReadCommandLine(argc, argv, &passwords);

  int status = kExitFailure;
  {
    std::unique_ptr<QWidget> frame = make_main_window ? make_main_window(app) : nullptr;
    if (!frame) {
      app.EndProgram(kExitFailure);
    } else if (!app.QuitRequested()) {
      if (!app.MainFrame()) app.SetMainWindow(frame.get(), app.Hooks());
      QApplication::exec();
    }
    status = app.ExitStatus();
    // The window goes first: destroying the main dialog ends the conversation.
    frame.reset();
    app.SetMainWindow(nullptr, nullptr);
  }
  app.UninitDde();
  return status;
}

}  // namespace fmkeep
