#pragma once
// Grail's records, as grail writes them and its clients read them: the three list replies and
// the "all" records a client reads and pokes back. Numbers are little-endian 32-bit unsigned;
// texts are code page 1252, zero-terminated in fixed fields and zero-filled after the
// terminator. grail/README.md shows every layout; the offsets below are the only ones in the
// tree.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grail_format {

// Text fields, terminator included.
inline constexpr std::size_t kDescriptionField = 61;  // a conference's description
inline constexpr std::size_t kTitleField = 41;        // a subject's title
inline constexpr std::size_t kNameField = 36;         // a message's author, recipient

// ---- List replies: a count, then that many records; never more than one 64 KB block.
inline constexpr std::size_t kReplyBlock = 65536;
inline constexpr std::size_t kCountSize = 4;
inline constexpr std::size_t kConferenceRecord = 65;  // 0 id, 4 description
inline constexpr std::size_t kSubjectRecord = 45;     // 0 id, 4 title
inline constexpr std::size_t kMessageRecord = 8;      // 0 id, 4 sent
// The most records of a reply: a list this long may have been cut.
inline constexpr std::uint32_t kMaxConferences = (kReplyBlock - kCountSize) / kConferenceRecord;
inline constexpr std::uint32_t kMaxSubjects = (kReplyBlock - kCountSize) / kSubjectRecord;
inline constexpr std::uint32_t kMaxMessages = (kReplyBlock - kCountSize) / kMessageRecord;
static_assert(kMaxConferences == 1008 && kMaxSubjects == 1456 && kMaxMessages == 8191);

// Writing a list: a zero count first, the records appended, then SetCount.
void AppendCount(std::string& reply);
void SetCount(std::string& reply, std::uint32_t count);
void AppendConference(std::string& reply, std::uint32_t id, std::string_view description);
void AppendSubject(std::string& reply, std::uint32_t id, std::string_view title);
void AppendMessage(std::string& reply, std::uint32_t id, std::uint32_t sent);

// Reading a list of records of RECORD bytes: Grail's count, how many whole records arrived
// (never more than the count), and whether fewer bytes came than the count promises (or only
// part of the count).
struct ListShape {
  std::uint32_t count = 0;
  std::size_t whole = 0;
  bool cut_short = false;
};
ListShape ShapeOfList(std::string_view reply, std::size_t record);

// Record I of a list reply. REQUIRES: I < ShapeOfList(reply, <its record size>).whole. A text
// without its terminator inside the field is cut at the field's width less one.
struct ConferenceEntry {
  std::uint32_t id;
  std::string_view description;
};
struct SubjectEntry {
  std::uint32_t id;
  std::string_view title = {};
};
struct MessageEntry {
  std::uint32_t id;
  std::uint32_t sent;
};
ConferenceEntry ConferenceAt(std::string_view reply, std::size_t i);
SubjectEntry SubjectAt(std::string_view reply, std::size_t i);
MessageEntry MessageAt(std::string_view reply, std::size_t i);

// ---- "all" records.
// Subject: 0 id, 4 conference id, 8 title, 49 three zero bytes, 52 message count, 56 first sent,
// 60 last sent.
inline constexpr std::size_t kSubjectAllRecord = 64;
// Message: 0 id, 4 subject id, 8 conference id, 12 sent, 16 flags, 20 author, 56 recipient,
// 92 body size.
inline constexpr std::size_t kMessageAllRecord = 96;

struct SubjectAll {
  std::uint32_t id = 0;
  std::uint32_t conference_id = 0;
  std::string_view title = {};
  std::uint32_t message_count = 0;
  std::uint32_t first_sent = 0;
  std::uint32_t last_sent = 0;
};
struct MessageAll {
  std::uint32_t id = 0;
  std::uint32_t subject_id = 0;
  std::uint32_t conference_id = 0;
  std::uint32_t sent = 0;
  std::uint32_t flags = 0;
  std::string_view author = {};
  std::string_view recipient = {};
  std::uint32_t body_size = 0;
};
// Texts are cut at their first zero and at the field's width less one.
std::string EncodeSubjectAll(const SubjectAll& subject);
std::string EncodeMessageAll(const MessageAll& message);

// What a client reads of a record as Grail sent it: none when the record is too short for the
// field.
std::optional<std::string_view> SubjectTitleOf(std::string_view record);
std::optional<std::uint32_t> MessageSubjectOf(std::string_view record);
std::optional<std::string_view> MessageAuthorOf(std::string_view record);

// Writes TITLE (cut at kTitleField - 1 bytes, then a zero) into a subject record, or
// SUBJECT_ID into a message record; what follows the title's zero stays as it came. False,
// and RECORD untouched, when the record is too short for the field.
bool PatchSubjectTitle(std::string& record, std::string_view title);
bool PatchMessageSubject(std::string& record, std::uint32_t subject_id);

// What grail takes of a poked record: exactly kSubjectAllRecord bytes with the title's
// terminator inside its field, or exactly kMessageAllRecord bytes; none otherwise. The rest of
// the record is not looked at.
struct SubjectPoke {
  std::uint32_t id;
  std::uint32_t conference_id;
  std::string_view title = {};
};
struct MessagePoke {
  std::uint32_t id;
  std::uint32_t subject_id;
};
std::optional<SubjectPoke> ReadSubjectPoke(std::string_view record);
std::optional<MessagePoke> ReadMessagePoke(std::string_view record);

// ---- Bytes.
// REQUIRES: at + 4 <= bytes.size().
std::uint32_t ReadU32(std::string_view bytes, std::size_t at);
void WriteU32(std::string& bytes, std::size_t at, std::uint32_t value);
void AppendU32(std::string& bytes, std::uint32_t value);
// TEXT in a field of FIELD bytes: cut at its first zero and at FIELD - 1 bytes, zero-filled.
void AppendField(std::string& bytes, std::string_view text, std::size_t field);
// The text of the field of FIELD bytes at AT: up to its first zero, at most FIELD - 1 bytes.
// REQUIRES: at + field <= bytes.size().
std::string_view FieldAt(std::string_view bytes, std::size_t at, std::size_t field);

}  // namespace grail_format
