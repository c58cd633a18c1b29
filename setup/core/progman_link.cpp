#include "setup/core/progman_link.h"

#include "platform/msgbox/message_box_flags.h"
#include "setup/core/setup_texts.h"

namespace setup {

using namespace platform;
namespace ui = platform::ui;

namespace {

TProgmanLink* g_link = nullptr;

constexpr DWORD kExecuteTimeout = 5000;

// An argument as the command language takes it: quoted when it holds what would end or split
// it. BLANKS: a blank splits it too (a program path, where progman reads a blank as the start
// of the arguments).
std::string Argument(const std::string& arg, bool blanks = false) {
  if (arg.find_first_of(blanks ? ",()[]\" \t" : ",()[]\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (char c : arg)
    if (c != '"') quoted += c;
  return quoted + "\"";
}

}  // namespace

std::vector<std::string> ParseGroupList(std::string_view reply) {
  if (reply.size() > kMaxGroupReply) reply = reply.substr(0, kMaxGroupReply);
  if (const std::size_t nul = reply.find('\0'); nul != std::string_view::npos)
    reply = reply.substr(0, nul);
  std::vector<std::string> groups;
  while (!reply.empty()) {
    const std::size_t end = reply.find("\r\n");
    const std::string_view line = reply.substr(0, end);
    if (line.empty()) break;
    groups.emplace_back(line.substr(0, 255));
    if (end == std::string_view::npos) break;
    reply.remove_prefix(end + 2);
  }
  return groups;
}

std::string CreateGroupCommand(const std::string& group) {
  return "[CreateGroup(" + Argument(group) + ")]\r\n";
}

std::string ShowGroupCommand(const std::string& group) {
  return "[ShowGroup(" + Argument(group) + ",1)]\r\n";
}

std::string AddItemCommand(const std::string& command_line, const std::string& title) {
  return "[AddItem(" + Argument(command_line, true) + "," + Argument(title) + ")]\r\n";
}

TProgmanLink::TProgmanLink(TReportFn report, bool german)
    : report_(std::move(report)), german_(german) {}

TProgmanLink::~TProgmanLink() {
  Close();
}

void TProgmanLink::Report(unsigned beep, const std::string& text, unsigned flags) {
  if (report_) report_(beep, text, flags);
}

bool TProgmanLink::Open() {
  const auto stop = [this](TSetupText text) {
    Report(ui::MB_ICONEXCLAMATION, SetupText(text, german_), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return false;
  };
  // The DDE layer calls one function of the program, which hands each event to the one link
  // that holds it; a second link open at the same time has no callback to receive on.
  if (g_link && g_link != this) return stop(TSetupText::kDdeFunction);
  g_link = this;
  if (DdeInitialize(&inst_, &TProgmanLink::CallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    inst_ = 0;
    return stop(TSetupText::kDdeInit);
  }
  service_ = DdeCreateStringHandle(inst_, "PROGMAN", CP_WINANSI);
  topic_ = DdeCreateStringHandle(inst_, "PROGMAN", CP_WINANSI);
  item_ = DdeCreateStringHandle(inst_, "Groups", CP_WINANSI);
  if (!service_ || !topic_ || !item_) return stop(TSetupText::kDdeStrings);
  conv_ = DdeConnect(inst_, service_, topic_, nullptr);
  if (!conv_) return stop(TSetupText::kDdeConversation);
  DWORD txid = 0;
  // A request that cannot go out is a list that does not come: said as a refused one is.
  if (!DdeClientTransaction(nullptr, 0, conv_, item_, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &txid))
    TakeGroupData(0);
  return true;
}

HDDEDATA TProgmanLink::CallBack(UINT type, UINT /*fmt*/, HCONV conv, HSZ /*hsz1*/, HSZ /*hsz2*/,
                                HDDEDATA data, DWORD /*data1*/, DWORD /*data2*/) {
  if (!g_link) return 0;
  return g_link->OnCallBack(type, conv, data);
}

HDDEDATA TProgmanLink::OnCallBack(UINT type, HCONV conv, HDDEDATA data) {
  switch (type) {
    case XTYP_XACT_COMPLETE:
      if (conv == conv_) TakeGroupData(data);
      return 0;
    case XTYP_ADVDATA:
      if (conv != conv_) return 0;
      TakeGroupData(data);
      return DDE_FACK;
    case XTYP_DISCONNECT:
      if (conv == conv_) conv_ = 0;
      return 0;
    default:
      return 0;
  }
}

void TProgmanLink::TakeGroupData(HDDEDATA data) {
  arrived_ = true;
  if (!data) {
    Report(ui::MB_ICONEXCLAMATION, SetupText(TSetupText::kNoGroups, german_), ui::MB_OK);
    return;
  }
  std::string reply(std::min<std::size_t>(DdeGetDataSize(data), kMaxGroupReply), '\0');
  reply.resize(DdeGetData(data, reply.data(), static_cast<DWORD>(reply.size()), 0));
  groups_ = ParseGroupList(reply);
}

bool TProgmanLink::Execute(const std::string& command) {
  if (!conv_) return false;
  // Counted only when Program Manager took it: a refused or timed-out command is not sent.
  return DdeClientTransaction(command.c_str(), static_cast<DWORD>(command.size() + 1), conv_, 0,
                              CF_TEXT, XTYP_EXECUTE, kExecuteTimeout, nullptr) != 0;
}

int TProgmanLink::SendGroupCommands(
    const std::string& group, const std::vector<FileEntry>& files,
    const std::function<std::optional<std::string>(const FileEntry&)>& target_dir,
    const std::function<void()>& pump) {
  if (!conv_) return 0;
  int sent = 0;
  sent += Execute(CreateGroupCommand(group));
  sent += Execute(ShowGroupCommand(group));
  for (const FileEntry& e : files) {
    if (pump) pump();
    if (!e.GroupItem) continue;
    const std::optional<std::string> dir = target_dir(e);
    if (!dir) continue;
    sent += Execute(AddItemCommand(*dir + "\\" + e.DestName, e.Description));
  }
  return sent;
}

void TProgmanLink::Close() {
  if (inst_) {
    if (conv_) DdeDisconnect(conv_);
    conv_ = 0;
    for (HSZ* h : {&service_, &topic_, &item_}) {
      if (*h) DdeFreeStringHandle(inst_, *h);
      *h = 0;
    }
    DdeUninitialize(inst_);
    inst_ = 0;
  }
  if (g_link == this) g_link = nullptr;
}

}  // namespace setup
