#include "grail/reply.h"

#include <algorithm>
#include <cstring>

namespace grail {

namespace {

void PutU32(std::string& out, uint32_t v) {
  char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
               static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(b, 4);
}

uint32_t GetU32(std::string_view in, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

void SetU32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// TEXT in a field of FIELD bytes: cut at its first zero and to FIELD - 1 bytes, zero-filled.
void PutField(std::string& out, std::string_view text, size_t field) {
  size_t n = std::min(text.size(), field - 1);
  // An empty text may come without storage (a null data pointer): nothing to look at.
  if (n == 0) {
    out.append(field, '\0');
    return;
  }
  if (const void* zero = std::memchr(text.data(), '\0', n))
    n = static_cast<size_t>(static_cast<const char*>(zero) - text.data());
  out.append(text.data(), n);
  out.append(field - n, '\0');
}

// A list reply, built in one buffer as the rows are read: the count, then each row as EACH
// hands it to PUT, RECORD bytes apiece, at most LIMIT of them. The store's error when the
// list could not be read.
template <class Each>
Reply ListReply(Store& store, size_t record, size_t limit, Each each) {
  std::string out;
  out.reserve(4 + limit * record);
  out.append(4, '\0');
  uint32_t count = 0;
  if (!each(out, count)) return platform::Failure(store.LastError());
  SetU32(out, 0, count);
  return std::optional<std::string>(std::move(out));
}

}  // namespace

std::string EncodeSubjectAll(const SubjectRow& s) {
  std::string out;
  out.reserve(kSubjectAllRecord);
  PutU32(out, s.id);
  PutU32(out, s.conference_id);
  PutField(out, s.title, kTitleField);
  out.append(3, '\0');
  PutU32(out, s.message_count);
  PutU32(out, s.first_sent);
  PutU32(out, s.last_sent);
  return out;
}

std::string EncodeMessageAll(const MessageRow& m) {
  std::string out;
  out.reserve(kMessageAllRecord);
  PutU32(out, m.id);
  PutU32(out, m.subject_id);
  PutU32(out, m.conference_id);
  PutU32(out, m.sent);
  PutU32(out, m.flags);
  PutField(out, m.author, kNameField);
  PutField(out, m.recipient, kNameField);
  PutU32(out, m.body_size);
  return out;
}

Reply Answer(Store& store, const Item& item) {
  switch (item.kind) {
    case ItemKind::kScreenDir: {
      bool failed = false;
      std::optional<std::string> dirs = store.Setting("screendir", &failed);
      if (failed) return platform::Failure(store.LastError());
      // Cut at the setting's first zero and ended with one, in a buffer made with room for
      // it: a zero appended to a copy just as long would regrow a reply of up to 64 KB to
      // twice that on every request.
      std::string_view text = dirs ? std::string_view(*dirs) : std::string_view();
      text = text.substr(0, text.find('\0'));
      std::string out;
      out.reserve(text.size() + 1);
      out.append(text).push_back('\0');
      return std::optional<std::string>(std::move(out));
    }
    case ItemKind::kConferenceList:
      return ListReply(
          store, kConferenceRecord, kMaxConferences, [&](std::string& out, uint32_t& n) {
            return store.EachConference(kMaxConferences, [&](uint32_t id, std::string_view text) {
              PutU32(out, id);
              PutField(out, text, kDescriptionField);
              ++n;
            });
          });
    case ItemKind::kSubjectList:
      return ListReply(store, kSubjectRecord, kMaxSubjects, [&](std::string& out, uint32_t& n) {
        return store.EachSubject(item.key, kMaxSubjects, [&](uint32_t id, std::string_view text) {
          PutU32(out, id);
          PutField(out, text, kTitleField);
          ++n;
        });
      });
    case ItemKind::kMessageList:
      return ListReply(store, kMessageRecord, kMaxMessages, [&](std::string& out, uint32_t& n) {
        return store.EachMessage(item.key, kMaxMessages, [&](uint32_t id, uint32_t sent) {
          char record[kMessageRecord];
          for (int i = 0; i < 4; ++i) {
            record[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
            record[4 + i] = static_cast<char>((sent >> (8 * i)) & 0xFF);
          }
          out.append(record, kMessageRecord);
          ++n;
        });
      });
    case ItemKind::kSubjectAll: {
      platform::Result<std::optional<SubjectRow>> s = store.SubjectById(item.key);
      if (!s) return platform::Failure(s.error());
      if (!*s) return std::optional<std::string>();
      return std::optional<std::string>(EncodeSubjectAll(**s));
    }
    case ItemKind::kMessageAll: {
      platform::Result<std::optional<MessageRow>> m = store.MessageById(item.key);
      if (!m) return platform::Failure(m.error());
      if (!*m) return std::optional<std::string>();
      return std::optional<std::string>(EncodeMessageAll(**m));
    }
  }
  return std::optional<std::string>();
}

Change ApplyPoke(Store& store, PokeKind kind, std::string_view record, Run* run) {
  if (kind == PokeKind::kSubject) {
    if (record.size() != kSubjectAllRecord) return Change::kRefused;
    std::string_view title = record.substr(8, kTitleField);
    size_t end = title.find('\0');
    if (end == std::string_view::npos) return Change::kRefused;
    // Check and change in one transaction, so the subject cannot move in between.
    bool own = !store.InTransaction();
    if (own && !store.Begin()) return Change::kFailed;
    Change result;
    const platform::Result<std::optional<SubjectRow>> found = store.SubjectById(GetU32(record, 0));
    const std::optional<SubjectRow>* s = found ? &*found : nullptr;
    if (!found) {
      result = Change::kFailed;
    } else if (!*s) {
      result = Change::kNotFound;
    } else if ((*s)->conference_id != GetU32(record, 4)) {
      result = Change::kRefused;
    } else {
      result = store.RenameSubject((*s)->id, title.substr(0, end), run);
    }
    if (own) {
      if (result == Change::kDone && !store.Commit()) return Change::kFailed;
      store.Rollback();
    }
    return result;
  }
  if (record.size() != kMessageAllRecord) return Change::kRefused;
  return store.MoveMessage(GetU32(record, 0), GetU32(record, 4), run);
}

}  // namespace grail
