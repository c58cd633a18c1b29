#pragma once
// The message-base model: the program's lists, their update from Grail, the reconciliation
// of the settings with the conferences, FMKEEP.CFG and the response markers.
//
// The model talks to Grail through its TGrailPort and to the user through its TUserPort, and
// holds no widgets and no DDE. The main window reads its lists and its View, and is told
// through OnListsChanged when the lists were replaced, through OnSubjectsChanged and
// OnSettingsChanged when a run changed them. Every text is 1252 bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fmkeep/model/grail_port.h"
#include "fmkeep/model/program_state.h"
#include "fmkeep/model/records.h"
#include "fmkeep/model/user_port.h"

namespace fmkeep {

enum class TLoadSettingsResult {
  kNoFile,      // no FMKEEP.CFG: lists and Modified untouched
  kLoaded,      // SettingList replaced, Modified cleared (also for a 0-byte file)
  kDamaged,     // the file was set aside under a backup name (or could not be), the program ends
  kUnreadable,  // the file exists but cannot be read; the program ends
  kNoMemory,    // the memory message was shown; the program ends
};

// What the main window shows of the model: its current conference and the counts of its
// last update. The model clears the pointers before it destroys the records they point to.
struct TViewState {
  std::uint32_t CurrentId = 0xFFFFFFFF;  // none
  TConference* CurrentConference = nullptr;
  TConfSetting* CurrentSetting = nullptr;
  std::uint32_t ConferenceCount = 0;  // Grail's count in its last conference reply
  std::uint32_t SelectedCount = 0;
  bool Modified = false;
};

class TModel : public TLoader {
 public:
  TModel(TGrailPort& grail, TUserPort& user, TProgramState& program);
  ~TModel() override;
  TModel(const TModel&) = delete;
  TModel& operator=(const TModel&) = delete;

  // The update sequence: conferences, FMKEEP.CFG, reconciliation, complete load when
  // UpdateAlways is on, then the main window's lists. Reconciliation (and its save) only
  // follows a complete conference reply, so a failed request never costs stored settings.
  void UpdateDatabase();

  // Replaces ConferenceList. True when a complete reply was taken in; a reply shorter than
  // its count keeps the records received but reports false. A memory failure ends the
  // program and reports false. Destroys every conference: references to them (the main
  // window's current conference) must be cleared first, as UpdateDatabase does.
  [[nodiscard]] bool UpdateConferences(bool warn);

  // Replace the subjects of CONFERENCE / the messages of SUBJECT (the old records are
  // destroyed). A reply shorter than its count keeps what came but leaves the list not
  // loaded, so a subject never looks empty while Grail may hold more.
  void LoadSubjects(TConference& conference, bool warn) override;
  void LoadMessages(TSubject& subject, bool warn) override;
  [[nodiscard]] bool WarnOnDemand() const override;

  // The subjects of every conference and the messages of every subject, on demand.
  void LoadEverything();

  // Drops settings of vanished or renamed conferences, makes settings for new ones; when
  // anything changed: clears AutoExecute, saves, and tells the user. True when it changed.
  bool ReconcileSettings();

  TLoadSettingsResult LoadSettings();
  // Writes FMKEEP.CFG through a temporary file renamed into place and clears Modified. On
  // failure a message says why, Modified is set and the old file is kept.
  [[nodiscard]] bool SaveSettings();

  void LoadResponses();
  // Replaces section "Responses" of FMKEEP.INI in one atomic write. False (after a
  // message) when it could not be written.
  [[nodiscard]] bool SaveResponses();

  // The backup names of a damaged FMKEEP.CFG, beside ConfigPath: FMKEEP.BAK (NUMBER 0), then
  // FMKEEP.B01 to FMKEEP.B99; lower case when ConfigPath's extension has any.
  static constexpr int kBackupNames = 100;
  std::string BackupPath(int number) const;

  // True once a failure was reported that ends the program (no memory, FMKEEP.CFG damaged
  // or unreadable, no conference list for an unattended run); OnFailure was called then.
  [[nodiscard]] bool Failed() const { return failed_; }
  // True when nothing more should be done: Failed(), or the link to Grail is gone.
  [[nodiscard]] bool Stopped() const { return failed_ || link_gone_; }

  TProgramState& Program() { return program_; }
  const TProgramState& Program() const { return program_; }
  TUserPort& User() { return user_; }
  TGrailPort& Grail() { return grail_; }

  TConferenceList ConferenceList;
  TSettingList SettingList;
  TResponseList ResponseList;
  TViewState View;

  // Called after the conference list or the lists below it were replaced by an update.
  std::function<void()> OnListsChanged;
  // Called after a run changed the subjects (packed, deleted, new defaults) or the settings
  // of the conferences (new defaults): the main window shows them anew.
  std::function<void()> OnSubjectsChanged;
  std::function<void()> OnSettingsChanged;
  void SubjectsChanged() {
    if (OnSubjectsChanged) OnSubjectsChanged();
  }
  void SettingsChanged() {
    if (OnSettingsChanged) OnSettingsChanged();
  }
  // Called once, when the model reports a failure that ends the program.
  std::function<void()> OnFailure;

 private:
  struct TSetAside {
    std::string Backup;  // the name it was kept under, or the last one tried
    int Error = 0;       // 0 when kept; EEXIST when every backup name is taken
  };
  // Renames FMKEEP.CFG to the first backup name that no file has, any case.
  TSetAside SetAsideDamagedSettings();

  [[nodiscard]] bool German() const;
  void ShowBox(unsigned icon, const std::string& text, bool owned_by_main);
  void NoMemory(bool owned_by_main);
  // Marks the failure that ends the program and tells OnFailure.
  void Fail();
  // REPLY of a request through the port, noting when the link is gone.
  TGrailReply Noted(TGrailReply reply);
  void ListsChanged();

  TGrailPort& grail_;
  TUserPort& user_;
  TProgramState& program_;
  bool failed_ = false;
  bool link_gone_ = false;
};

// Keeps Grail asked ahead for the message lists a loop over the subjects of a conference is
// about to load, so that it waits once for up to kMessagesAhead of them instead of once for
// each: Before() is called before each subject's turn, for every subject in the order of the
// list from its first (also for those the loop then passes over), and asks, when what it asked
// last is used up, for the next of those not loaded that WANTED picks (every one when empty).
// What is still ahead when it goes is dropped (a loop that stopped).
class TMessagesAhead {
 public:
  static constexpr std::size_t kMessagesAhead = 32;

  TMessagesAhead(TGrailPort& grail, const TSubjectList& subjects,
                 std::function<bool(const TSubject&)> wanted = {});
  ~TMessagesAhead();
  TMessagesAhead(const TMessagesAhead&) = delete;
  TMessagesAhead& operator=(const TMessagesAhead&) = delete;

  void Before();

 private:
  TGrailPort& grail_;
  TSubjectList::iterator next_;  // the subject whose turn comes next
  TSubjectList::iterator end_;
  std::function<bool(const TSubject&)> wanted_;
  std::size_t covered_ = 0;  // turns, from next_ on, that the last ask went over
  bool asked_ = false;
  std::vector<std::string> items_;
};

}  // namespace fmkeep
