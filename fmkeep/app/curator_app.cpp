/*
 * Runs the program from the first Qt call to the exit status and holds the state its steps share.
 * RunFmkeep checks the options, claims the single instance, connects the stop signals, reads the
 * password, then lets the factory build the window and enters the event loop. An end is asked for
 * through EndProgram or StopBySignal, which set quit_requested_ and exit_status_; RunFmkeep tests
 * the first before the loop and returns the second. DDE callbacks arrive without an object and
 * find it through g_app.
 */
#include "fmkeep/app/curator_app.h"

#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "fmkeep/app/help.h"
#include "fmkeep/app/language.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/app/password_file.h"
#include "fmkeep/app/text_progress.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/texts.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/dosfs/module_file.h"
#include "platform/home/platform_home.h"
#include "platform/log/journal_line.h"
#include "platform/ui/app_style.h"
#include "platform/ui/beep.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/resources.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/stop_signals.h"

namespace fmkeep {

using namespace platform;

namespace {

TCuratorApp* g_app = nullptr;

}  // namespace

TCuratorApp::TCuratorApp() : link_(*this) {
  g_app = this;
  ui::SetProgramTitle(kProgramTitle);
}

// The link is disconnected here as well because UninitDde returns early when DDE is not
// registered. g_app is cleared last, so that a callback during the shutdown still finds the
// object.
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
  // RunFmkeep calls this and the destructor calls it again; the zeroed instance makes the second
  // call return at once.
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
    // Without a valid path table there is no INI file to ask, so the system's language decides.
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
  // The assignment below replaces the string, so an earlier password is zeroed first. Blanking
  // follows parsing, which may still read a password from ARGV.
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

// Neither pointer is owned. frame_ is a QPointer and turns null with its widget; hooks_ is a plain
// pointer, so the caller must clear it when the dialog goes.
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
    // Without EXECUTE or PREVIEW this first text stays. With one of them the second is used while
    // program_.AutoExecute still holds, and the third once it has been cleared since the start.
    TText why = TText::kNeedUserNoDisplay;
    if (UnattendedStart()) {
      why = program_.AutoExecute ? TText::kNeedUserUnattended : TText::kNeedUserChanged;
    }
    const std::string text = Cp1252ToUtf8(Text(why, program_.UseGerman));
    log::WriteLine(log::Priority::kWarning, std::string(kProgramTitle) + ": " + text);
    EndProgram(kExitUserNeeded);
    return false;
  }
  if (!frame_) return false;
  frame_->showNormal();
  return true;
}

bool TCuratorApp::ReadPasswordFile() {
  if (!command_line_.Password.empty()) return true;
  // The namespace is needed: the bare name would find this member function. A status of kNone is
  // no error, the program then goes on without a password.
  TPasswordFile file = fmkeep::ReadPasswordFile(options_.PasswordFile);
  if (file.Status == TPasswordFile::TStatus::kNone) return true;
  if (file.Status == TPasswordFile::TStatus::kRead) {
    // Reserved first so the text never moves to a bigger block and leaves a copy behind.
    command_line_.Password.reserve(file.Password.size());
    command_line_.Password.assign(file.Password);
    return true;
  }
  log::WriteLine(log::Priority::kError,
                 std::string(kProgramTitle) + ": " + PasswordFileMessage(file, program_.UseGerman));
  return false;
}

void TCuratorApp::StopBySignal(int signo) {
  if (stopping_) {
    EndProgram(kExitFailure);
    return;
  }
  stopping_ = true;
  TTextProgress::Instance().CountDown(-1);
  const std::string text =
      FormatText(Text(run_under_way_ ? TText::kStoppedBySignal : TText::kStoppedBySignalIdle,
                      program_.UseGerman),
                 ui::StopSignals::Name(signo));
  log::WriteLine(log::Priority::kError, std::string(kProgramTitle) + ": " + Cp1252ToUtf8(text));
  if (!run_under_way_) {
    EndProgram(kExitFailure);
    return;
  }
  // The transaction under way is answered first; the run then sees QuitRequested and stops.
  if (!quit_requested_ || exit_status_ == kExitDone) exit_status_ = kExitFailure;
  // Sets the flag without leaving the event loop, unlike EndProgram, so the run can finish its
  // transaction; SetRunUnderWay(false) ends the program afterwards.
  quit_requested_ = true;
  // The count-down is not waited out.
  if (auto* dialog = dynamic_cast<ui::TDialog*>(QApplication::activeModalWidget()))
    dialog->EndDialog(ui::IDCANCEL);
}

void TCuratorApp::SetRunUnderWay(bool under_way) {
  run_under_way_ = under_way;
  if (!under_way && stopping_) EndProgram(kExitFailure);
}

void TCuratorApp::EndProgram(int status) {
  // The first request sets the status; after that kExitDone gives way to a later status and
  // another value stays. kExitDone then kExitFailure ends as kExitFailure, kExitUserNeeded then
  // kExitFailure as kExitUserNeeded.
  if (!quit_requested_ || exit_status_ == kExitDone) exit_status_ = status;
  quit_requested_ = true;
  // Before exec() runs, exit() has no effect, which is why RunFmkeep tests QuitRequested itself.
  if (QCoreApplication::instance()) QCoreApplication::exit(exit_status_);
}

int RunFmkeep(int argc, char** argv, const TPasswordArguments& passwords,
              const TMainWindowFactory& make_main_window) {
  ui::EnsureDisplayPlatform();
  QApplication qt(argc, argv);
  // A frame that was never shown ends the program through EndProgram, not by being closed.
  QApplication::setQuitOnLastWindowClosed(true);
  ui::ApplyAppStyle();
  InitFmkeepResources();
  ui::ResourceError error;
  if (!ui::LoadAppResources(QString::fromLatin1(kProgramKey), &error)) {
    log::WriteLine(log::Priority::kError, std::string(kProgramTitle) + ": " +
                                              error.ToString().toLocal8Bit().toStdString());
    return kExitFailure;
  }

  // Declared after the QApplication, so it is destroyed before it.
  TCuratorApp app;
  // Qt has taken its own options out of ARGV; every other option must be fmkeep's.
  TCliOptions options = ParseCliOptions(argc, argv);
  if (!options.Error.empty()) {
    log::WriteLine(log::Priority::kError, "fmkeep: " + options.Error);
    std::fprintf(stderr, "%s\n", kUsageLine);
    std::fflush(stderr);
    return kExitUserNeeded;
  }
  // The vector holds ARGV's own pointers, so blanking reaches the real arguments and the taken
  // passwords are found by address. The closing null is not counted: "fmkeep EXECUTE" makes 3
  // entries and an ARGC of 2.
  std::vector<char*> period = options.PeriodArguments;
  period.push_back(nullptr);
  app.ReadCommandLine(static_cast<int>(period.size()) - 1, period.data(), &passwords);
  if (!app.CommandLine().Password.empty() && !options.PasswordFile.empty()) {
    log::WriteLine(log::Priority::kError, "fmkeep: PASSWORD: and --password-file both given");
    std::fprintf(stderr, "%s\n", kUsageLine);
    std::fflush(stderr);
    return kExitUserNeeded;
  }
  // --server gets the same treatment as SERVER:, capitals and the limit of kMaxServer, because it
  // does not pass through ParseCommandLine.
  if (options.SettingsCommand() && !options.Server.empty()) {
    std::string& server = app.CommandLine().Server;
    server = options.Server;
    for (char& c : server)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    app.CommandLine().ServerTooLong = server.size() > kMaxServer;
  }
  const bool settings_command = options.SettingsCommand();
  app.SetOptions(std::move(options));

  // A second run without a window to raise, or a second settings command (which would write
  // FMKEEP.CFG under the first one), says so and fails; a second start with a window raises
  // the first.
  const bool refuse_second =
      settings_command || (app.UnattendedStart() && ui::IsHeadlessFallback());
  ui::SingleInstance instance(kProgramKey);
  if (instance.Acquire(/*ask_to_raise=*/!refuse_second) ==
      ui::SingleInstance::Claim::kAnotherRuns) {
    if (!refuse_second) return kExitDone;
    // The INI file has not been read yet, so the system's language decides.
    const std::string text = FormatText(Text(TText::kAnotherRuns, SystemWantsGerman()),
                                        Utf8ToCp1252(platform::PlatformHome().string()));
    log::WriteLine(log::Priority::kError, std::string(kProgramTitle) + ": " + Cp1252ToUtf8(text));
    return kExitFailure;
  }
  // The frame is looked up when the request arrives, since none exists yet at this point.
  QObject::connect(&instance, &ui::SingleInstance::RaiseRequested,
                   [&app] { ui::RaiseMainWindow(app.MainFrame()); });
  ui::StopSignals stop_signals;
  QObject::connect(&stop_signals, &ui::StopSignals::Received,
                   [&app](int signo) { app.StopBySignal(signo); });

  if (!app.ReadPasswordFile()) return kExitFailure;
  // A preview's standard error stays for its failures unless a person watches the terminal.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  const bool run = app.CommandLine().AutoExecute && !app.CommandLine().Preview;
  // On a terminal the progress shows for EXECUTE, PREVIEW and the settings commands, elsewhere for
  // an EXECUTE without PREVIEW; --quiet turns it off in both cases. The language goes in as a
  // pointer because UseGerman is settled later, while the window is built.
  TTextProgress::Instance().Configure(
      !app.Options().Quiet && (terminal ? app.UnattendedStart() || settings_command : run),
      terminal, &app.Program().UseGerman);
  (void)app.InitDde();  // a failed registration shows at the connection

  int status = kExitFailure;
  {
    std::unique_ptr<QWidget> frame = make_main_window ? make_main_window(app) : nullptr;
    if (!frame) {
      app.EndProgram(kExitFailure);
    } else if (!app.QuitRequested()) {
      // A factory that did not register its frame gets it registered here; hooks it may have set
      // are kept.
      if (!app.MainFrame()) app.SetMainWindow(frame.get(), app.Hooks());
      QApplication::exec();
    }
    // Read before the window is destroyed, so that what its destruction does cannot change the
    // result.
    status = app.ExitStatus();
    // The window goes first: destroying the main dialog ends the conversation.
    frame.reset();
    app.SetMainWindow(nullptr, nullptr);
  }
  app.UninitDde();
  // Drops the pointer to UseGerman, which lies inside app and ends with this function.
  TTextProgress::Instance().Configure(false, false, nullptr);
  return status;
}

}  // namespace fmkeep
