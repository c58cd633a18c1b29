#pragma once
// Grail's three list replies, bytes to records: a little-endian 32-bit count N, then N
// fixed-size records. Only whole records that were received are taken; a text without its
// terminator inside the field is cut at the field's width less one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fmkeep {

inline constexpr std::size_t kConferenceRecordSize = 65;
inline constexpr std::size_t kSubjectRecordSize = 45;
inline constexpr std::size_t kMessageRecordSize = 8;

// The counts at which a list may have been cut (a full 64 KB reply block).
inline constexpr std::uint32_t kMaxConferences = 1008;
inline constexpr std::uint32_t kMaxSubjects = 1456;
inline constexpr std::uint32_t kMaxMessages = 8191;

struct TConferenceRecord {
  std::uint32_t Id = 0;
  std::string Description;  // at most 60 bytes
};

struct TSubjectRecord {
  std::uint32_t Id = 0;
  std::string Title;  // at most 40 bytes
};

struct TMessageRecord {
  std::uint32_t Id = 0;
  std::uint32_t Sent = 0;
};

template <class Record>
struct TReply {
  std::uint32_t Count = 0;  // Grail's figure, whatever arrived
  std::vector<Record> Records;
  // Fewer bytes than the count promises, or a partial count.
  bool Short = false;
};

TReply<TConferenceRecord> ParseConferenceReply(std::string_view bytes);
TReply<TSubjectRecord> ParseSubjectReply(std::string_view bytes);
TReply<TMessageRecord> ParseMessageReply(std::string_view bytes);

std::uint32_t ReadU32(std::string_view bytes, std::size_t at);  // little-endian, at + 4 <= size
void WriteU32(std::string& bytes, std::size_t at, std::uint32_t value);
void WriteU16(std::string& bytes, std::size_t at, std::uint16_t value);

}  // namespace fmkeep
