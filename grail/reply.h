#pragma once
// The replies of grail in its "Grail" format, and the pokes that send "all" records back.
// The layouts are protocol/grail/records.h; grail/README.md shows them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "grail/item.h"
#include "grail/store.h"
#include "platform/result/result.h"
#include "protocol/grail/records.h"

namespace grail {

// A list reply never exceeds one 64 KB block: a 4-byte count, then at most kMax... records.
using grail_format::kConferenceRecord;
using grail_format::kMaxConferences;
using grail_format::kMaxMessages;
using grail_format::kMaxSubjects;
using grail_format::kMessageRecord;
using grail_format::kNameField;
using grail_format::kReplyBlock;
using grail_format::kSubjectRecord;

// "all" records.
using grail_format::kMessageAllRecord;
using grail_format::kSubjectAllRecord;

// The reply to ITEM; none when there is no data (an unknown id for an "all" item), the
// database's words when it fails.
using Reply = platform::Result<std::optional<std::string>>;
Reply Answer(Store& store, const Item& item);

std::string EncodeSubjectAll(const SubjectRow& subject);
std::string EncodeMessageAll(const MessageRow& message);

// Applies a poke. Done only when the record is well formed and its change allowed:
//   subject: exactly kSubjectAllRecord bytes; the subject exists, the record names its
//            conference, and the title field holds its terminator. Changes the title only.
//   message: exactly kMessageAllRecord bytes; the message exists; the subject it names
//            exists and lies in the message's conference. Changes the subject only.
// Everything else in the record is ignored.
// A failing look-up is kFailed (the words in the store's LastError()), never kNotFound.
// With RUN, the change is journaled as the store's changes are.
Change ApplyPoke(Store& store, PokeKind kind, std::string_view record, Run* run = nullptr);

}  // namespace grail
