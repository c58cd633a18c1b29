/*
 * Turns the bytes of a list reply into typed records. The three parsers differ only in record size
 * and in the reader they hand to one shared template, which takes the list's shape first and then
 * reads by index. The texts are copied into strings of their own.
 */
#include "fmkeep/model/replies.h"

namespace fmkeep {

namespace fmt = grail_format;

namespace {

// The whole records of a list of records of SIZE bytes, each read by READ from its index.
template <class Record, class Read>
TReply<Record> ParseRecords(std::string_view bytes, std::size_t size, Read read) {
  TReply<Record> reply;
  const fmt::ListShape shape = fmt::ShapeOfList(bytes, size);
  reply.Count = shape.count;
  reply.Short = shape.cut_short;
  // The loop runs to the whole records, not to the count: with a count of 5 and 3 whole records,
  // Count is 5 and Records holds 3.
  reply.Records.reserve(shape.whole);
  for (std::size_t i = 0; i < shape.whole; ++i) reply.Records.push_back(read(i));
  return reply;
}

}  // namespace

// Overwrites two bytes in place, low byte first: 0x1234 becomes 34 12. The string must already
// reach past AT + 1, as nothing here grows it.
void WriteU16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

TReply<TConferenceRecord> ParseConferenceReply(std::string_view bytes) {
  return ParseRecords<TConferenceRecord>(bytes, fmt::kConferenceRecord, [&](std::size_t i) {
    const fmt::ConferenceEntry e = fmt::ConferenceAt(bytes, i);
    return TConferenceRecord{e.id, std::string(e.description)};
  });
}

TReply<TSubjectRecord> ParseSubjectReply(std::string_view bytes) {
  return ParseRecords<TSubjectRecord>(bytes, fmt::kSubjectRecord, [&](std::size_t i) {
    const fmt::SubjectEntry e = fmt::SubjectAt(bytes, i);
    return TSubjectRecord{e.id, std::string(e.title)};
  });
}

TReply<TMessageRecord> ParseMessageReply(std::string_view bytes) {
  return ParseRecords<TMessageRecord>(bytes, fmt::kMessageRecord, [&](std::size_t i) {
    const fmt::MessageEntry e = fmt::MessageAt(bytes, i);
    return TMessageRecord{e.id, e.sent};
  });
}

}  // namespace fmkeep
