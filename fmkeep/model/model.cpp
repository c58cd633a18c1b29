#include "fmkeep/model/model.h"

#include <memory>
#include <new>
#include <optional>

#include "fmkeep/model/replies.h"
#include "fmkeep/model/texts.h"

namespace fmkeep {

TModel::TModel(TModelHost& host) : host_(host) {}

TModel::~TModel() = default;

bool TModel::German() const {
  return host_.Program().UseGerman;
}

bool TModel::WarnOnDemand() const {
  return !host_.Program().AutoExecute;
}

void TModel::ShowBox(unsigned icon, const std::string& text, bool owned_by_main) {
  host_.Beep(icon);
  host_.MessageBox(text, MB_OK | icon, owned_by_main);
}

void TModel::NoMemory(bool owned_by_main) {
  ShowBox(MB_ICONSTOP, Text(TText::kNoMemory, German()), owned_by_main);
  host_.RequestQuit();
}

void TModel::UpdateDatabase() {
  TMainWindowState& main = host_.MainWindow();
  // The records these point to are about to be destroyed.
  main.CurrentId = kNoId;
  main.CurrentConference = nullptr;
  main.CurrentSetting = nullptr;

  const bool opened = host_.OpenProgress(true);
  const bool complete = UpdateConferences(!host_.Program().AutoExecute);
  if (!host_.QuitRequested()) LoadSettings();
  // Reconciling against a missing or partial conference list would drop (and save the loss
  // of) every setting whose conference did not arrive.
  if (complete && !host_.QuitRequested()) ReconcileSettings();
  if (host_.Program().UpdateAlways && !host_.QuitRequested()) LoadEverything();
  if (opened) host_.CloseProgress();
  host_.FillConferenceList();
}

bool TModel::UpdateConferences(bool warn) {
  TWaitCursor wait(host_);
  const bool opened = host_.OpenProgress(true);
  host_.ShowProgress(Text(TText::kUpdatingConferences, German()), "", "");
  ConferenceList.Flush();

  bool result = false;
  TMainWindowState& main = host_.MainWindow();
  const std::optional<std::string> reply = host_.GrailRequest("conference id,description");
  if (!reply) {
    main.ConferenceCount = 0;
    // Unattended, a run over no conferences would end as if it had been done. (A lost link
    // has given its own message.)
    if (host_.Program().AutoExecute && !host_.QuitRequested()) {
      ShowBox(MB_ICONSTOP, Text(TText::kNoConferenceList, German()), true);
      host_.RequestQuit();
    }
  } else {
    const TReply<TConferenceRecord> parsed = ParseConferenceReply(*reply);
    main.ConferenceCount = parsed.Count;
    bool added_all = true;
    for (const TConferenceRecord& record : parsed.Records) {
      std::unique_ptr<TConference> conference(new (std::nothrow)
                                                  TConference(record.Id, record.Description, this));
      if (!ConferenceList.Add(std::move(conference))) {
        NoMemory(true);
        added_all = false;
        break;
      }
    }
    if (added_all) {
      if (warn && parsed.Count == kMaxConferences)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreConferences, German()), true);
      result = !parsed.Short;
    }
  }
  if (opened) host_.CloseProgress();
  return result;
}

void TModel::LoadSubjects(TConference& conference, bool warn) {
  TWaitCursor wait(host_);
  const bool opened = host_.OpenProgress(false);
  host_.ShowProgress(Text(TText::kUpdatingSubjects, German()),
                     std::string(conference.DescriptionText()), "");
  conference.Subjects.Flush();

  const std::optional<std::string> reply =
      host_.GrailRequest("subject id,title confid==" + std::to_string(conference.Id));
  if (reply) {
    const TReply<TSubjectRecord> parsed = ParseSubjectReply(*reply);
    bool added_all = true;
    for (const TSubjectRecord& record : parsed.Records) {
      const TSubject* same = conference.Subjects.FirstThat(
          [&record](const TSubject& s) { return s.TitleText() == record.Title; });
      std::unique_ptr<TSubject> subject(new (std::nothrow) TSubject(
          conference, record.Id, record.Title, same ? same->Id : kNoId));
      if (!conference.Subjects.Add(std::move(subject))) {
        NoMemory(false);
        added_all = false;
        break;
      }
    }
    if (added_all) {
      // A reply cut short is not a complete list: the next call asks again.
      if (!parsed.Short) conference.SubjectsLoaded = 1;
      if (warn && parsed.Count == kMaxSubjects)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreSubjects, German()), false);
    }
  }
  if (opened) host_.CloseProgress();
}

void TModel::LoadMessages(TSubject& subject, bool warn) {
  TWaitCursor wait(host_);
  const bool opened = host_.OpenProgress(true);
  host_.ShowProgress(
      Text(TText::kUpdatingMessages, German()),
      subject.Conference ? std::string(subject.Conference->DescriptionText()) : std::string(),
      std::string(subject.TitleText()));
  subject.Messages.Flush();

  const std::optional<std::string> reply =
      host_.GrailRequest("message id,sent subjectid==" + std::to_string(subject.Id));
  if (reply) {
    const TReply<TMessageRecord> parsed = ParseMessageReply(*reply);
    // The list takes exactly the messages of the reply, not room for twice as many.
    bool added_all = subject.Messages.Reserve(parsed.Records.size());
    if (!added_all) NoMemory(true);
    for (const TMessageRecord& record : parsed.Records) {
      if (!added_all) break;
      std::unique_ptr<TMessage> message(new (std::nothrow)
                                            TMessage(subject, record.Id, record.Sent));
      if (!subject.Messages.Add(std::move(message))) {
        NoMemory(true);
        added_all = false;
        break;
      }
    }
    if (added_all) {
      // Not loaded after a short reply: a subject must never look empty while Grail may
      // still hold messages in it.
      if (!parsed.Short) subject.MessagesLoaded = 1;
      if (warn && parsed.Count == kMaxMessages)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreMessages, German()), true);
    }
  }
  if (opened) host_.CloseProgress();
}

void TModel::LoadEverything() {
  const bool opened = host_.OpenProgress(true);
  for (TConference& conference : ConferenceList) {
    if (host_.QuitRequested()) break;
    for (TSubject& subject : conference.GetSubjects()) {
      if (host_.QuitRequested()) break;
      subject.MessageCount();
    }
  }
  if (opened) host_.CloseProgress();
  host_.FillConferenceList();
}

bool TModel::ReconcileSettings() {
  bool modified = false;
  bool added = false;
  {
    TWaitCursor wait(host_);
    const std::uint32_t stale = SettingList.RemoveIf([this](const TConfSetting& s) {
      const TConference* c = ConferenceList.Find(s.ConferenceId);
      return !c || c->DescriptionText() != s.DescriptionText();
    });
    modified = stale > 0;

    const TProgramState& program = host_.Program();
    for (const TConference& conference : ConferenceList) {
      if (SettingList.Find(conference.Id)) continue;
      std::unique_ptr<TConfSetting> setting(new (std::nothrow) TConfSetting(
          conference, program.PackSubjects ? 1 : 0, program.Days, 0));
      if (!SettingList.Add(std::move(setting))) {
        NoMemory(true);
        return false;
      }
      added = true;
    }
  }
  if (!modified && !added) return false;

  host_.Program().AutoExecute = false;
  SaveSettings();
  ShowBox(MB_ICONEXCLAMATION,
          Text(modified ? TText::kConferencesModified : TText::kConferencesAdded, German()), true);
  return true;
}

}  // namespace fmkeep
