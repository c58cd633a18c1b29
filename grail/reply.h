#pragma once
// The replies of grail in its "Grail" format, and the pokes that send "all" records back.
// Little-endian 32-bit unsigned numbers; texts zero-terminated in fixed fields, zero-filled
// after the terminator. grail/README.md shows every layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "grail/item.h"
#include "grail/store.h"
#include "platform/result/result.h"

namespace grail {

// A list reply never exceeds one 64 KB block: a 4-byte count, then at most this many records.
inline constexpr size_t kReplyBlock = 65536;
inline constexpr size_t kConferenceRecord = 65;  // id, description[61]
inline constexpr size_t kSubjectRecord = 45;     // id, title[41]
inline constexpr size_t kMessageRecord = 8;      // id, sent
inline constexpr size_t kMaxConferences = (kReplyBlock - 4) / kConferenceRecord;  // 1008
inline constexpr size_t kMaxSubjects = (kReplyBlock - 4) / kSubjectRecord;        // 1456
inline constexpr size_t kMaxMessages = (kReplyBlock - 4) / kMessageRecord;        // 8191

// "all" records.
inline constexpr size_t kSubjectAllRecord = 64;
inline constexpr size_t kMessageAllRecord = 96;
inline constexpr size_t kNameField = 36;  // author, recipient in a message record

// The reply to ITEM; none when there is no data (an unknown id for an "all" item), the
// database's words when it fails.
using Reply = platform::Result<std::optional<std::string>>;
Reply Answer(Store& store, const Item& item);

std::string EncodeSubjectAll(const SubjectRow& subject);
std::string EncodeMessageAll(const MessageRow& message);

// Applies a poke. Done only when the record is well formed and its change allowed:
//   subject: exactly kSubjectAllRecord bytes; the subject exists, the record names its
//            conference, and the title field holds its terminator. Changes the title only.
//   message: exactly kMessageAllRecord bytes; the message exists; the subject at byte 4
//            exists and lies in the message's conference. Changes the subject only.
// Everything else in the record is ignored.
// A failing look-up is kFailed (the words in the store's LastError()), never kNotFound.
// With RUN, the change is journaled as the store's changes are.
Change ApplyPoke(Store& store, PokeKind kind, std::string_view record, Run* run = nullptr);

}  // namespace grail
