#include "fmkeep/model/plan.h"

#include <algorithm>
#include <iterator>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/maintenance.h"

namespace fmkeep {

namespace {

// Where a message stands in the simulation when no subject holds it (deleted, or moved to a
// subject that is not listed).
constexpr std::uint32_t kGone = 0xFFFFFFFF;

struct TSimMessage {
  std::uint32_t Id;
  std::uint32_t Sent;
  std::uint32_t Subject;  // index into TSim::Subjects, or kGone
};

struct TSimSubject {
  std::uint32_t Id;
  std::uint32_t SameTitleId;
  std::uint32_t ReplyIndex;
  std::uint32_t First, End;  // its messages in TSim::Messages
  std::uint32_t Live;        // how many of them it still holds
  bool Loaded;               // its messages were read completely
  bool Cut;                  // its message list came back full: it may hold more
  bool Removed;
};

// The lists of one conference as the run will find them, step by step. One array of messages
// for all subjects, ordered by subject (each as the run reads it), so that the simulation
// allocates per conference, not per message; its titles are the conference plan's Titles (in
// the same order as Subjects).
struct TSim {
  std::vector<TSimSubject> Subjects;  // ascending id, as the model lists them
  std::vector<TSimMessage> Messages;
  std::vector<TSimMessage> Spare;  // room for sorting Messages

  std::uint32_t Find(std::uint32_t id) const {
    const auto it =
        std::lower_bound(Subjects.begin(), Subjects.end(), id,
                         [](const TSimSubject& s, std::uint32_t v) { return s.Id < v; });
    if (it == Subjects.end() || it->Id != id || it->Removed) return kGone;
    return static_cast<std::uint32_t>(it - Subjects.begin());
  }
};

// SameTitleId as a fresh subject read computes it: in Grail's listing order, the subject of
// the lowest id among those already taken in with an identical title. (Sorted by title, then
// listing order: each title's subjects one after another, in the order the read takes them in.)
void ComputeSameTitles(TSim& sim, const TPlanTitles& titles) {
  std::vector<std::uint32_t> listed;
  listed.reserve(sim.Subjects.size());
  for (std::uint32_t i = 0; i < sim.Subjects.size(); ++i)
    if (!sim.Subjects[i].Removed) listed.push_back(i);
  std::sort(listed.begin(), listed.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int order = titles.At(a).compare(titles.At(b));
    if (order != 0) return order < 0;
    const std::uint32_t ra = sim.Subjects[a].ReplyIndex, rb = sim.Subjects[b].ReplyIndex;
    return ra != rb ? ra < rb : a < b;
  });
  std::uint32_t lowest = kNoId;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    TSimSubject& s = sim.Subjects[listed[k]];
    const bool fresh = k == 0 || titles.At(listed[k]) != titles.At(listed[k - 1]);
    if (fresh) {
      s.SameTitleId = kNoId;
      lowest = s.Id;
      continue;
    }
    s.SameTitleId = lowest;
    lowest = std::min(lowest, s.Id);
  }
}

// The ranges of the subjects and what they hold, after Messages was sorted by subject.
void Regroup(TSim& sim) {
  for (TSimSubject& s : sim.Subjects) s.First = s.End = s.Live = 0;
  std::uint32_t k = 0;
  const auto n = static_cast<std::uint32_t>(sim.Messages.size());
  while (k < n && sim.Messages[k].Subject != kGone) {
    const std::uint32_t subject = sim.Messages[k].Subject;
    TSimSubject& s = sim.Subjects[subject];
    s.First = k;
    while (k < n && sim.Messages[k].Subject == subject) ++k;
    s.End = k;
    s.Live = s.End - s.First;
  }
  // What no subject holds is left out for good.
  sim.Messages.resize(k);
}

void Pack(TSim& sim, TConferencePlan& plan, const TResponseList& markers) {
  if (!markers.Empty()) {
    for (std::size_t i = 0; i < sim.Subjects.size(); ++i) {
      const std::string_view title = plan.Titles.At(i);
      const TResponse* marker = MatchingMarker(markers, title);
      if (!marker) continue;
      std::string to = StripMarker(title, *marker).substr(0, kTitleSize - 1);
      plan.Renames.push_back({sim.Subjects[i].Id, std::string(title), to});
      plan.Titles.SetAt(i, to);
    }
    // The run reads the subjects again after renaming.
    if (!plan.Renames.empty()) ComputeSameTitles(sim, plan.Titles);
  }
  // A subject's messages are those it held before any was moved: what it receives comes after.
  for (std::size_t i = 0; i < sim.Subjects.size(); ++i) {
    TSimSubject& s = sim.Subjects[i];
    if (s.SameTitleId == kNoId) continue;
    TPlannedMerge merge{s.Id, s.SameTitleId, std::string(plan.Titles.At(i)), {}};
    const std::uint32_t to = sim.Find(s.SameTitleId);
    merge.Messages.reserve(s.End - s.First);
    for (std::uint32_t k = s.First; k < s.End; ++k) {
      merge.Messages.push_back(sim.Messages[k].Id);
      sim.Messages[k].Subject = to;
    }
    s.Live = 0;
    plan.Merges.push_back(std::move(merge));
  }
  // Read again afterwards: every subject lists its messages by date; of equal dates the message
  // Grail lists last (the higher id) stands first. Put in the order of their subjects first (in
  // one pass), then each subject's few sorted.
  if (!plan.Merges.empty()) {
    std::vector<std::uint32_t> at(sim.Subjects.size() + 1, 0);
    for (const TSimMessage& m : sim.Messages)
      if (m.Subject != kGone) ++at[m.Subject + 1];
    for (std::size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
    sim.Spare.resize(at.back());
    for (const TSimMessage& m : sim.Messages)
      if (m.Subject != kGone) sim.Spare[at[m.Subject]++] = m;
    sim.Messages.swap(sim.Spare);
    Regroup(sim);
    for (const TSimSubject& s : sim.Subjects)
      std::sort(sim.Messages.begin() + s.First, sim.Messages.begin() + s.End,
                [](const TSimMessage& a, const TSimMessage& b) {
                  return a.Sent != b.Sent ? a.Sent < b.Sent : a.Id > b.Id;
                });
  }
}

void RemoveEmpty(TSim& sim, const TConferencePlan& plan, std::vector<TPlannedRemoval>& removed) {
  for (std::size_t i = 0; i < sim.Subjects.size(); ++i) {
    TSimSubject& s = sim.Subjects[i];
    if (s.Removed || !s.Loaded || s.Cut || s.Live > 0) continue;
    removed.push_back({s.Id, std::string(plan.Titles.At(i))});
    s.Removed = true;
  }
}

void Delete(TSim& sim, TConferencePlan& plan) {
  // Counted first, so that the list of deletions takes no more room than it needs.
  std::size_t old = 0, left = 0;
  for (const TSimMessage& m : sim.Messages) {
    if (m.Subject == kGone) continue;
    ++(IsOld(m.Sent, plan.Cutoff) ? old : left);
  }
  const std::size_t beyond =
      plan.MaxMessages > 0 && left > plan.MaxMessages ? left - plan.MaxMessages : 0;
  plan.Deletions.reserve(plan.Deletions.size() + old + beyond);
  for (TSimSubject& s : sim.Subjects) {
    if (s.Removed) continue;
    for (std::uint32_t k = s.First; k < s.End; ++k) {
      TSimMessage& m = sim.Messages[k];
      if (m.Subject == kGone || !IsOld(m.Sent, plan.Cutoff)) continue;
      plan.Deletions.push_back({m.Id, s.Id, m.Sent, kNoAuthor, TDeletionReason::kAge});
      m.Subject = kGone;
      --s.Live;
    }
  }
  if (beyond == 0) return;
  // The oldest of those left beyond the newest MaxMessages: by date, then id.
  std::vector<std::uint32_t> order;
  order.reserve(left);
  for (std::uint32_t k = 0; k < sim.Messages.size(); ++k)
    if (sim.Messages[k].Subject != kGone) order.push_back(k);
  const auto older = [&sim](std::uint32_t a, std::uint32_t b) {
    const TSimMessage& x = sim.Messages[a];
    const TSimMessage& y = sim.Messages[b];
    return x.Sent != y.Sent ? x.Sent < y.Sent : x.Id < y.Id;
  };
  const auto cut = order.begin() + static_cast<std::ptrdiff_t>(beyond);
  std::nth_element(order.begin(), cut, order.end(), older);
  std::sort(order.begin(), cut, older);
  for (auto it = order.begin(); it != cut; ++it) {
    TSimMessage& m = sim.Messages[*it];
    TSimSubject& s = sim.Subjects[m.Subject];
    plan.Deletions.push_back({m.Id, s.Id, m.Sent, kNoAuthor, TDeletionReason::kKeepLimit});
    m.Subject = kGone;
    --s.Live;
  }
}

// Fills SIM and the lists of PLAN that come from the model's lists of CONFERENCE.
void Load(TConference& conference, TSim& sim, TConferencePlan& plan) {
  sim.Subjects.clear();
  sim.Messages.clear();
  TSubjectList& subjects = conference.GetSubjects();
  std::size_t messages = 0, bytes = 0;
  for (TSubject& subject : subjects) {
    messages += subject.GetMessages().Count();
    bytes += subject.TitleText().size();
  }
  sim.Subjects.reserve(subjects.Count());
  sim.Messages.reserve(messages);
  plan.Titles.Reserve(subjects.Count(), bytes);
  for (TSubject& subject : subjects) {
    TSimSubject s{};
    s.Id = subject.Id;
    s.SameTitleId = subject.SameTitleId;
    s.ReplyIndex = subject.ReplyIndex;
    s.Loaded = subject.MessagesLoaded != 0;
    s.Cut = subject.MessagesCut;
    s.First = static_cast<std::uint32_t>(sim.Messages.size());
    const auto index = static_cast<std::uint32_t>(sim.Subjects.size());
    // Fetched above: a list that could not be read is not asked for twice.
    for (const TMessage& m : subject.Messages) sim.Messages.push_back({m.Id, m.Sent, index});
    s.End = static_cast<std::uint32_t>(sim.Messages.size());
    s.Live = s.End - s.First;
    plan.Titles.Set(subject.Id, subject.TitleText());
    if (s.Cut) plan.CutSubjects.push_back({subject.Id, std::string(subject.TitleText())});
    if (s.Loaded) plan.MessagesBefore += s.Live;
    sim.Subjects.push_back(s);
  }
  plan.SubjectsBefore = static_cast<std::uint32_t>(sim.Subjects.size());
  plan.SubjectsCut = conference.SubjectsCut;
}

// The titles the plan needs once the simulation is done: those of the subjects of deletions.
void KeepNamedTitles(TConferencePlan& plan) {
  std::vector<std::uint32_t> named;
  named.reserve(plan.Deletions.size());
  for (const TPlannedDeletion& d : plan.Deletions) named.push_back(d.SubjectId);
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  plan.Titles.KeepOnly(named);
}

// Merges the sorted removals FROM into INTO (both ascending id).
void MergeRemovals(std::vector<TPlannedRemoval>& into, std::vector<TPlannedRemoval>& from) {
  std::vector<TPlannedRemoval> all;
  all.reserve(into.size() + from.size());
  std::merge(std::make_move_iterator(into.begin()), std::make_move_iterator(into.end()),
             std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()),
             std::back_inserter(all), [](const TPlannedRemoval& a, const TPlannedRemoval& b) {
               return a.SubjectId < b.SubjectId;
             });
  into = std::move(all);
  from.clear();
}

}  // namespace

void TPlanTitles::Set(std::uint32_t subject_id, std::string_view title) {
  title = title.substr(0, std::min(title.find('\0'), kTitleSize - 1));
  if (entries_.empty() || entries_.back().Id < subject_id) {
    entries_.push_back({subject_id, static_cast<std::uint32_t>(text_.size()),
                        static_cast<std::uint32_t>(title.size())});
    text_ += title;
    return;
  }
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), subject_id,
                                   [](const TEntry& e, std::uint32_t id) { return e.Id < id; });
  if (it != entries_.end() && it->Id == subject_id) {
    SetAt(static_cast<std::size_t>(it - entries_.begin()), title);
    return;
  }
  entries_.insert(it, {subject_id, static_cast<std::uint32_t>(text_.size()),
                       static_cast<std::uint32_t>(title.size())});
  text_ += title;
}

void TPlanTitles::SetAt(std::size_t index, std::string_view title) {
  title = title.substr(0, std::min(title.find('\0'), kTitleSize - 1));
  TEntry& e = entries_[index];
  // A title made shorter (a marker stripped) stays where it was.
  if (title.size() > e.Size) {
    e.At = static_cast<std::uint32_t>(text_.size());
    text_.append(title.size(), '\0');
  }
  text_.replace(e.At, title.size(), title);
  e.Size = static_cast<std::uint32_t>(title.size());
}

std::string_view TPlanTitles::Of(std::uint32_t subject_id) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), subject_id,
                                   [](const TEntry& e, std::uint32_t id) { return e.Id < id; });
  if (it == entries_.end() || it->Id != subject_id) return {};
  return std::string_view(text_).substr(it->At, it->Size);
}

void TPlanTitles::KeepOnly(const std::vector<std::uint32_t>& subject_ids) {
  std::vector<TEntry> entries;
  std::string text;
  entries.reserve(subject_ids.size());
  std::size_t bytes = 0;
  for (std::uint32_t id : subject_ids) bytes += Of(id).size();
  text.reserve(bytes);
  for (std::uint32_t id : subject_ids) {
    const std::string_view title = Of(id);
    entries.push_back(
        {id, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(title.size())});
    text += title;
  }
  entries_ = std::move(entries);
  text_ = std::move(text);
}

std::uint32_t TPlanTexts::Add(std::string_view text) {
  text = text.substr(0, 255);
  const auto [it, fresh] =
      numbers_.emplace(std::string(text), static_cast<std::uint32_t>(text_.size()));
  if (fresh) {
    text_ += static_cast<char>(text.size());
    text_ += text;
  }
  return it->second;
}

std::string_view TPlanTexts::Of(std::uint32_t number) const {
  if (number >= text_.size()) return {};
  const auto size = static_cast<unsigned char>(text_[number]);
  return std::string_view(text_).substr(number + 1, size);
}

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
  // One conference at a time, its simulation dropped when it is done. The removals of empty
  // subjects depend on the whole plan (after packing only when some conference merged, after
  // deletion only when some deletes); they are found for each conference as if both did and
  // set right at the end.
  TSim sim;
  plan.Conferences.reserve(settings.Count());
  for (const TConfSetting& setting : settings) {
    if (!setting.Selected) continue;
    TConference* conference = conferences.Find(setting.ConferenceId);
    if (!conference) continue;
    TConferencePlan& c = plan.Conferences.emplace_back();
    c.ConferenceId = conference->Id;
    c.Description = std::string(conference->DescriptionText());
    c.Pack = runs.Packing && setting.Pack;
    c.MaxAgeDays = setting.MaxAgeDays;
    c.Cutoff = AgeCutoff(today, setting.MaxAgeDays);
    if (const auto limit = keep.find(conference->Id); limit != keep.end())
      c.MaxMessages = limit->second;
    Load(*conference, sim, c);
    if (runs.Packing) {
      if (c.Pack) Pack(sim, c, markers);
      RemoveEmpty(sim, c, c.RemovedAfterPacking);
    }
    if (runs.Deletion) {
      Delete(sim, c);
      RemoveEmpty(sim, c, c.RemovedAfterDeletion);
    }
    KeepNamedTitles(c);
  }
  const bool merged = plan.Merges() > 0;
  const bool deleted = plan.Deletions() > 0;
  for (TConferencePlan& c : plan.Conferences) {
    // Without a merge the run removes nothing after packing: what was empty then is removed
    // with the rest after deletion, if any.
    if (!merged) {
      if (deleted)
        MergeRemovals(c.RemovedAfterDeletion, c.RemovedAfterPacking);
      else
        c.RemovedAfterPacking.clear();
    }
    if (!deleted) c.RemovedAfterDeletion.clear();
    c.RemovedAfterPacking.shrink_to_fit();
    c.RemovedAfterDeletion.shrink_to_fit();
  }
  return plan;
}

bool FillAuthors(TPlan& plan, const TAuthorLookup& lookup) {
  bool all = true;
  for (TConferencePlan& c : plan.Conferences) {
    for (TPlannedDeletion& d : c.Deletions) {
      const std::optional<std::string> author = lookup(d.MessageId);
      if (author)
        d.Author = plan.Authors.Add(*author);
      else
        all = false;
    }
  }
  return all;
}

}  // namespace fmkeep
