#pragma once
// The one DDE conversation with Grail: connection (local, or network DDE to another
// computer), the password command, the asynchronous start request and its reply, the
// synchronous request / execute / poke of the update and the runs, and the failure messages.
//
// Every failure message goes through the application's user port: a beep of the box's kind,
// then a box owned by the main dialog (TMainWindowHooks::DialogOwner) with the program title
// as caption and one OK button, in the language of TProgramState::UseGerman at that moment;
// then the program ends (TCuratorApp::EndProgram(kExitFailure)). Notices reach the link
// through TCuratorApp::CallBack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fmkeep/model/grail_port.h"
#include "platform/dde/dde.h"
#include "protocol/grail/items.h"

namespace fmkeep {

class TCuratorApp;

inline constexpr platform::DWORD kGrailTimeoutMs = 60000;
inline constexpr std::size_t kMaxScreenDirs = 255;
inline constexpr const char* kStartItem = grail_format::kScreenDirItem;
inline constexpr const char* kConferenceItem = grail_format::kConferenceListItem;

// The start-up exchange with Grail (kept in the main window's name).
enum TLinkState : std::uint16_t {
  LinkReady = 0,         // no start reply awaited: later replies and notices are dropped
  LinkAwaitLocal = 1,    // start request to the local Grail pending
  LinkAwaitNetwork = 2,  // start request over network DDE pending
};

class GrailLink : public TGrailPort {
 public:
  // APP: the DDE instance, the program state (language, ScreenDirs), the main window hooks
  // and the end of the program.
  explicit GrailLink(TCuratorApp& app);
  ~GrailLink() override;  // DisconnectGrail
  GrailLink(const GrailLink&) = delete;
  GrailLink& operator=(const GrailLink&) = delete;

  // Opening the link: ConnectGrail(server, password) and LinkState to LinkAwaitLocal
  // (no server) or LinkAwaitNetwork. False when the connection failed (reported; the end of
  // the program is requested).
  [[nodiscard]] bool OpenLink(const std::string& server, std::string& password);

  // Opens the conversation: service "GRAIL", topic "GRAIL"; with SERVER, service
  // "\\SERVER\ndde$" and topic "GRAIL$". Then, when PASSWORD is not empty, executes
  // the password command with PASSWORD. PASSWORD is wiped (WipeSecret) before this returns,
  // whatever happens. False after a failure message ("Creation of strings failed.", "Grail must be
  // running!"); the end of the program has then been requested.
  [[nodiscard]] bool ConnectGrail(const std::string& server, std::string& password);

  // The asynchronous request of ItemHandle (the screen directories); the reply reaches
  // OnGrailReply through the callback. A request that cannot even be sent counts as a reply
  // without data.
  void GrailStartRequest();

  // TGrailPort: synchronous transactions on the conversation, time-out kGrailTimeoutMs. They
  // fail with kNoLink without a conversation, and otherwise say why (refusal, time-out, lost
  // partner, lack of memory); no message of their own. A failed one takes the DDE notices at
  // once: when Grail ended or broke the conversation, its message is given and the end of the
  // program requested (QuitRequested) before the call returns, and the result is kLinkLost,
  // so that a run stops at its next transaction. A request's bytes are the reply exactly as
  // Grail sent it. The item kConferenceItem keeps its string handle as ItemHandle until the
  // next one. An execute is sent as CF_TEXT with its terminating zero.
  TGrailReply GrailRequest(std::string_view item) override;
  TGrailResult GrailExecute(std::string_view command) override;
  TGrailResult GrailPoke(std::string_view item, std::string_view bytes) override;
  // Sent in one write (DdeRequestAhead); nothing when there is no conversation or the write
  // failed (the requests then ask as always).
  void GrailRequestAhead(const std::vector<std::string>& items) override;
  void GrailDropAhead() override;

  // Ends the conversation (if any) and releases the string handles. Safe to call twice.
  void DisconnectGrail();

  // The callback's actions (TCuratorApp::CallBack dispatches to them).
  //   DATA 0: "No Grail-Data received..." and the end. Otherwise, while a start reply is
  //   awaited: ScreenDirs := the text (up to its zero, at most kMaxScreenDirs characters),
  //   LinkState := LinkReady, then TMainWindowHooks::ContinueStartUp. In LinkReady the data
  //   are dropped.
  void OnGrailReply(platform::HDDEDATA data);
  // "Grail must be running!" while LinkAwaitNetwork, else "Grail was shut down !"; the end.
  void OnGrailDisconnect();
  // "Connection to Grail is disturbed!"; the end.
  void OnGrailError();
  // The callback table: answers for TCuratorApp::CallBack.
  platform::HDDEDATA Dispatch(platform::UINT type, platform::HCONV conv, platform::HDDEDATA data);

  TLinkState LinkState() const { return link_state_; }
  void SetLinkState(TLinkState state) { link_state_ = state; }
  platform::HCONV GrailConv() const { return conv_; }
  platform::UINT GrailFormat() const { return format_; }
  platform::HSZ ItemHandle() const { return item_; }

 private:
  void Fail(unsigned beep_and_icon, std::string_view text);
  void TakeNotices();
  // Why the transaction just sent failed; takes the notices.
  TGrailFailure FailureOfLast();
  [[nodiscard]] bool German() const;

  TCuratorApp& app_;
  platform::HCONV conv_ = 0;
  platform::UINT format_ = 0;
  platform::HSZ service_ = 0;
  platform::HSZ topic_ = 0;
  platform::HSZ item_ = 0;
  TLinkState link_state_ = LinkReady;
};

}  // namespace fmkeep
