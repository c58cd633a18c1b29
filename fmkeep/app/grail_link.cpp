/*
 * Holds the conversation with Grail from connect to disconnect. OpenLink connects and marks a
 * start reply as awaited; GrailStartRequest sends the request, and its reply comes back through
 * Dispatch to OnGrailReply, which stores the directories and continues the start-up. The
 * synchronous request, execute and poke report failures in their results instead. They share conv_
 * as the sign of a live link: the notice handlers clear it, and the transaction methods test it
 * first. A failed synchronous call delivers queued notices before it returns, so conv_ can become
 * 0 inside it.
 */
#include "fmkeep/app/grail_link.h"

#include <strings.h>

#include <new>

#include "fmkeep/app/command_line.h"
#include "fmkeep/app/curator_app.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/app/trust_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/texts.h"
#include "platform/dde/dde_tls.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"

namespace fmkeep {

using namespace platform;

namespace {

constexpr char kLocalName[] = "GRAIL";
constexpr char kNetworkTopic[] = "GRAIL$";

// The bytes of a data handle; none when there is no handle or no memory for the copy.
std::optional<std::string> CopyData(HDDEDATA data) {
  if (!data) return std::nullopt;
  try {
    std::string bytes(DdeGetDataSize(data), '\0');
    // A block of zero bytes gives an empty string, which callers can tell from the nullopt of a
    // missing handle or a failed copy.
    if (!bytes.empty()) DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

GrailLink::GrailLink(TCuratorApp& app) : app_(app) {}

// The destructor still asks app_ for the DDE instance, so the application object must outlive the
// link.
GrailLink::~GrailLink() {
  DisconnectGrail();
}

bool GrailLink::German() const {
  return app_.Program().UseGerman;
}

// Control comes back to the caller after the end is requested, so a caller must return by itself
// and not go on with the link.
void GrailLink::Fail(unsigned beep_and_icon, std::string_view text) {
  app_.User().MessageBox(beep_and_icon, std::string(text), ui::MB_OK | beep_and_icon, true);
  app_.EndProgram(kExitFailure);
}

bool GrailLink::OpenLink(const std::string& server, std::string& password) {
  if (!ConnectGrail(server, password)) return false;
  // Set before the caller can send the start request: OnGrailReply drops the data of a reply that
  // arrives in LinkReady.
  link_state_ = server.empty() ? LinkAwaitLocal : LinkAwaitNetwork;
  return true;
}

bool GrailLink::ConnectGrail(const std::string& server, std::string& password) {
  const DWORD inst = app_.DdeInstance();
  const std::string service = server.empty() ? kLocalName : "\\\\" + server + "\\ndde$";
  const char* topic = server.empty() ? kLocalName : kNetworkTopic;

  service_ = topic_ = item_ = 0;
  service_ = DdeCreateStringHandle(inst, service.c_str(), CP_WINANSI);
  topic_ = DdeCreateStringHandle(inst, topic, CP_WINANSI);
  item_ = DdeCreateStringHandle(inst, kStartItem, CP_WINANSI);
  // When only some of the handles could be made, those stay in their members, and DisconnectGrail
  // frees the ones that are not 0.
  if (!service_ || !topic_ || !item_) {
    WipeSecret(password);
    Fail(ui::MB_ICONSTOP, Text(TText::kStringsFailed, German()));
    return false;
  }

  format_ = RegisterClipboardFormat(grail_format::kFormatName);
  // First contact with a server whose certificate is not known: a user is asked; an
  // unattended run is refused, told the fingerprint and the line to add.
  const bool ask = !server.empty() && !app_.UnattendedStart() && !ui::IsHeadlessFallback();
  if (ask) {
    dde::SetTrustPrompt([this](const std::string& host, const std::string& fingerprint) {
      TTrustDlg dialog(app_.DialogOwner(), host, fingerprint, German());
      return dialog.Ask();
    });
  }
  conv_ = DdeConnect(inst, service_, topic_, nullptr);
  // The prompt captures this link and is meant for this one connect, so it is removed whether or
  // not the connect succeeded.
  if (ask) dde::SetTrustPrompt(nullptr);
  if (!conv_) {
    WipeSecret(password);
    const dde::TlsRefusal& refusal = dde::LastTlsRefusal();
    // A refusal by TLS has its own text, shown in place of the general message that Grail must be
    // running.
    if (!server.empty() && refusal.kind != dde::TlsRefusal::Kind::kNone) {
      Fail(ui::MB_ICONSTOP, std::string(German() ? "Die Verbindung zu Grail wurde abgelehnt:"
                                                 : "The connection to Grail was refused:") +
                                "\r\n" + refusal.text);
      return false;
    }
    Fail(ui::MB_ICONSTOP, Text(TText::kGrailMustRun, German()));
    return false;
  }

  if (!password.empty()) {
    std::string command;
    // Reserved first so the secret is never left behind in a smaller block.
    command.reserve(password.size() + 16);
    grail_format::AppendPasswordCommand(command, password);
    WipeSecret(password);
    // The result does not stop the opening. If the conversation broke here, the notices have
    // cleared conv_, and GrailStartRequest then returns at once.
    GrailExecute(command);
    WipeSecret(command);
  }
  return true;
}

void GrailLink::GrailStartRequest() {
  if (!conv_) return;  // the program is ending already
  DWORD txid = 0;
  if (!DdeClientTransaction(nullptr, 0, conv_, item_, format_, XTYP_REQUEST, TIMEOUT_ASYNC,
                            &txid)) {
    // A conversation Grail broke before the request went out is a Grail that has gone, not
    // one that wants a password: the disconnect's message, whose notice may still be on its
    // way (it then finds the end requested and adds nothing).
    const UINT error = DdeGetLastError(app_.DdeInstance());
    // The error was read before this, because the handlers that run during delivery may make DDE
    // calls of their own. If one of them clears conv_, the user has been told and nothing is left
    // to do.
    TakeNotices();
    if (!conv_) return;
    if (error == DMLERR_NO_CONV_ESTABLISHED || error == DMLERR_SERVER_DIED ||
        error == DMLERR_POSTMSG_FAILED) {
      OnGrailDisconnect();
      return;
    }
    OnGrailReply(0);
  }
}

TGrailReply GrailLink::GrailRequest(std::string_view item) {
  TGrailReply reply;
  if (!conv_) {
    reply.Failure = TGrailFailure::kNoLink;
    return reply;
  }
  // DDE needs a zero-terminated name, which a string_view does not promise.
  const std::string name(item);
  const HSZ hsz = DdeCreateStringHandle(app_.DdeInstance(), name.c_str(), CP_WINANSI);
  if (!hsz) {
    reply.Failure = TGrailFailure::kNoMemory;
    return reply;
  }
  const HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv_, hsz, format_, XTYP_REQUEST, kGrailTimeoutMs, nullptr);
  if (data) {
    std::optional<std::string> bytes = CopyData(data);
    // The data handle of a synchronous request belongs to the client, so it is freed here whether
    // or not the copy succeeded. OnGrailReply does not free its handle, which is only lent to the
    // callback.
    DdeFreeDataHandle(data);
    if (bytes)
      reply.Data = std::move(*bytes);
    else
      reply.Failure = TGrailFailure::kNoMemory;
  } else {
    reply.Failure = FailureOfLast();
  }
  // For this item the new handle replaces item_, even when the request failed; DisconnectGrail or
  // the next such request frees it. Any other item's handle lives only for this call.
  if (strcasecmp(name.c_str(), kConferenceItem) == 0) {
    if (item_) DdeFreeStringHandle(app_.DdeInstance(), item_);
    item_ = hsz;
  } else {
    DdeFreeStringHandle(app_.DdeInstance(), hsz);
  }
  return reply;
}

void GrailLink::GrailRequestAhead(const std::vector<std::string>& items) {
  if (conv_) (void)DdeRequestAhead(conv_, items, format_);
}

void GrailLink::GrailDropAhead() {
  if (conv_) DdeDropAhead(conv_);
}

TGrailResult GrailLink::GrailExecute(std::string_view command) {
  if (!conv_) return {TGrailFailure::kNoLink};
  std::string text;
  try {
    // Reserving the full size gives the command one place in memory, the one wiped below. A
    // command of 20 characters goes out as 21 bytes.
    text.reserve(command.size() + 1);
    text.assign(command);
  } catch (const std::bad_alloc&) {
    return {TGrailFailure::kNoMemory};
  }
  // With its terminating zero: c_str() holds it.
  const bool ack = DdeClientTransaction(text.c_str(), static_cast<DWORD>(text.size() + 1), conv_, 0,
                                        CF_TEXT, XTYP_EXECUTE, kGrailTimeoutMs, nullptr) != 0;
  WipeSecret(text);  // it may have been the password command
  if (!ack) return {FailureOfLast()};
  return {};
}

TGrailResult GrailLink::GrailPoke(std::string_view item, std::string_view bytes) {
  if (!conv_) return {TGrailFailure::kNoLink};
  const std::string name(item);
  const HSZ hsz = DdeCreateStringHandle(app_.DdeInstance(), name.c_str(), CP_WINANSI);
  if (!hsz) return {TGrailFailure::kNoMemory};
  // The bytes go out by count, with no zero added, so they may contain zeros themselves.
  const bool ack = DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()), conv_, hsz,
                                        format_, XTYP_POKE, kGrailTimeoutMs, nullptr) != 0;
  DdeFreeStringHandle(app_.DdeInstance(), hsz);
  if (!ack) return {FailureOfLast()};
  return {};
}

TGrailFailure GrailLink::FailureOfLast() {
  // Read before TakeNotices, whose handlers could change the last error. A lost conversation then
  // outweighs the code: DMLERR_EXECACKTIMEOUT gives kTimedOut while conv_ stands, but kLinkLost if
  // a queued disconnect has just cleared it.
  const UINT error = app_.DdeInstance() ? DdeGetLastError(app_.DdeInstance()) : DMLERR_NO_ERROR;
  TakeNotices();
  if (!conv_) return TGrailFailure::kLinkLost;
  switch (error) {
    case DMLERR_ADVACKTIMEOUT:
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_EXECACKTIMEOUT:
    case DMLERR_POKEACKTIMEOUT:
    case DMLERR_UNADVACKTIMEOUT:
      return TGrailFailure::kTimedOut;
    case DMLERR_LOW_MEMORY:
    case DMLERR_MEMORY_ERROR:
      return TGrailFailure::kNoMemory;
    case DMLERR_SERVER_DIED:
    case DMLERR_NO_CONV_ESTABLISHED:
      return TGrailFailure::kLinkLost;
    default:
      return TGrailFailure::kRefused;
  }
}

// The handlers run inside this call, so a caller must look at conv_ again afterwards.
void GrailLink::TakeNotices() {
  // A transaction that failed because Grail ended or broke the conversation has its notice
  // queued; taken now, it ends the program before the caller sends the next one.
  if (conv_ && app_.DdeInstance()) DdeDeliverNotices(app_.DdeInstance());
}

void GrailLink::DisconnectGrail() {
  if (conv_) {
    DdeDisconnect(conv_);
    conv_ = 0;
  }
  const DWORD inst = app_.DdeInstance();
  if (inst) {
    // String handles belong to the DDE instance, so they are released only while there is one. The
    // members are zeroed in either case, so a second call finds nothing to free.
    for (HSZ* hsz : {&service_, &topic_, &item_}) {
      if (*hsz) DdeFreeStringHandle(inst, *hsz);
    }
  }
  service_ = topic_ = item_ = 0;
}

void GrailLink::OnGrailReply(HDDEDATA data) {
  // Tested before the state, so a reply without data ends the program even in LinkReady, where
  // other data are dropped.
  if (!data) {
    Fail(ui::MB_ICONASTERISK, Text(TText::kNoGrailData, German()));
    return;
  }
  const std::optional<std::string> block = CopyData(data);
  if (!block) {
    Fail(ui::MB_ICONEXCLAMATION, Text(TText::kNoMemoryLink, German()));
    return;
  }
  if (link_state_ == LinkReady) return;  // not awaited: dropped

  // A text: up to its zero, at most the path table's 255 characters.
  std::string dirs = block->substr(0, block->find('\0'));
  // Without a zero in the block, find gives npos and the whole block is taken: 300 characters are
  // cut to 255, while "C:\A", a zero and more bytes give just "C:\A".
  if (dirs.size() > kMaxScreenDirs) dirs.resize(kMaxScreenDirs);
  app_.Program().ScreenDirs = std::move(dirs);
  // Set before the start-up continues, so that a second reply arriving meanwhile is dropped and
  // cannot start it again.
  link_state_ = LinkReady;
  if (TMainWindowHooks* hooks = app_.Hooks()) hooks->ContinueStartUp();
}

void GrailLink::OnGrailDisconnect() {
  const TText text = link_state_ == LinkAwaitNetwork ? TText::kGrailMustRun : TText::kGrailShutDown;
  // Cleared before the message box, so that a transaction tried from now on fails with kNoLink and
  // DisconnectGrail does not disconnect a conversation that has ended.
  conv_ = 0;
  if (app_.QuitRequested()) return;  // ending already: the notice adds nothing
  Fail(ui::MB_ICONSTOP, Text(text, German()));
}

void GrailLink::OnGrailError() {
  conv_ = 0;
  if (app_.QuitRequested()) return;
  Fail(ui::MB_ICONASTERISK, Text(TText::kLinkDisturbed, German()));
}

HDDEDATA GrailLink::Dispatch(UINT type, HCONV conv, HDDEDATA data) {
  switch (type) {
    case XTYP_ADVDATA:
      // Data count only for the link's own conversation; the error and disconnect notices below
      // are acted on whatever CONV is.
      if (conv_ && conv == conv_) OnGrailReply(data);
      return DDE_FACK;
    case XTYP_XACT_COMPLETE:
      if (conv_ && conv == conv_) OnGrailReply(data);
      return 0;
    case XTYP_ERROR:
      OnGrailError();
      return 0;
    case XTYP_DISCONNECT:
      OnGrailDisconnect();
      return 0;
    default:
      return 0;
  }
}

}  // namespace fmkeep
