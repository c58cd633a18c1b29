/*
 * Packs and unpacks Grail's binary records: 32-bit numbers, low byte first, and text fields of
 * fixed width filled up with zeros. A list reply is built by AppendCount, one append per record,
 * then SetCount once the number is known. Its reader calls ShapeOfList first and asks only for
 * entries below the whole count. Pokes must have the exact record size, while the functions that
 * read or patch a single field need only the bytes up to that field's end.
 */
#include "protocol/grail/records.h"

#include <algorithm>
#include <cstring>

namespace grail_format {

namespace {

// Offsets inside the records.
constexpr std::size_t kIdAt = 0;
constexpr std::size_t kListTextAt = 4;  // description, title
constexpr std::size_t kListSentAt = 4;

constexpr std::size_t kSubjectConferenceAt = 4;
constexpr std::size_t kSubjectTitleAt = 8;
constexpr std::size_t kSubjectGap = 3;  // zero bytes after the title
// The title starts after two 4-byte numbers, so the count stands at 8 + kTitleField + 3.
constexpr std::size_t kSubjectCountAt = kSubjectTitleAt + kTitleField + kSubjectGap;

constexpr std::size_t kMessageSubjectAt = 4;
// Five 4-byte numbers come first (id, subject, conference, sent, flags): 5 * 4 = 20.
constexpr std::size_t kMessageAuthorAt = 20;
// Ties the offsets to the record sizes: three numbers follow the subject's gap (12 bytes), and two
// names and the body size follow the message's numbers. A changed field width fails here instead
// of shifting fields silently.
static_assert(kSubjectCountAt + 12 == kSubjectAllRecord);
static_assert(kMessageAuthorAt + 2 * kNameField + 4 == kMessageAllRecord);

std::size_t RecordAt(std::size_t record, std::size_t i) {
  return kCountSize + i * record;
}

}  // namespace

// The caller makes sure that four bytes stand at AT. They are read as unsigned, so one above 127
// does not spread its sign into the higher bits: 2C 01 00 00 gives 300.
std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Overwrites in place and never grows BYTES, which must already reach AT + 4.
void WriteU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendU32(std::string& bytes, std::uint32_t value) {
  const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                     static_cast<char>((value >> 16) & 0xFF),
                     static_cast<char>((value >> 24) & 0xFF)};
  bytes.append(b, 4);
}

// Adds exactly FIELD bytes whatever the text, so later offsets hold. At least one is a zero, and
// FIELD must therefore not be 0. With a field of 8, "ab", a zero and "cd" give n = 5, cut to 2 at
// the zero: "ab" and six zeros.
void AppendField(std::string& bytes, std::string_view text, std::size_t field) {
  std::size_t n = std::min(text.size(), field - 1);
  // An empty text may come without storage (a null data pointer): nothing to look at.
  if (n == 0) {
    bytes.append(field, '\0');
    return;
  }
  if (const void* zero = std::memchr(text.data(), '\0', n))
    n = static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
  bytes.append(text.data(), n);
  bytes.append(field - n, '\0');
}

// The last byte of the field is never taken as text, so a field without a terminator still ends
// inside itself. The result points into BYTES and lives no longer than they do.
std::string_view FieldAt(std::string_view bytes, std::size_t at, std::size_t field) {
  const std::string_view text = bytes.substr(at, field - 1);
  return text.substr(0, text.find('\0'));
}

void AppendCount(std::string& reply) {
  reply.append(kCountSize, '\0');
}

void SetCount(std::string& reply, std::uint32_t count) {
  WriteU32(reply, 0, count);
}

void AppendConference(std::string& reply, std::uint32_t id, std::string_view description) {
  AppendU32(reply, id);
  AppendField(reply, description, kDescriptionField);
}

void AppendSubject(std::string& reply, std::uint32_t id, std::string_view title) {
  AppendU32(reply, id);
  AppendField(reply, title, kTitleField);
}

// The loop fills bytes 0 to 7, the id and then the time sent, and the record is added in one
// append.
void AppendMessage(std::string& reply, std::uint32_t id, std::uint32_t sent) {
  char record[kMessageRecord];
  for (int i = 0; i < 4; ++i) {
    record[kIdAt + i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    record[kListSentAt + i] = static_cast<char>((sent >> (8 * i)) & 0xFF);
  }
  reply.append(record, kMessageRecord);
}

// Trusts the count only as far as the bytes go: a count of 5 with room for 3 records gives whole =
// 3 and cut_short; a count of 2 with room for 3 gives whole = 2, not cut short. An empty reply is
// not cut short either, but one too small for the count is.
ListShape ShapeOfList(std::string_view reply, std::size_t record) {
  ListShape shape;
  if (reply.size() < kCountSize) {
    shape.cut_short = !reply.empty();
    return shape;
  }
  shape.count = ReadU32(reply, 0);
  const std::size_t received = (reply.size() - kCountSize) / record;
  shape.cut_short = received < shape.count;
  shape.whole = std::min<std::size_t>(shape.count, received);
  return shape;
}

ConferenceEntry ConferenceAt(std::string_view reply, std::size_t i) {
  const std::size_t at = RecordAt(kConferenceRecord, i);
  return {ReadU32(reply, at + kIdAt), FieldAt(reply, at + kListTextAt, kDescriptionField)};
}

SubjectEntry SubjectAt(std::string_view reply, std::size_t i) {
  const std::size_t at = RecordAt(kSubjectRecord, i);
  return {ReadU32(reply, at + kIdAt), FieldAt(reply, at + kListTextAt, kTitleField)};
}

MessageEntry MessageAt(std::string_view reply, std::size_t i) {
  const std::size_t at = RecordAt(kMessageRecord, i);
  return {ReadU32(reply, at + kIdAt), ReadU32(reply, at + kListSentAt)};
}

// The order of the appends is the layout: it must follow the offsets above, as the assertions
// compare only sizes.
std::string EncodeSubjectAll(const SubjectAll& s) {
  std::string out;
  out.reserve(kSubjectAllRecord);
  AppendU32(out, s.id);
  AppendU32(out, s.conference_id);
  AppendField(out, s.title, kTitleField);
  out.append(kSubjectGap, '\0');
  AppendU32(out, s.message_count);
  AppendU32(out, s.first_sent);
  AppendU32(out, s.last_sent);
  return out;
}

std::string EncodeMessageAll(const MessageAll& m) {
  std::string out;
  out.reserve(kMessageAllRecord);
  AppendU32(out, m.id);
  AppendU32(out, m.subject_id);
  AppendU32(out, m.conference_id);
  AppendU32(out, m.sent);
  AppendU32(out, m.flags);
  AppendField(out, m.author, kNameField);
  AppendField(out, m.recipient, kNameField);
  AppendU32(out, m.body_size);
  return out;
}

std::optional<std::string_view> SubjectTitleOf(std::string_view record) {
  if (record.size() < kSubjectTitleAt + kTitleField) return std::nullopt;
  return FieldAt(record, kSubjectTitleAt, kTitleField);
}

std::optional<std::uint32_t> MessageSubjectOf(std::string_view record) {
  if (record.size() < kMessageSubjectAt + 4) return std::nullopt;
  return ReadU32(record, kMessageSubjectAt);
}

std::optional<std::string_view> MessageAuthorOf(std::string_view record) {
  if (record.size() < kMessageAuthorAt + kNameField) return std::nullopt;
  return FieldAt(record, kMessageAuthorAt, kNameField);
}

// The length of the record stays the same, since as many bytes are replaced as are put in. The cut
// to kTitleField - 1 keeps the zero within the field.
bool PatchSubjectTitle(std::string& record, std::string_view title) {
  if (record.size() < kSubjectTitleAt + kTitleField) return false;
  const std::string_view cut = title.substr(0, kTitleField - 1);
  // Only the text and its terminator: what follows the zero is passed back as it came.
  record.replace(kSubjectTitleAt, cut.size(), cut);
  record[kSubjectTitleAt + cut.size()] = '\0';
  return true;
}

bool PatchMessageSubject(std::string& record, std::uint32_t subject_id) {
  if (record.size() < kMessageSubjectAt + 4) return false;
  WriteU32(record, kMessageSubjectAt, subject_id);
  return true;
}

// Stricter than SubjectTitleOf: the size must match exactly, and a title with no zero in its whole
// field is refused rather than cut.
std::optional<SubjectPoke> ReadSubjectPoke(std::string_view record) {
  if (record.size() != kSubjectAllRecord) return std::nullopt;
  const std::string_view title = record.substr(kSubjectTitleAt, kTitleField);
  const std::size_t end = title.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return SubjectPoke{ReadU32(record, kIdAt), ReadU32(record, kSubjectConferenceAt),
                     title.substr(0, end)};
}

// Only the id and the subject are taken; the other fields are not looked at.
std::optional<MessagePoke> ReadMessagePoke(std::string_view record) {
  if (record.size() != kMessageAllRecord) return std::nullopt;
  return MessagePoke{ReadU32(record, kIdAt), ReadU32(record, kMessageSubjectAt)};
}

}  // namespace grail_format
