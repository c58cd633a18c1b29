#pragma once
// What the model needs from the application, so that it holds no widgets and no DDE: the
// Grail request, the shared progress dialog, beeps and message boxes, the wait cursor, the
// end of the program, the main window's state and the program-wide state.

#include <cstdint>
#include <optional>
#include <string>

namespace fmkeep {

struct TConference;
struct TConfSetting;

// Message box flags and results, beep kinds: the values of the old API.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Program-wide state, one instance, owned by the application. Paths are host paths.
struct TProgramState {
  bool UseGerman = false;
  bool AutoExecute = false;
  bool Preview = false;      // unattended: print the plan of pack and delete instead of running it
  bool PreviewJson = false;  // as JSON
  bool UpdateAlways = false;
  bool PackSubjects = false;
  std::uint16_t Days = 90;
  std::string ProgramDir;
  std::string IniPath;
  std::string HelpPath;
  std::string ConfigPath;
  std::string ScreenDirs;
  std::string BbsDir;
};

// The main window's state that the model reads and writes.
struct TMainWindowState {
  std::uint32_t CurrentId = 0xFFFFFFFF;  // none
  TConference* CurrentConference = nullptr;
  TConfSetting* CurrentSetting = nullptr;
  std::uint32_t ConferenceCount = 0;  // Grail's count in its last conference reply
  std::uint32_t SelectedCount = 0;
  bool Modified = false;
};

class TModelHost {
 public:
  virtual ~TModelHost() = default;

  // Synchronous request to Grail; none when no data came (refusal, time-out, no link).
  virtual std::optional<std::string> GrailRequest(const std::string& item) = 0;

  // The shared progress dialog. OpenProgress is true when this call opened it (only then does
  // the caller close it); when one is open already it is used as it is.
  virtual bool OpenProgress(bool owned_by_main) = 0;
  // Texts are 1252 bytes.
  virtual void ShowProgress(const std::string& title, const std::string& conference,
                            const std::string& subject) = 0;
  virtual void CloseProgress() = 0;

  // A beep of KIND (MB_OK or an MB_ICON value), then a box with the program title as caption.
  virtual void Beep(unsigned kind) = 0;
  // TEXT is 1252 bytes; the result is IDYES, IDNO, IDCANCEL or 1 (OK).
  virtual int MessageBox(const std::string& text, unsigned flags, bool owned_by_main) = 0;

  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Asks the message loop to end the program (no close check).
  virtual void RequestQuit() = 0;
  virtual bool QuitRequested() const = 0;

  // Rebuilds the main window's conference list and panels from the records.
  virtual void FillConferenceList() = 0;

  virtual TMainWindowState& MainWindow() = 0;
  virtual TProgramState& Program() = 0;
};

// Shows the wait cursor for its lifetime.
class TWaitCursor {
 public:
  explicit TWaitCursor(TModelHost& host) : host_(host) { host_.BeginWaitCursor(); }
  ~TWaitCursor() { host_.EndWaitCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  TModelHost& host_;
};

}  // namespace fmkeep
