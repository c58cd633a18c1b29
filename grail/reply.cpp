#include "grail/reply.h"

namespace grail {

namespace {

namespace fmt = grail_format;

// A list reply, built in one buffer as the rows are read: the count, then each row as EACH
// hands it to the format, RECORD bytes apiece, at most LIMIT of them. The store's error when
// the list could not be read.
template <class Each>
Reply ListReply(Store& store, size_t record, size_t limit, Each each) {
  std::string out;
  out.reserve(fmt::kCountSize + limit * record);
  fmt::AppendCount(out);
  uint32_t count = 0;
  if (!each(out, count)) return platform::Failure(store.LastError());
  fmt::SetCount(out, count);
  return std::optional<std::string>(std::move(out));
}

}  // namespace

std::string EncodeSubjectAll(const SubjectRow& s) {
  return fmt::EncodeSubjectAll({.id = s.id,
                                .conference_id = s.conference_id,
                                .title = s.title,
                                .message_count = s.message_count,
                                .first_sent = s.first_sent,
                                .last_sent = s.last_sent});
}

std::string EncodeMessageAll(const MessageRow& m) {
  return fmt::EncodeMessageAll({.id = m.id,
                                .subject_id = m.subject_id,
                                .conference_id = m.conference_id,
                                .sent = m.sent,
                                .flags = m.flags,
                                .author = m.author,
                                .recipient = m.recipient,
                                .body_size = m.body_size});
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
              fmt::AppendConference(out, id, text);
              ++n;
            });
          });
    case ItemKind::kSubjectList:
      return ListReply(store, kSubjectRecord, kMaxSubjects, [&](std::string& out, uint32_t& n) {
        return store.EachSubject(item.key, kMaxSubjects, [&](uint32_t id, std::string_view text) {
          fmt::AppendSubject(out, id, text);
          ++n;
        });
      });
    case ItemKind::kMessageList:
      return ListReply(store, kMessageRecord, kMaxMessages, [&](std::string& out, uint32_t& n) {
        return store.EachMessage(item.key, kMaxMessages, [&](uint32_t id, uint32_t sent) {
          fmt::AppendMessage(out, id, sent);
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
    const std::optional<fmt::SubjectPoke> poke = fmt::ReadSubjectPoke(record);
    if (!poke) return Change::kRefused;
    // Check and change in one transaction, so the subject cannot move in between.
    bool own = !store.InTransaction();
    if (own && !store.Begin()) return Change::kFailed;
    Change result;
    const platform::Result<std::optional<uint32_t>> found = store.ConferenceOf(poke->id);
    if (!found) {
      result = Change::kFailed;
    } else if (!*found) {
      result = Change::kNotFound;
    } else if (**found != poke->conference_id) {
      result = Change::kRefused;
    } else {
      result = store.RenameSubject(poke->id, poke->title, run);
    }
    if (own) {
      if (result == Change::kDone && !store.Commit()) return Change::kFailed;
      store.Rollback();
    }
    return result;
  }
  const std::optional<fmt::MessagePoke> poke = fmt::ReadMessagePoke(record);
  if (!poke) return Change::kRefused;
  return store.MoveMessage(poke->id, poke->subject_id, run);
}

}  // namespace grail
