#include "fmkeep/model/plan.h"

#include <algorithm>
#include <map>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/maintenance.h"

namespace fmkeep {

namespace {

struct TSimMessage {
  std::uint32_t Id;
  std::uint32_t Sent;
};

struct TSimSubject {
  std::uint32_t Id;
  std::string Title;
  std::uint32_t SameTitleId;
  std::uint32_t ReplyIndex;
  bool Loaded;  // its messages were read completely
  bool Cut;     // its message list came back full: it may hold more
  std::vector<TSimMessage> Messages;
  bool Removed = false;
};

// The lists of one conference as the run will find them, step by step.
struct TSimConference {
  const TConfSetting* Setting;
  std::vector<TSimSubject> Subjects;  // ascending id, as the model lists them

  TSimSubject* Find(std::uint32_t id) {
    for (TSimSubject& s : Subjects)
      if (s.Id == id && !s.Removed) return &s;
    return nullptr;
  }
};

// The order a fresh read gives: by date; of equal dates the message Grail lists last (the
// higher id) stands first.
void SortAsRead(std::vector<TSimMessage>& messages) {
  std::sort(messages.begin(), messages.end(), [](const TSimMessage& a, const TSimMessage& b) {
    return a.Sent != b.Sent ? a.Sent < b.Sent : a.Id > b.Id;
  });
}

// SameTitleId as a fresh subject read computes it: in Grail's listing order, the subject of
// the lowest id among those already taken in with an identical title.
void ComputeSameTitles(std::vector<TSimSubject>& subjects) {
  std::vector<TSimSubject*> listed;
  for (TSimSubject& s : subjects)
    if (!s.Removed) listed.push_back(&s);
  std::stable_sort(listed.begin(), listed.end(), [](const TSimSubject* a, const TSimSubject* b) {
    return a->ReplyIndex < b->ReplyIndex;
  });
  std::map<std::string, std::uint32_t> lowest;
  for (TSimSubject* s : listed) {
    auto [it, fresh] = lowest.emplace(s->Title, s->Id);
    s->SameTitleId = fresh ? kNoId : it->second;
    if (!fresh && s->Id < it->second) it->second = s->Id;
  }
}

void Pack(TSimConference& sim, TConferencePlan& plan, const TResponseList& markers) {
  if (!markers.Empty()) {
    for (TSimSubject& s : sim.Subjects) {
      const TResponse* marker = MatchingMarker(markers, s.Title);
      if (!marker) continue;
      std::string to = StripMarker(s.Title, *marker).substr(0, kTitleSize - 1);
      plan.Renames.push_back({s.Id, s.Title, to});
      s.Title = std::move(to);
    }
    // The run reads the subjects again after renaming.
    if (!plan.Renames.empty()) ComputeSameTitles(sim.Subjects);
  }
  std::vector<std::pair<TSimMessage, std::uint32_t>> moved;  // message, to subject
  for (TSimSubject& s : sim.Subjects) {
    if (s.SameTitleId == kNoId) continue;
    TPlannedMerge merge{s.Id, s.SameTitleId, s.Title, {}};
    for (const TSimMessage& m : s.Messages) {
      merge.Messages.push_back(m.Id);
      moved.push_back({m, s.SameTitleId});
    }
    s.Messages.clear();
    plan.Merges.push_back(std::move(merge));
  }
  for (const auto& [message, to] : moved)
    if (TSimSubject* target = sim.Find(to)) target->Messages.push_back(message);
  // Read again afterwards, so the receiving subjects list their new messages by date.
  if (!plan.Merges.empty())
    for (TSimSubject& s : sim.Subjects) SortAsRead(s.Messages);
}

void RemoveEmpty(TSimConference& sim, std::vector<TPlannedRemoval>& removed) {
  for (TSimSubject& s : sim.Subjects) {
    if (s.Removed || !s.Loaded || s.Cut || !s.Messages.empty()) continue;
    removed.push_back({s.Id, s.Title});
    s.Removed = true;
  }
}

void Delete(TSimConference& sim, TConferencePlan& plan) {
  for (TSimSubject& s : sim.Subjects) {
    if (s.Removed) continue;
    std::vector<TSimMessage> kept;
    for (const TSimMessage& m : s.Messages) {
      if (IsOld(m.Sent, plan.Cutoff))
        plan.Deletions.push_back({m.Id, s.Id, m.Sent, s.Title, {}});
      else
        kept.push_back(m);
    }
    s.Messages = std::move(kept);
  }
  if (plan.MaxMessages == 0) return;
  std::vector<TDatedMessage> left;
  std::map<std::uint32_t, TSimSubject*> subject_of;
  for (TSimSubject& s : sim.Subjects) {
    if (s.Removed) continue;
    for (const TSimMessage& m : s.Messages) {
      left.push_back({m.Id, m.Sent});
      subject_of[m.Id] = &s;
    }
  }
  for (const TDatedMessage& m : BeyondNewest(std::move(left), plan.MaxMessages)) {
    TSimSubject& s = *subject_of.at(m.Id);
    plan.Deletions.push_back({m.Id, s.Id, m.Sent, s.Title, {}, TDeletionReason::kKeepLimit});
    std::erase_if(s.Messages, [&m](const TSimMessage& x) { return x.Id == m.Id; });
  }
}

}  // namespace

std::vector<TDatedMessage> BeyondNewest(std::vector<TDatedMessage> messages,
                                        std::uint32_t max_messages) {
  if (max_messages == 0 || messages.size() <= max_messages) return {};
  std::sort(messages.begin(), messages.end(), [](const TDatedMessage& a, const TDatedMessage& b) {
    return a.Sent != b.Sent ? a.Sent < b.Sent : a.Id < b.Id;
  });
  messages.resize(messages.size() - max_messages);
  return messages;
}

std::uint32_t TConferencePlan::DeletionsFor(TDeletionReason reason) const {
  return static_cast<std::uint32_t>(
      std::count_if(Deletions.begin(), Deletions.end(),
                    [reason](const TPlannedDeletion& d) { return d.Reason == reason; }));
}

std::uint32_t TConferencePlan::Moves() const {
  std::uint32_t n = 0;
  for (const TPlannedMerge& m : Merges) n += static_cast<std::uint32_t>(m.Messages.size());
  return n;
}

bool TConferencePlan::DeletesMoreThan(std::uint32_t percent) const {
  if (percent == 0) return false;
  return std::uint64_t{Deletions.size()} * 100 > std::uint64_t{percent} * MessagesBefore;
}

std::uint32_t TConferencePlan::DeletePercent() const {
  if (MessagesBefore == 0) return 0;
  return static_cast<std::uint32_t>((std::uint64_t{Deletions.size()} * 100 + MessagesBefore - 1) /
                                    MessagesBefore);
}

bool TConferencePlan::Changes() const {
  return !Renames.empty() || Moves() > 0 || !Deletions.empty() || RemovedSubjects() > 0;
}

namespace {

template <class F>
std::uint32_t Sum(const std::vector<TConferencePlan>& conferences, F f) {
  std::uint32_t n = 0;
  for (const TConferencePlan& c : conferences) n += static_cast<std::uint32_t>(f(c));
  return n;
}

}  // namespace

std::uint32_t TPlan::Renames() const {
  return Sum(Conferences, [](const TConferencePlan& c) { return c.Renames.size(); });
}
std::uint32_t TPlan::Merges() const {
  return Sum(Conferences, [](const TConferencePlan& c) { return c.Merges.size(); });
}
std::uint32_t TPlan::Moves() const {
  return Sum(Conferences, [](const TConferencePlan& c) { return c.Moves(); });
}
std::uint32_t TPlan::Deletions() const {
  return Sum(Conferences, [](const TConferencePlan& c) { return c.Deletions.size(); });
}
std::uint32_t TPlan::RemovedSubjects() const {
  return Sum(Conferences, [](const TConferencePlan& c) { return c.RemovedSubjects(); });
}

bool TPlan::Changes() const {
  return std::any_of(Conferences.begin(), Conferences.end(),
                     [](const TConferencePlan& c) { return c.Changes(); });
}

const TConferencePlan* TPlan::Find(std::uint32_t conference_id) const {
  for (const TConferencePlan& c : Conferences)
    if (c.ConferenceId == conference_id) return &c;
  return nullptr;
}

std::vector<const TConferencePlan*> TPlan::OverCap(std::uint32_t percent) const {
  std::vector<const TConferencePlan*> over;
  for (const TConferencePlan& c : Conferences)
    if (c.DeletesMoreThan(percent)) over.push_back(&c);
  return over;
}

TPlan MakePlan(TConferenceList& conferences, const TSettingList& settings,
               const TResponseList& markers, std::int32_t today, TPlanRuns runs,
               const TKeepLimits& keep) {
  TPlan plan;
  plan.Packing = runs.Packing;
  plan.Deletion = runs.Deletion;
  plan.Today = today;
  std::vector<TSimConference> sims;
  for (const TConfSetting& setting : settings) {
    if (!setting.Selected) continue;
    TConference* conference = conferences.Find(setting.ConferenceId);
    if (!conference) continue;
    TConferencePlan c;
    c.ConferenceId = conference->Id;
    c.Description = std::string(conference->DescriptionText());
    c.Pack = runs.Packing && setting.Pack;
    c.MaxAgeDays = setting.MaxAgeDays;
    c.Cutoff = AgeCutoff(today, setting.MaxAgeDays);
    if (const auto limit = keep.find(conference->Id); limit != keep.end())
      c.MaxMessages = limit->second;
    TSimConference sim{&setting, {}};
    for (TSubject& subject : conference->GetSubjects()) {
      TSimSubject s{subject.Id,
                    std::string(subject.TitleText()),
                    subject.SameTitleId,
                    subject.ReplyIndex,
                    false,
                    false,
                    {}};
      for (const TMessage& m : subject.GetMessages()) s.Messages.push_back({m.Id, m.Sent});
      s.Loaded = subject.MessagesLoaded != 0;
      s.Cut = subject.MessagesCut;
      if (s.Cut) c.CutSubjects.push_back({subject.Id, s.Title});
      if (s.Loaded) c.MessagesBefore += static_cast<std::uint32_t>(s.Messages.size());
      sim.Subjects.push_back(std::move(s));
    }
    c.SubjectsBefore = static_cast<std::uint32_t>(sim.Subjects.size());
    c.SubjectsCut = conference->SubjectsCut;
    plan.Conferences.push_back(std::move(c));
    sims.push_back(std::move(sim));
  }

  if (runs.Packing) {
    for (std::size_t i = 0; i < sims.size(); ++i)
      if (plan.Conferences[i].Pack) Pack(sims[i], plan.Conferences[i], markers);
    if (plan.Merges() > 0)
      for (std::size_t i = 0; i < sims.size(); ++i)
        RemoveEmpty(sims[i], plan.Conferences[i].RemovedAfterPacking);
  }
  if (runs.Deletion) {
    for (std::size_t i = 0; i < sims.size(); ++i) Delete(sims[i], plan.Conferences[i]);
    if (plan.Deletions() > 0)
      for (std::size_t i = 0; i < sims.size(); ++i)
        RemoveEmpty(sims[i], plan.Conferences[i].RemovedAfterDeletion);
  }
  return plan;
}

bool FillAuthors(TPlan& plan, const TAuthorLookup& lookup) {
  bool all = true;
  for (TConferencePlan& c : plan.Conferences) {
    for (TPlannedDeletion& d : c.Deletions) {
      std::optional<std::string> author = lookup(d.MessageId);
      if (author)
        d.Author = std::move(*author);
      else
        all = false;
    }
  }
  return all;
}

}  // namespace fmkeep
