/*
 * Puts the main window on a live DDE conversation and gives the tests short calls to drive it.
 * Start-up runs in two halves: OpenLink connects, GrailStartRequest sends one asynchronous
 * request, and its reply, arriving in the DDE callback, sets the link ready and lets the window go
 * on. Later requests, executes and pokes block on that same conversation. A test calls ServeBase
 * before Start, since the connection needs a running server, and puts any prepared settings file
 * in place between the two.
 */
#include "curator_fixture.h"

#include <QApplication>
#include <QtTest/QTest>

#include "fmkeep/app/progress_dlg.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "platform/codepage/codepage.h"
#include "platform/dde/dde.h"
#include "platform/profile/profile.h"
#include "platform/ui/owner_draw_list.h"
#include "platform/ui/resources.h"

namespace fmtest {

namespace dde = platform;

DdeServices::DdeServices() = default;

// The conversation goes before the instance it belongs to. Zero means never opened, or already
// ended by the other side, and is skipped.
DdeServices::~DdeServices() {
  if (conv_) dde::DdeDisconnect(conv_);
  if (inst_) dde::DdeUninitialize(inst_);
}

void DdeServices::ShowMainWindow() {
  if (frame_) frame_->showNormal();
}

// The callback captures this object, so the instance must not outlive it; the destructor ends it.
// Each failure both asks for the program's end and returns false.
bool DdeServices::OpenLink() {
  const dde::UINT status = dde::DdeInitialize(
      &inst_,
      [this](dde::UINT type, dde::UINT, dde::HCONV conv, dde::HSZ, dde::HSZ, dde::HDDEDATA data,
             dde::DWORD, dde::DWORD) -> dde::HDDEDATA {
        // Blocking transactions hand their data straight back to the caller, so what completes
        // here is the asynchronous start request.
        if (type == dde::XTYP_XACT_COMPLETE && conv == conv_) {
          std::string text(dde::DdeGetDataSize(data), '\0');
          dde::DdeGetData(data, text.data(), static_cast<dde::DWORD>(text.size()), 0);
          // Going through c_str() cuts the text at its first zero byte, so a closing zero counted
          // in the data size doesn't end up in ScreenDirs.
          program_.ScreenDirs = text.c_str();
          if (state_ != fmkeep::LinkReady && hooks_) {
            // Set before the hook runs, so the resumed start-up sees a ready link and a further
            // completion can't resume it twice.
            state_ = fmkeep::LinkReady;
            hooks_->ContinueStartUp();
          }
        } else if (type == dde::XTYP_DISCONNECT) {
          // With the handle cleared, later Grail calls answer kNoLink and the destructor doesn't
          // disconnect again.
          conv_ = 0;
          EndProgram(fmkeep::kExitFailure);
        }
        return 0;
      },
      dde::APPCMD_CLIENTONLY);
  if (status != dde::DMLERR_NO_ERROR) {
    EndProgram(fmkeep::kExitFailure);
    return false;
  }
  const dde::HSZ name = dde::DdeCreateStringHandle(inst_, "GRAIL", dde::CP_WINANSI);
  format_ = dde::RegisterClipboardFormat("Grail");
  conv_ = dde::DdeConnect(inst_, name, name);
  dde::DdeFreeStringHandle(inst_, name);
  if (!conv_) EndProgram(fmkeep::kExitFailure);
  // state_ begins as LinkReady, so it has to be set to waiting here; otherwise the callback would
  // ignore the reply and the window would never be resumed.
  state_ = fmkeep::LinkAwaitLocal;
  return conv_ != 0;
}

// Returns at once; the answer comes through the callback given to DdeInitialize, which needs a
// running event loop.
void DdeServices::GrailStartRequest() {
  const dde::HSZ item = dde::DdeCreateStringHandle(inst_, "settings screendir", dde::CP_WINANSI);
  dde::DWORD id = 0;
  const bool sent = dde::DdeClientTransaction(nullptr, 0, conv_, item, format_, dde::XTYP_REQUEST,
                                              dde::TIMEOUT_ASYNC, &id) != 0;
  dde::DdeFreeStringHandle(inst_, item);
  if (!sent) EndProgram(fmkeep::kExitFailure);  // no start reply will come
}

// Blocks for up to 60000 ms. A missing conversation gives kNoLink; every other failure, a timeout
// included, gives kRefused.
fmkeep::TGrailReply DdeServices::GrailRequest(std::string_view item) {
  fmkeep::TGrailReply reply;
  if (!conv_) {
    reply.Failure = fmkeep::TGrailFailure::kNoLink;
    return reply;
  }
  const std::string name(item);
  const dde::HSZ hsz = dde::DdeCreateStringHandle(inst_, name.c_str(), dde::CP_WINANSI);
  const dde::HDDEDATA data =
      dde::DdeClientTransaction(nullptr, 0, conv_, hsz, format_, dde::XTYP_REQUEST, 60000, nullptr);
  dde::DdeFreeStringHandle(inst_, hsz);
  if (!data) {
    reply.Failure = fmkeep::TGrailFailure::kRefused;
    return reply;
  }
  // The block is kept whole, zero bytes included, since replies may be binary. The handle belongs
  // to the caller after a blocking request and is freed once copied.
  reply.Data.assign(dde::DdeGetDataSize(data), '\0');
  dde::DdeGetData(data, reply.Data.data(), static_cast<dde::DWORD>(reply.Data.size()), 0);
  dde::DdeFreeDataHandle(data);
  return reply;
}

fmkeep::TGrailResult DdeServices::GrailExecute(std::string_view command) {
  if (!conv_) return {fmkeep::TGrailFailure::kNoLink};
  const std::string text(command);
  // The view need not end in a zero, so it is copied first; the size plus one sends that closing
  // zero along.
  if (dde::DdeClientTransaction(text.c_str(), static_cast<dde::DWORD>(text.size() + 1), conv_, 0,
                                dde::CF_TEXT, dde::XTYP_EXECUTE, 60000, nullptr) != 0)
    return {};
  return {fmkeep::TGrailFailure::kRefused};
}

// Unlike a command, the bytes go out at exactly their own length, with no zero added.
fmkeep::TGrailResult DdeServices::GrailPoke(std::string_view item, std::string_view bytes) {
  if (!conv_) return {fmkeep::TGrailFailure::kNoLink};
  const std::string name(item);
  const dde::HSZ hsz = dde::DdeCreateStringHandle(inst_, name.c_str(), dde::CP_WINANSI);
  const bool ok =
      dde::DdeClientTransaction(bytes.data(), static_cast<dde::DWORD>(bytes.size()), conv_, hsz,
                                format_, dde::XTYP_POKE, 60000, nullptr) != 0;
  dde::DdeFreeStringHandle(inst_, hsz);
  if (ok) return {};
  return {fmkeep::TGrailFailure::kRefused};
}

std::string Grail(const std::filesystem::path& db, std::vector<std::string> args) {
  // The subcommand must stay first, so args may not be empty: {"dump", "--json"} becomes dump --db
  // PATH --json.
  args.insert(args.begin() + 1, {"--db", db.string()});
  const zeltest::GrailRun run = zeltest::RunGrail(args);
  EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void CuratorTest::SetUp() {
  InitFmkeepResources();
  platform::ui::ResourceError err;
  ASSERT_TRUE(platform::ui::LoadAppResources("fmkeep", &err)) << err.ToString().toStdString();
  // Whatever the recorder reports as a problem fails the running test.
  rec_.OnProblem = [](const std::string& problem) { ADD_FAILURE() << problem; };
  dir_ = home_.path() / "zel";
  std::filesystem::create_directories(dir_);
  db_ = home_.path() / "grail.db";
  fmkeep::TProgramState& p = services_.Program();
  p.ProgramDir = dir_.string();
  p.IniPath = (dir_ / "FMKEEP.INI").string();
  p.HelpPath = (dir_ / "FMKEEP.HLP").string();
  p.ConfigPath = (dir_ / "FMKEEP.CFG").string();
}

// Runs before the members are destroyed, so the window goes while the services and the recorder
// still exist. The dialog was handed to the frame, hence its pointer is just cleared.
void CuratorTest::TearDown() {
  fmkeep::CloseProgress();
  frame_.reset();
  dlg_ = nullptr;
}

std::vector<std::uint32_t> CuratorTest::ServeBase(const std::vector<Conference>& conferences) {
  std::vector<std::uint32_t> ids;
  Grail(db_, {"init"});
  // This is the value the start request "settings screendir" fetches.
  Grail(db_, {"set", "screendir", "C:\\BBS\\;C:\\BBS\\FILES"});
  for (const Conference& c : conferences) {
    const std::string id = Grail(db_, {"add-conference", c.description});
    ids.push_back(static_cast<std::uint32_t>(std::stoul(id)));
    for (const Post& post : c.posts) {
      zeltest::RunGrail({"post", "--db", db_.string(), "--conference", id, "--title", post.title,
                         "--date", post.date, "--body", "text"});
    }
  }
  EXPECT_TRUE(grail_.Start(db_)) << grail_.Log();
  return ids;
}

bool CuratorTest::Start(bool german) {
  services_.Program().UseGerman = german;
  dlg_ = new fmkeep::TCuratorDlg(services_);
  frame_ = std::make_unique<platform::ui::TFrameWindow>(nullptr, "ZEL Forumkeeper", dlg_);
  frame_->SetIcon(1);
  if (!frame_->Create()) return false;
  // Waiting spins the event loop, which lets the start-up reply in. A quit request ends the wait
  // early, and the second visibility check then turns it into false.
  return QTest::qWaitFor([this] { return frame_->isVisible() || services_.QuitRequested(); },
                         20000) &&
         frame_->isVisible();
}

bool CuratorTest::Close() {
  return frame_->CloseWindow();
}

std::string CuratorTest::IniValue(const char* section, const char* key) {
  // The default text tells a key that was never written from one with a value.
  return platform::GetProfileValue(section, key, "<missing>", services_.Program().IniPath);
}

std::vector<std::string> CuratorTest::ConferenceRows() const {
  std::vector<std::string> rows;
  platform::ui::TListBox* list = dlg_->ConferenceListBox();
  for (int i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetString(i).toStdString());
  return rows;
}

int CuratorTest::RowOf(std::uint32_t id) const {
  // Looks the id up in the item data, as a row's number changes with the sort order.
  return dlg_->ConferenceListBox()->FindItemData(id);
}

void CuratorTest::ClickRow(int row, bool dbl) {
  platform::ui::TListBox* list = dlg_->ConferenceListBox();
  const QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  if (dbl) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

std::string CuratorTest::Text(int id) const {
  return dlg_->GetItemText(id).toStdString();
}

}  // namespace fmtest
