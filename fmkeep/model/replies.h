#pragma once
// Grail's three list replies, bytes to records, as protocol/grail/records.h lays them out:
// a count N, then N fixed-size records. Only whole records that were received are taken; a
// text without its terminator inside the field is cut at the field's width less one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/grail/records.h"

namespace fmkeep {

// The counts at which a list may have been cut (a full 64 KB reply block).
using grail_format::kMaxConferences;
using grail_format::kMaxMessages;
using grail_format::kMaxSubjects;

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

// Little-endian numbers (FMKEEP.CFG keeps them so too).
using grail_format::ReadU32;
using grail_format::WriteU32;
void WriteU16(std::string& bytes, std::size_t at, std::uint16_t value);

}  // namespace fmkeep
