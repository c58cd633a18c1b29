#include "grail/reply.h"

#include <vector>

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

void PutField(std::string& out, std::string_view text, size_t field) {
  std::string fitted = FitField(text, field);
  out += fitted;
  out.append(field - fitted.size(), '\0');
}

// A list reply: the count of ROWS, then each row as PUT writes it in RECORD bytes. None when
// the list could not be read.
template <class Row, class Put>
std::optional<std::string> ListReply(const std::optional<std::vector<Row>>& rows, size_t record,
                                     Put put) {
  if (!rows) return std::nullopt;
  std::string out;
  out.reserve(4 + rows->size() * record);
  PutU32(out, static_cast<uint32_t>(rows->size()));
  for (const Row& r : *rows) put(out, r);
  return out;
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

std::optional<std::string> Answer(Store& store, const Item& item) {
  switch (item.kind) {
    case ItemKind::kScreenDir: {
      bool failed = false;
      std::optional<std::string> dirs = store.Setting("screendir", &failed);
      if (failed) return std::nullopt;
      std::string out = FitField(dirs.value_or(""), std::string::npos);
      out.push_back('\0');
      return out;
    }
    case ItemKind::kConferenceList:
      return ListReply(store.Conferences(kMaxConferences), kConferenceRecord,
                       [](std::string& out, const ConferenceRow& r) {
                         PutU32(out, r.id);
                         PutField(out, r.description, kDescriptionField);
                       });
    case ItemKind::kSubjectList:
      return ListReply(store.Subjects(item.key, kMaxSubjects), kSubjectRecord,
                       [](std::string& out, const SubjectRow& r) {
                         PutU32(out, r.id);
                         PutField(out, r.title, kTitleField);
                       });
    case ItemKind::kMessageList:
      return ListReply(store.Messages(item.key, kMaxMessages), kMessageRecord,
                       [](std::string& out, const MessageRow& r) {
                         PutU32(out, r.id);
                         PutU32(out, r.sent);
                       });
    case ItemKind::kSubjectAll:
      if (std::optional<SubjectRow> s = store.SubjectById(item.key)) return EncodeSubjectAll(*s);
      return std::nullopt;
    case ItemKind::kMessageAll:
      if (std::optional<MessageRow> m = store.MessageById(item.key)) return EncodeMessageAll(*m);
      return std::nullopt;
  }
  return std::nullopt;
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
    std::optional<SubjectRow> s = store.SubjectById(GetU32(record, 0));
    if (!s) {
      result = Change::kNotFound;
    } else if (s->conference_id != GetU32(record, 4)) {
      result = Change::kRefused;
    } else {
      result = store.RenameSubject(s->id, title.substr(0, end), run);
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
