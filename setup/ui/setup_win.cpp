/*
 * Runs an installation as a chain of states: Start loads the script, the notice and the options
 * follow as modeless dialogs, Install copies the files, and End closes everything down. A dialog's
 * result comes back as a posted message, which the handlers set up in the constructor act on only
 * in the matching state. script_ is the shared record: loading fills it, the options dialog writes
 * its choices into it, and painting, installing and reporting read it. Start must therefore finish
 * loading before a dialog opens. Long steps run synchronously and call Pump to keep the windows
 * alive.
 */
#include "setup/ui/setup_win.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_path.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell_execute.h"
#include "platform/ui/wait_cursor.h"
#include "setup/core/setup_texts.h"
#include "setup/ui/setup_dialogs.h"
#include "setup/ui/setup_messages.h"

namespace setup {

namespace ui = platform::ui;

namespace {

QString Display(const std::string& ansi) {
  return QString::fromStdString(platform::Cp1252ToUtf8(ansi));
}

QColor ColourOf(const TRgb& c) {
  return QColor(c.Red, c.Green, c.Blue);
}

// The lettering as one block: the top line and, when there is one, the bottom line.
QStringList Lines(const SetupScript& s) {
  QStringList lines{Display(s.TopLine)};
  if (!s.BottomLine.empty()) lines << Display(s.BottomLine);
  return lines;
}

// Takes the pointer by reference and nulls it, so a second Drop does nothing and tests such as the
// one on progress_ stay valid. deleteLater puts off the deletion, since an event of the dialog may
// still be in progress.
template <class Dialog>
void Drop(Dialog*& dlg) {
  if (!dlg) return;
  dlg->Destroy();
  dlg->deleteLater();
  dlg = nullptr;
}

constexpr int kShowNormal = 1;

}  // namespace

// The state tests in the handlers discard late or doubled messages: a second UM_OPTIONSACCEPTED
// finds kInstalling and cannot start another run.
TSetupWin::TSetupWin(TSetupOptions options)
    : QWidget(nullptr), TResponseTable(this), setup_options_(std::move(options)) {
  setObjectName(QStringLiteral("TSetupWin"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Setup"));
  setWindowIcon(ui::AppResources().LoadIcon(1));
  // Qt no longer erases the background before painting, so paintEvent has to fill the window
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  OnMessage(UM_CANCELREQUESTED, [this](ui::TMsgParam, ui::TMsgParam) { CancelRequested(); });
  OnMessage(UM_NOTICEACCEPTED, [this](ui::TMsgParam, ui::TMsgParam) {
    if (state_ == TState::kNotice) OpenOptions();
  });
  OnMessage(UM_OPTIONSACCEPTED, [this](ui::TMsgParam, ui::TMsgParam) {
    if (state_ == TState::kOptions) Install();
  });
}

TSetupWin::~TSetupWin() {
  if (link_) link_->Close();
}

// Handlers can run inside this call, in the middle of Start or Install; the state set beforehand
// decides what they may do.
void TSetupWin::Pump() {
  QCoreApplication::processEvents();
}

// The box belongs to the active modal dialog if there is one, otherwise to this window, so it does
// not open behind a dialog that blocks input.
void TSetupWin::Report(unsigned beep, const std::string& text, unsigned flags) {
  ui::MessageBeep(beep);
  QWidget* owner = QApplication::activeModalWidget();
  ui::MessageBox(owner ? owner : this, text, script_.Title, flags);
}

void TSetupWin::Start() {
  state_ = TState::kLoading;
  // Optional so that the hourglass can be ended early, before the load result is reported or the
  // first dialog opens; the early returns end it with the scope.
  std::optional<ui::TWaitCursor> wait(std::in_place, ui::Hourglass());
  const std::optional<TSetupPaths> paths = MakeSetupPaths(setup_options_.ModulePath);
  if (!paths) {
    // Without its own directory the installer has no script to read; without the Windows
    // directory (drive C: read-only, say) it has nowhere to start, and says why.
    const bool german = ReadSetupLanguage() == SetupLanguage::kGerman;
    // A path such as C:\ZEL\SETUP.EXE has a directory, so the Windows directory must be the
    // trouble; an empty path has none, and the script counts as missing.
    const bool own_dir = setup_options_.ModulePath.find('\\') != std::string::npos;
    ui::MessageBeep(ui::MB_ICONSTOP);
    ui::MessageBox(this,
                   own_dir ? WindowsDriveText("C:", WindowsDirProblem(), german)
                           : SetupText(TSetupText::kMissingFile, german),
                   SetupText(TSetupText::kDefaultTitle, false), ui::MB_OK | ui::MB_ICONSTOP);
    End(1);
    return;
  }
  paths_ = *paths;
  const std::string script_file =
      platform::ToHostPath(paths_.ScriptPath).value_or(std::filesystem::path()).string();
  // Without its script the installer would install nothing and call that done.
  std::error_code ec;
  if (script_file.empty() || !std::filesystem::is_regular_file(script_file, ec)) {
    ui::MessageBeep(ui::MB_ICONSTOP);
    ui::MessageBox(
        this, SetupText(TSetupText::kMissingFile, ReadSetupLanguage() == SetupLanguage::kGerman),
        SetupText(TSetupText::kDefaultTitle, false), ui::MB_OK | ui::MB_ICONSTOP);
    End(1);
    return;
  }
  // The title is read ahead of the rest because the waiting box and Report, which the link may
  // call while opening, already use it.
  script_.Title = ReadScriptTitle(script_file);
  setWindowTitle(Display(script_.Title));
  german_ = ReadSetupLanguage() == SetupLanguage::kGerman;
  ui::SetUiLanguage(german_ ? ui::UiLanguage::kGerman : ui::UiLanguage::kEnglish);

  wait_ = new TInitWaitDlg(this, script_.Title, german_, paths_.SourceRemovable);
  wait_->Create();

  // Sized before the link opens, so a box of the link stands centred on the screen as every
  // later box does.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  link_ = std::make_unique<TProgmanLink>(
      [this](unsigned beep, const std::string& text, unsigned flags) { Report(beep, text, flags); },
      german_);
  (void)link_->Open();  // a failure is reported and leaves the link down, which is asked later

  const TScriptLoad load = LoadSetupScript(
      script_file, paths_, german_ ? SetupLanguage::kGerman : SetupLanguage::kEnglish, script_,
      &TSetupWin::Pump);
  // Needs the script's colours, font and lines as well as the geometry set above, so it follows
  // both.
  BuildBackdrop();
  Drop(wait_);
  wait.reset();
  if (!load.Ok) {
    Report(ui::MB_ICONSTOP, SetupText(TSetupText::kMissingFile, german_),
           ui::MB_OK | ui::MB_ICONSTOP);
    End(1);
    return;
  }
  // An empty or unreadable script would install nothing and call that done.
  if (script_.Files.empty()) {
    Report(ui::MB_ICONSTOP, SetupText(TSetupText::kNoFiles, german_), ui::MB_OK | ui::MB_ICONSTOP);
    End(1);
    return;
  }
  showFullScreen();
  if (!script_.Notice.empty())
    OpenNotice();
  else
    OpenOptions();
}

void TSetupWin::BuildBackdrop() {
  palette_ = MakeGradientPalette(script_.BackColour);
  const int w = width(), h = height();
  font_ = QFont(Display(script_.FontName));
  font_.setBold(script_.FontBold);
  font_.setItalic(script_.FontItalic);
  const QStringList lines = Lines(script_);
  // The callback measures the lettering at a trial size: the widest line gives the width, the line
  // height times the number of lines the height. Two lines of height 40 measure 80. The size is
  // kept at 1 or more because Qt rejects a pixel size of 0 or less.
  const int height = FitFontHeight(
      StartFontHeight(h), LetteringWidthLimit(w, script_.MaxLineWidth), h,
      [&](int px) {
        QFont f = font_;
        f.setPixelSize(px < 1 ? 1 : px);
        const QFontMetrics fm(f);
        TTextExtent e;
        for (const QString& line : lines) e.Width = std::max(e.Width, fm.horizontalAdvance(line));
        e.Height = fm.height() * static_cast<int>(lines.size());
        return e;
      },
      &TSetupWin::Pump);
  font_.setPixelSize(height < 1 ? 1 : height);
  update();
}

void TSetupWin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = rect();
  const int band = BandHeight(client.height());
  // The palette runs backwards down the screen: band 0 at the top takes the last entry, the lowest
  // band entry 0.
  for (int k = 0; k < kPaletteSize; ++k)
    p.fillRect(QRect(0, k * band, client.width(), band),
               ColourOf(palette_[static_cast<std::size_t>(kPaletteSize - 1 - k)]));
  p.setFont(font_);
  p.setBackgroundMode(Qt::TransparentMode);
  const int single = Qt::TextSingleLine;
  const QString top = Display(script_.TopLine);
  p.setPen(ColourOf(script_.ShadowColour));
  // The shadow goes first so that the text covers it. Here it lies 10 pixels right and down; the
  // bottom line's lies 10 pixels left and up, which keeps it inside the window.
  p.drawText(client.adjusted(10, 10, 10, 10), Qt::AlignLeft | Qt::AlignTop | single, top);
  p.setPen(ColourOf(script_.TextColour));
  p.drawText(client, Qt::AlignLeft | Qt::AlignTop | single, top);
  if (!script_.BottomLine.empty()) {
    const QString bottom = Display(script_.BottomLine);
    p.setPen(Qt::black);
    p.drawText(client.adjusted(0, 0, -10, -10), Qt::AlignRight | Qt::AlignBottom | single, bottom);
    p.setPen(ColourOf(script_.TextColour));
    p.drawText(client, Qt::AlignRight | Qt::AlignBottom | single, bottom);
  }
}

void TSetupWin::closeEvent(QCloseEvent* event) {
  // The window manager's close is a cancel, asked like one; the run itself cannot be stopped.
  event->ignore();
  if (state_ == TState::kNotice || state_ == TState::kOptions) PostMessage(UM_CANCELREQUESTED);
}

void TSetupWin::OpenNotice() {
  state_ = TState::kNotice;
  start_ = new TStartDlg(this, script_, german_);
  start_->Create();
  // Posts the message that accepting the notice would, so a silent run takes the same path.
  if (setup_options_.Silent) PostMessage(UM_NOTICEACCEPTED);
}

void TSetupWin::OpenOptions() {
  Drop(start_);
  state_ = TState::kOptions;
  options_ = new TOptionsDlg(this, script_, link_ ? link_->Groups() : std::vector<std::string>{},
                             paths_.WindowsDrive, german_);
  options_->Create();
  if (setup_options_.Silent) {
    // Must come before the post: Install drops the dialog and reads the choices from script_
    // alone.
    options_->TakeChoices();
    PostMessage(UM_OPTIONSACCEPTED);
  }
}

// The state is tested again because the message may arrive after the chain has moved on. Any
// answer but Yes leaves state and dialog as they were.
void TSetupWin::CancelRequested() {
  if (state_ != TState::kNotice && state_ != TState::kOptions) return;
  ui::MessageBeep(ui::MB_ICONQUESTION);
  QWidget* asker = state_ == TState::kNotice ? static_cast<QWidget*>(start_) : options_;
  const int answer =
      ui::MessageBox(asker ? asker : this, SetupText(TSetupText::kCancelQuestion, german_),
                     script_.Title, ui::MB_YESNO | ui::MB_ICONQUESTION);
  if (answer == ui::IDYES) End(1);
}

void TSetupWin::Install() {
  Drop(options_);
  state_ = TState::kInstalling;
  // Lets pending events, such as repainting where the dialog stood, be handled before the long
  // work starts.
  for (int i = 0; i < 10; ++i) Pump();
  const TInstallPorts ports{.Report = [this](unsigned beep, const std::string& text,
                                             unsigned flags) { Report(beep, text, flags); },
                            .Pump = &TSetupWin::Pump,
                            .BarText =
                                [this](const std::string& text) {
                                  // progress_ is still null while CheckFreeSpace runs with these
                                  // same ports.
                                  if (progress_) progress_->SetBarText(text);
                                },
                            .Done =
                                [this](std::size_t done) {
                                  if (progress_) progress_->SetDone(done);
                                }};
  if (!CheckFreeSpace(script_, german_, ports)) {
    End(1);
    return;
  }
  progress_ = new TProgressDlg(this, script_, german_);
  progress_->Create();
  outcome_ = InstallFiles(script_, paths_, german_, ports);
  // This end skips the group items, the failure lists, the closing box and the Initialize program.
  if (outcome_.End == TInstallEnd::kFileInUse) {
    Drop(progress_);
    End(1);
    return;
  }
  if (script_.AddToGroup && link_ && link_->LinkUp()) {
    link_->SendGroupCommands(
        script_.Group, script_.Files,
        [this](const FileEntry& e) {
          // A shared file may have gone elsewhere than its code says: its item names that.
          return e.InstalledDir.empty() ? TargetDirectory(e, script_, paths_)
                                        : std::optional<std::string>(e.InstalledDir);
        },
        &TSetupWin::Pump);
  }
  Drop(progress_);
  // Directories and files that did not get in are named before the end, never passed over
  // as done.
  if (!outcome_.Unmade.empty())
    Report(ui::MB_ICONSTOP, DirectoriesFailedText(outcome_.Unmade, german_),
           ui::MB_OK | ui::MB_ICONSTOP);
  if (!outcome_.Failed.empty())
    Report(ui::MB_ICONSTOP, FilesFailedText(outcome_.Failed, german_), ui::MB_OK | ui::MB_ICONSTOP);
  state_ = TState::kFinished;
  if (!script_.EndText.empty() && !setup_options_.Silent) {
    TTheEndDlg end(this, script_, german_);
    end.Execute();
  }
  if (!script_.Initialize.empty())
    ui::ShellExecute(this, nullptr, (script_.DestPath + "\\" + script_.Initialize).c_str(), "", "",
                     kShowNormal);
  End(outcome_.Complete() ? 0 : 1);
}

// Only the first call counts, so Ended is emitted once and the first status stands. Status and
// state are set before the signal, so its receivers read final values. A call from within Start
// comes before the event loop runs, which is why main asks HasEnded before entering it.
void TSetupWin::End(int status) {
  if (state_ == TState::kEnded) return;
  Drop(wait_);
  Drop(start_);
  Drop(options_);
  Drop(progress_);
  if (link_) link_->Close();
  exit_status_ = status;
  state_ = TState::kEnded;
  hide();
  emit Ended(status);
}

}  // namespace setup
