/*
 * Fills the conference, subject and message lists from Grail's replies and brings the stored
 * settings in line with the conferences. UpdateDatabase runs the sequence; the loaders below it
 * share one pattern: flush, ask, parse, add the records, and judge whether the reply was complete.
 * LoadEverything walks all lists while TMessagesAhead asks for message lists in batches. A failure
 * that ends the work is held in failed_ or link_gone_, and the steps test Stopped() before going
 * on.
 */
#include "fmkeep/model/model.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "fmkeep/model/replies.h"
#include "fmkeep/model/texts.h"
#include "protocol/grail/items.h"

namespace fmkeep {

// Keeps references to all three arguments, so they must outlive the model.
TModel::TModel(TGrailPort& grail, TUserPort& user, TProgramState& program)
    : grail_(grail), user_(user), program_(program) {}

TModel::~TModel() = default;

bool TModel::German() const {
  return program_.UseGerman;
}

bool TModel::WarnOnDemand() const {
  return !program_.AutoExecute;
}

void TModel::ShowBox(unsigned icon, const std::string& text, bool owned_by_main) {
  user_.MessageBox(icon, text, MB_OK | icon, owned_by_main);
}

// failed_ is set before the callback, so a second failure, even one raised inside OnFailure,
// returns at once.
void TModel::Fail() {
  if (failed_) return;
  failed_ = true;
  if (OnFailure) OnFailure();
}

void TModel::NoMemory(bool owned_by_main) {
  ShowBox(MB_ICONSTOP, Text(TText::kNoMemory, German()), owned_by_main);
  Fail();
}

// The flag is only set here, so a later good reply does not hide a link that was lost. Requests
// whose reply does not pass through here leave Stopped() unaware of a lost link.
TGrailReply TModel::Noted(TGrailReply reply) {
  if (reply.LinkGone()) link_gone_ = true;
  return reply;
}

void TModel::ListsChanged() {
  if (OnListsChanged) OnListsChanged();
}

void TModel::UpdateDatabase() {
  // The records these point to are about to be destroyed.
  View.CurrentId = kNoId;
  View.CurrentConference = nullptr;
  View.CurrentSetting = nullptr;

  // The loaders called below ask for the progress window as well; each call closes it only if its
  // own OpenProgress returned true.
  const bool opened = user_.OpenProgress(true);
  const bool complete = UpdateConferences(!program_.AutoExecute);
  // The result is not looked at, because a failure that ends the program already shows in
  // Stopped().
  if (!Stopped()) LoadSettings();
  // Reconciling against a missing or partial conference list would drop (and save the loss
  // of) every setting whose conference did not arrive.
  if (complete && !Stopped()) ReconcileSettings();
  if (program_.UpdateAlways && !Stopped()) LoadEverything();
  if (opened) user_.CloseProgress();
  // Runs even after a stop, since the old records are gone and the window must not go on showing
  // them.
  ListsChanged();
}

bool TModel::UpdateConferences(bool warn) {
  TWaitCursor wait(user_);
  const bool opened = user_.OpenProgress(true);
  user_.ShowProgress(Text(TText::kUpdatingConferences, German()), "", "");
  ConferenceList.Flush();

  bool result = false;
  const TGrailReply reply = Noted(grail_.Conferences());
  if (!reply.Ok()) {
    View.ConferenceCount = 0;
    // Unattended, a run over no conferences would end as if it had been done. (A lost link
    // has given its own message.)
    if (program_.AutoExecute && !Stopped()) {
      ShowBox(MB_ICONSTOP, Text(TText::kNoConferenceList, German()), true);
      Fail();
    }
  } else {
    const TReply<TConferenceRecord> parsed = ParseConferenceReply(reply.Data);
    // This is the count Grail states, not the number of records received: a reply stating 50 but
    // holding 30 sets 50, lists 30 and returns false.
    View.ConferenceCount = parsed.Count;
    bool added_all = true;
    for (const TConferenceRecord& record : parsed.Records) {
      // Memory running out gives a null pointer here, and the check on Add below is the one place
      // that handles it.
      std::unique_ptr<TConference> conference(new (std::nothrow)
                                                  TConference(record.Id, record.Description, this));
      if (!ConferenceList.Add(std::move(conference))) {
        NoMemory(true);
        added_all = false;
        break;
      }
    }
    if (added_all) {
      // A count exactly at the limit is taken as a sign that Grail may hold more.
      if (warn && parsed.Count == kMaxConferences)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreConferences, German()), true);
      result = !parsed.Short;
    }
  }
  if (opened) user_.CloseProgress();
  return result;
}

void TModel::LoadSubjects(TConference& conference, bool warn) {
  TWaitCursor wait(user_);
  const bool opened = user_.OpenProgress(false);
  user_.ShowProgress(Text(TText::kUpdatingSubjects, German()),
                     std::string(conference.DescriptionText()), "");
  conference.Subjects.Flush();
  // Reset before asking, so a failed request does not leave the mark of an earlier reply.
  conference.SubjectsCut = false;

  const TGrailReply reply = Noted(grail_.Subjects(conference.Id));
  if (reply.Ok()) {
    const TReply<TSubjectRecord> parsed = ParseSubjectReply(reply.Data);
    bool added_all = true;
    std::uint32_t index = 0;
    for (const TSubjectRecord& record : parsed.Records) {
      // Looked up before the new subject is added, so it cannot find itself. With ids 5 and 8
      // arriving in that order under one title, 5 gets kNoId and 8 gets 5 as its earlier subject.
      // Titles must be exactly equal.
      const TSubject* same = conference.Subjects.FirstThat(
          [&record](const TSubject& s) { return s.TitleText() == record.Title; });
      std::unique_ptr<TSubject> subject(new (std::nothrow) TSubject(
          conference, record.Id, record.Title, same ? same->Id : kNoId));
      // Keeps the record's place in Grail's reply, counted from 0.
      if (subject) subject->ReplyIndex = index++;
      if (!conference.Subjects.Add(std::move(subject))) {
        NoMemory(false);
        added_all = false;
        break;
      }
    }
    if (added_all) {
      // A reply cut short is not a complete list: the next call asks again.
      if (!parsed.Short) conference.SubjectsLoaded = 1;
      // Set whether or not the user is warned, so a silent load still records that the list may be
      // incomplete.
      conference.SubjectsCut = parsed.Count >= kMaxSubjects;
      if (warn && parsed.Count == kMaxSubjects)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreSubjects, German()), false);
    }
  }
  if (opened) user_.CloseProgress();
}

void TModel::LoadMessages(TSubject& subject, bool warn) {
  TWaitCursor wait(user_);
  const bool opened = user_.OpenProgress(true);
  user_.ShowProgress(
      Text(TText::kUpdatingMessages, German()),
      subject.Conference ? std::string(subject.Conference->DescriptionText()) : std::string(),
      std::string(subject.TitleText()));
  subject.Messages.Flush();
  subject.MessagesCut = false;

  const TGrailReply reply = Noted(grail_.Messages(subject.Id));
  if (reply.Ok()) {
    const TReply<TMessageRecord> parsed = ParseMessageReply(reply.Data);
    // The list takes exactly the messages of the reply, not room for twice as many.
    bool added_all = subject.Messages.Reserve(parsed.Records.size());
    // A failed Reserve ends like a failed Add: the loop stops at its first turn and the subject is
    // not marked as loaded.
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
      subject.MessagesCut = parsed.Count >= kMaxMessages;
      if (warn && parsed.Count == kMaxMessages)
        ShowBox(MB_ICONEXCLAMATION, Text(TText::kMoreMessages, German()), true);
    }
  }
  if (opened) user_.CloseProgress();
}

void TModel::LoadEverything() {
  const bool opened = user_.OpenProgress(true);
  for (TConference& conference : ConferenceList) {
    if (Stopped()) break;
    TSubjectList& subjects = conference.GetSubjects();
    // Made only after GetSubjects, because it holds iterators into the list, and anew for each
    // conference, so that leftover requests are dropped before the next one.
    TMessagesAhead ahead(grail_, subjects);
    for (TSubject& subject : subjects) {
      if (Stopped()) break;
      ahead.Before();
      // Called for the loading it causes; the number itself is not used.
      subject.MessageCount();
    }
  }
  if (opened) user_.CloseProgress();
  ListsChanged();
}

// Destroys settings, so View.CurrentSetting must not point at one when this is called;
// UpdateDatabase clears it first.
bool TModel::ReconcileSettings() {
  bool modified = false;
  bool added = false;
  {
    TWaitCursor wait(user_);
    // A renamed conference loses its setting here and gets a new one with the program's defaults
    // in the loop below: a setting for id 7 "Sales" does not survive when conference 7 is now
    // "Sales West".
    const std::uint32_t stale = SettingList.RemoveIf([this](const TConfSetting& s) {
      const TConference* c = ConferenceList.Find(s.ConferenceId);
      return !c || c->DescriptionText() != s.DescriptionText();
    });
    modified = stale > 0;

    const TProgramState& program = program_;
    for (const TConference& conference : ConferenceList) {
      if (SettingList.Find(conference.Id)) continue;
      std::unique_ptr<TConfSetting> setting(new (std::nothrow) TConfSetting(
          conference, program.PackSubjects ? 1 : 0, program.Days, 0));
      if (!SettingList.Add(std::move(setting))) {
        NoMemory(true);
        // Leaves before the save, so FMKEEP.CFG is not overwritten with a half-built list.
        return false;
      }
      added = true;
    }
  }
  if (!modified && !added) return false;

  // From here on the program counts as attended, so WarnOnDemand returns true and later loads may
  // show their warnings. The user sees the changed settings announced first.
  program_.AutoExecute = false;
  (void)SaveSettings();  // a failure has told the user and left Modified set
  ShowBox(MB_ICONEXCLAMATION,
          Text(modified ? TText::kConferencesModified : TText::kConferencesAdded, German()), true);
  return true;
}

// The list must keep its subjects unchanged while this object lives, since both iterators point
// into it. Loading messages into a subject does not disturb them.
TMessagesAhead::TMessagesAhead(TGrailPort& grail, const TSubjectList& subjects,
                               std::function<bool(const TSubject&)> wanted)
    : grail_(grail), next_(subjects.begin()), end_(subjects.end()), wanted_(std::move(wanted)) {}

TMessagesAhead::~TMessagesAhead() {
  // What was asked and not taken is not kept for later.
  if (asked_) grail_.GrailDropAhead();
}

// Asks once per batch, then only counts turns down. With 70 subjects, none loaded, it asks at turn
// 1 for 32, at turn 33 for 32 and at turn 65 for 6.
void TMessagesAhead::Before() {
  if (next_ == end_) return;
  if (covered_ == 0) {
    items_.clear();
    // Subjects passed over are covered too: if the first 10 are loaded already, a batch of 32
    // spans 42 turns. At least one subject is covered, as next_ is not at the end, so the
    // decrement below cannot wrap.
    for (auto it = next_; it != end_ && items_.size() < kMessagesAhead; ++it) {
      ++covered_;
      if (!it->MessagesLoaded && (!wanted_ || wanted_(*it)))
        items_.push_back(grail_format::MessageListItem(it->Id));
    }
    // One alone is asked when its turn comes, as always.
    if (items_.size() > 1) {
      grail_.GrailRequestAhead(items_);
      asked_ = true;
    }
  }
  --covered_;
  ++next_;
}

}  // namespace fmkeep
