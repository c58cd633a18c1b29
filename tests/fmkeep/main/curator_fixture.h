#pragma once
// The main window against a real `grail serve` on a private platform home: a small base built
// with grail's admin commands, the conversation through the real DDE layer, the window in its
// frame as the program builds it, message boxes and beeps answered by a ui::Recorder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/app/qt_user.h"
#include "fmkeep/main/curator_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/recorder.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace fmtest {

// TCuratorServices over the DDE layer to the local Grail, as the application provides them;
// the BBS directory check passes. The model's Grail port is a conversation of its own; its
// user port is the program's, over the platform's boxes (a ui::Recorder answers them).
class DdeServices : public fmkeep::TCuratorServices, public fmkeep::TGrailPort {
 public:
  DdeServices();
  ~DdeServices() override;

  fmkeep::TProgramState& Program() override { return program_; }
  bool SetUpPathsAndLanguage() override { return true; }
  void SetMainWindow(QWidget* frame, fmkeep::TMainWindowHooks* hooks) override {
    frame_ = frame;
    hooks_ = hooks;
  }
  bool EvaluateCommandLine() override {
    program_.AutoExecute = auto_execute;
    return true;
  }
  bool OpenLink() override;
  fmkeep::TLinkState LinkState() const override { return state_; }
  void GrailStartRequest() override;
  fmkeep::TGrailPort& Grail() override { return *this; }
  fmkeep::TUserPort& User() override { return user_; }
  fmkeep::TGrailReply GrailRequest(std::string_view item) override;
  fmkeep::TGrailResult GrailExecute(std::string_view command) override;
  fmkeep::TGrailResult GrailPoke(std::string_view item, std::string_view bytes) override;
  bool CheckBbsAccess() override { return true; }
  void ShowMainWindow() override;
  void EndProgram(int status) override {
    quit_ = true;
    if (status == fmkeep::kExitFailure)
      failure_ = true;
    else
      end_status_ = status;
  }
  bool QuitRequested() const override { return quit_; }
  bool Failed() const { return failure_; }
  int EndStatus() const { return end_status_; }

  bool auto_execute = false;  // what the command line would set

 private:
  fmkeep::TProgramState program_;
  QWidget* frame_ = nullptr;
  fmkeep::TMainWindowHooks* hooks_ = nullptr;
  fmkeep::TQtUser user_{program_, [this] { return hooks_ ? hooks_->DialogOwner() : nullptr; },
                        [this](int status) { EndProgram(status); },
                        [this] { return QuitRequested(); }};
  fmkeep::TLinkState state_ = fmkeep::LinkReady;
  std::uint32_t inst_ = 0;
  std::uint32_t conv_ = 0;
  unsigned format_ = 0;
  bool quit_ = false;
  bool failure_ = false;
  int end_status_ = -1;
};

struct Post {
  std::string title;
  std::string date;  // ISO 8601, local time
};

struct Conference {
  std::string description;
  std::vector<Post> posts;
};

class CuratorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes a base with these conferences (ids 1, 2, ... in order) and serves it.
  // The ids grail gave, in order.
  std::vector<std::uint32_t> ServeBase(const std::vector<Conference>& conferences);
  // Builds the main window in its frame and runs the start-up until the window shows (or the
  // start-up ended). Boxes the start-up shows need answers in rec_ first.
  bool Start(bool german = false);
  // Closes through the frame's close path; true when it closed.
  bool Close();

  fmkeep::TCuratorDlg& Dlg() { return *dlg_; }
  platform::ui::TFrameWindow& Frame() { return *frame_; }
  std::string Ini() { return services_.Program().IniPath; }
  std::string IniValue(const char* section, const char* key);
  // The texts of the conference list's rows, in row order.
  std::vector<std::string> ConferenceRows() const;
  int RowOf(std::uint32_t id) const;
  void ClickRow(int row, bool dbl = false);
  std::string Text(int id) const;

  zeltest::TempHome home_;
  std::filesystem::path dir_;  // the program directory
  std::filesystem::path db_;
  zeltest::GrailProcess grail_;
  platform::ui::Recorder rec_;
  DdeServices services_;
  std::unique_ptr<platform::ui::TFrameWindow> frame_;
  fmkeep::TCuratorDlg* dlg_ = nullptr;
};

// Runs `grail ARGS` on the test's base; its standard output without the line end.
std::string Grail(const std::filesystem::path& db, std::vector<std::string> args);

}  // namespace fmtest
