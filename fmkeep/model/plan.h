#pragma once
// The plan of a maintenance run: every change a pack-and-delete run over the selected
// conferences makes on Grail, worked out from the model before anything is sent. The runs carry
// out exactly this plan, so what the preview shows is what a run then does.
//
// MakePlan follows the runs step by step on a copy of the lists:
//   packing (conferences selected with Pack set, in setting order)
//     1. every subject whose title begins with a response marker loses the marker and the
//        spaces after it (ascending subject id);
//     2. every subject whose title equals that of an earlier subject of Grail's listing (its
//        SameTitleId, computed as a fresh subject read would after the renames) has its
//        messages moved there;
//     3. when step 2 found any such subject: the subjects left without messages in every
//        selected conference are removed;
//   deletion (every selected conference)
//     4. every message older than the conference's day limit is deleted (subjects by ascending
//        id, their messages as the model lists them: by date); then, when the conference keeps
//        at most N messages, the oldest of those left beyond the N newest (by date, then id;
//        deleted oldest first);
//     5. when step 4 found any: the subjects left without messages are removed.
// A subject whose messages could not be read is never counted as empty, nor one whose message
// list came back full (Grail's limit): it may hold more than was listed. What lies beyond a
// full list is not in the plan; the run leaves it for the next run.
//
// Texts are code page 1252 bytes, as the records hold them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fmkeep/model/records.h"

namespace fmkeep {

struct TPlannedRename {
  std::uint32_t SubjectId = 0;
  std::string From, To;
};

// The messages of one subject moved to the subject of the same title that Grail lists first.
struct TPlannedMerge {
  std::uint32_t FromSubject = 0;
  std::uint32_t ToSubject = 0;
  std::string Title;                    // the title both share (after the renames)
  std::vector<std::uint32_t> Messages;  // in the order they are moved
};

// Why a message is deleted: older than the day limit, or beyond the newest MaxMessages.
enum class TDeletionReason : std::uint8_t { kAge, kKeepLimit };

// A plan deletes messages by the hundred thousand: a deletion holds ids only. Its subject's
// title is the conference's (TConferencePlan::TitleOf), its author the plan's (TPlan::AuthorOf).
inline constexpr std::uint32_t kNoAuthor = 0xFFFFFFFF;

struct TPlannedDeletion {
  std::uint32_t MessageId = 0;
  std::uint32_t SubjectId = 0;  // where it is when it is deleted (after the moves)
  std::uint32_t Sent = 0;
  std::uint32_t Author = kNoAuthor;  // in TPlan::Authors; kNoAuthor until FillAuthors
  TDeletionReason Reason = TDeletionReason::kAge;
};

// The titles of a conference's subjects as they are after packing, by subject id: one string of
// texts and a table sorted by id, not a string per subject.
class TPlanTitles {
 public:
  // Sets the title of SUBJECT_ID (cut at kTitleSize - 1 bytes).
  void Set(std::uint32_t subject_id, std::string_view title);
  // The title of SUBJECT_ID; empty when it has none.
  std::string_view Of(std::uint32_t subject_id) const;
  std::size_t Count() const { return entries_.size(); }
  // By place in the table (ascending id), for MakePlan.
  std::string_view At(std::size_t index) const {
    const TEntry& e = entries_[index];
    return std::string_view(text_).substr(e.At, e.Size);
  }
  void SetAt(std::size_t index, std::string_view title);
  void Reserve(std::size_t subjects, std::size_t bytes) {
    entries_.reserve(subjects);
    text_.reserve(bytes);
  }
  // Only the titles of SUBJECT_IDS (ascending) are kept.
  void KeepOnly(const std::vector<std::uint32_t>& subject_ids);

 private:
  struct TEntry {
    std::uint32_t Id;
    std::uint32_t At;
    std::uint32_t Size;
  };
  std::vector<TEntry> entries_;
  std::string text_;
};

// Texts the plan holds once each however often they occur (the authors), known by a number.
class TPlanTexts {
 public:
  // The number of TEXT from now on (cut at 255 bytes); a text added before keeps its number.
  std::uint32_t Add(std::string_view text);
  // The text of NUMBER; empty for kNoAuthor.
  std::string_view Of(std::uint32_t number) const;

 private:
  std::string text_;  // each text after a byte of its length; its number is where that byte is
  std::unordered_map<std::string, std::uint32_t> numbers_;
};

struct TPlannedRemoval {
  std::uint32_t SubjectId = 0;
  std::string Title;
};

// A subject whose message list came back full: it may hold messages the plan does not know.
struct TCutSubject {
  std::uint32_t SubjectId = 0;
  std::string Title;
};

struct TConferencePlan {
  std::uint32_t ConferenceId = 0;
  std::string Description;
  bool Pack = false;  // packing runs over it (selected and Pack set, and the run packs)
  std::uint16_t MaxAgeDays = 0;
  std::uint32_t Cutoff = 0;       // messages sent before this minute are old
  std::uint32_t MaxMessages = 0;  // keeps at most this many (the newest); 0: no limit
  std::uint32_t SubjectsBefore = 0;
  std::uint32_t MessagesBefore = 0;  // of the subjects whose messages could be read
  // Grail's subject list came back full: there may be subjects the plan does not know.
  bool SubjectsCut = false;
  std::vector<TCutSubject> CutSubjects;  // ascending id

  std::vector<TPlannedRename> Renames;
  std::vector<TPlannedMerge> Merges;                  // a merge may move no message at all
  std::vector<TPlannedRemoval> RemovedAfterPacking;   // step 3
  std::vector<TPlannedDeletion> Deletions;            // step 4
  std::vector<TPlannedRemoval> RemovedAfterDeletion;  // step 5
  TPlanTitles Titles;                                 // of the subjects the deletions name

  std::string_view TitleOf(const TPlannedDeletion& d) const { return Titles.Of(d.SubjectId); }

  std::uint32_t Moves() const;
  // The counts of the plan are of listed messages only: some list may have been cut.
  [[nodiscard]] bool ListCut() const { return SubjectsCut || !CutSubjects.empty(); }
  std::uint32_t DeletionsFor(TDeletionReason reason) const;
  std::uint32_t RemovedSubjects() const {
    return static_cast<std::uint32_t>(RemovedAfterPacking.size() + RemovedAfterDeletion.size());
  }
  // Whether the deletions exceed PERCENT of the messages held before (0: no limit).
  [[nodiscard]] bool DeletesMoreThan(std::uint32_t percent) const;
  // The deletions as a share of the messages before, rounded up to whole percent.
  std::uint32_t DeletePercent() const;
  [[nodiscard]] bool Changes() const;
};

struct TPlan {
  bool Packing = false;
  bool Deletion = false;
  std::int32_t Today = 0;                    // Julian day number the day limits count from
  std::uint32_t MaxDeletePercent = 0;        // the deletion cap the run is held to; 0: none
  std::vector<TConferencePlan> Conferences;  // the selected ones, in setting order
  TPlanTexts Authors;                        // of the deletions, once FillAuthors read them

  std::string_view AuthorOf(const TPlannedDeletion& d) const { return Authors.Of(d.Author); }

  std::uint32_t Renames() const;
  std::uint32_t Merges() const;  // what RunPacking reports: subjects found with an equal title
  std::uint32_t Moves() const;
  std::uint32_t Deletions() const;
  std::uint32_t RemovedSubjects() const;
  [[nodiscard]] bool Changes() const;
  const TConferencePlan* Find(std::uint32_t conference_id) const;
  // The conferences whose deletions exceed PERCENT (none when PERCENT is 0).
  std::vector<const TConferencePlan*> OverCap(std::uint32_t percent) const;
};

// Which runs the plan covers: packing, deletion or both (pack and delete).
struct TPlanRuns {
  bool Packing = true;
  bool Deletion = true;
};

// Per conference id: keep at most this many messages, the newest (none or 0: no limit).
using TKeepLimits = std::map<std::uint32_t, std::uint32_t>;

// The plan of RUNS over CONFERENCES as the settings select them, with MARKERS, TODAY and the
// KEEP limits. Reads subjects and messages that are not loaded yet through the conferences'
// loader.
TPlan MakePlan(TConferenceList& conferences, const TSettingList& settings,
               const TResponseList& markers, std::int32_t today, TPlanRuns runs = {},
               const TKeepLimits& keep = {});

// The messages beyond the newest MAX_MESSAGES of MESSAGES (id and send time), oldest first: by
// date, then id. None when MAX_MESSAGES is 0 or not exceeded.
struct TDatedMessage {
  std::uint32_t Id = 0;
  std::uint32_t Sent = 0;
};
std::vector<TDatedMessage> BeyondNewest(std::vector<TDatedMessage> messages,
                                        std::uint32_t max_messages);

// The author of a message (1252 bytes); none when it cannot be read.
using TAuthorLookup = std::function<std::optional<std::string>(std::uint32_t message_id)>;
// Fills the Author of every planned deletion through LOOKUP; false when one could not be read
// (its author stays kNoAuthor).
[[nodiscard]] bool FillAuthors(TPlan& plan, const TAuthorLookup& lookup);

}  // namespace fmkeep
