#include "fmkeep/model/replies.h"

#include <algorithm>

#include "fmkeep/model/records.h"

namespace fmkeep {

namespace {

// The count, and how many whole records of SIZE follow it.
template <class Record>
std::size_t WholeRecords(std::string_view bytes, std::size_t size, TReply<Record>& reply) {
  if (bytes.size() < 4) {
    reply.Short = !bytes.empty();
    return 0;
  }
  reply.Count = ReadU32(bytes, 0);
  const std::size_t received = (bytes.size() - 4) / size;
  reply.Short = received < reply.Count;
  return std::min<std::size_t>(reply.Count, received);
}

// The whole records of SIZE bytes after the count, each read by READ from its offset.
template <class Record, class Read>
TReply<Record> ParseRecords(std::string_view bytes, std::size_t size, Read read) {
  TReply<Record> reply;
  const std::size_t n = WholeRecords(bytes, size, reply);
  reply.Records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) reply.Records.push_back(read(4 + i * size));
  return reply;
}

}  // namespace

std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void WriteU16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

TReply<TConferenceRecord> ParseConferenceReply(std::string_view bytes) {
  return ParseRecords<TConferenceRecord>(bytes, kConferenceRecordSize, [&](std::size_t at) {
    return TConferenceRecord{ReadU32(bytes, at),
                             std::string(FieldText(bytes.data() + at + 4, kDescriptionSize))};
  });
}

TReply<TSubjectRecord> ParseSubjectReply(std::string_view bytes) {
  return ParseRecords<TSubjectRecord>(bytes, kSubjectRecordSize, [&](std::size_t at) {
    return TSubjectRecord{ReadU32(bytes, at),
                          std::string(FieldText(bytes.data() + at + 4, kTitleSize))};
  });
}

TReply<TMessageRecord> ParseMessageReply(std::string_view bytes) {
  return ParseRecords<TMessageRecord>(bytes, kMessageRecordSize, [&](std::size_t at) {
    return TMessageRecord{ReadU32(bytes, at), ReadU32(bytes, at + 4)};
  });
}

}  // namespace fmkeep
