/*
 * Holds the program groups in memory and turns them into JSON and back. GroupList looks names up
 * without regard to 1252 case and gives a new group or item its id through Slug and Unique. The
 * list is stored in two parts: SerializeGroups writes it whole with its generation, and
 * JournalRecord writes a line for a change made to it. Reading runs ParseGroups first and
 * ApplyJournal on its result. Both readers hold texts to AnsiOf and ids to IsValidId before they
 * enter the list.
 */
#include "progman/groups.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/codepage/codepage.h"
#include "progman/command.h"

namespace progman {

namespace {

constexpr size_t kMaxSlug = 32;

// ID when nothing in TAKEN has it, else ID-2, ID-3, ...
template <typename Taken>
std::string Unique(const std::string& id, Taken taken) {
  if (!taken(id)) return id;
  // The bare id counts as the first, so numbers start at 2: with "games" and "games-2" taken the
  // answer is "games-3".
  for (int n = 2;; ++n) {
    std::string candidate = id + "-" + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

// Ids do not go through here: they are ASCII, where 1252 and UTF-8 agree.
QString Utf8Of(const std::string& ansi) {
  return QString::fromStdString(platform::Cp1252ToUtf8(ansi));
}

// Texts are stored as the UTF-8 of their 1252 bytes (an exact round trip); a text that does
// not go back to 1252 unchanged, or holds what no command may carry, was not written by us.
std::optional<std::string> AnsiOf(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  std::string utf8 = value.toString().toStdString();
  std::string ansi = platform::Utf8ToCp1252(utf8);
  if (platform::Cp1252ToUtf8(ansi) != utf8 || !IsCleanText(ansi)) return std::nullopt;
  return ansi;
}

}  // namespace

// The pointer goes into the groups vector, so adding or removing a group makes it invalid.
Group* GroupList::Find(std::string_view name) {
  for (Group& g : groups) {
    if (platform::Cp1252EqualNoCase(g.name, name)) return &g;
  }
  return nullptr;
}

const Group* GroupList::Find(std::string_view name) const {
  // The cast only shares the search: the other overload changes nothing, and the result is const
  // again.
  return const_cast<GroupList*>(this)->Find(name);
}

Group* GroupList::FindById(std::string_view id) {
  for (Group& g : groups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// Does not look for NAME first, so ask Find before: ParseGroups refuses a list with two names
// equal but for case. Only the id is made unique: a group "Games!" beside "games" gets the id
// "games-2". The reference lasts until the next change to groups.
Group& GroupList::Add(std::string_view name) {
  Group g;
  g.name = std::string(name);
  g.id = Unique(Slug(name, "group"), [this](const std::string& id) { return FindById(id); });
  groups.push_back(std::move(g));
  return groups.back();
}

Item& GroupList::AddItem(Group& group, std::string_view title, std::string_view command_line,
                         std::string* replaced) {
  for (Item& item : group.items) {
    // On a match the stored title keeps its first spelling and only the command line changes.
    if (platform::Cp1252EqualNoCase(item.title, title)) {
      if (replaced) *replaced = std::move(item.command_line);
      item.command_line = std::string(command_line);
      return item;
    }
  }
  Item item;
  item.title = std::string(title);
  item.command_line = std::string(command_line);
  // Ids are compared within this group alone, so two groups may each hold an item "notepad".
  item.id = Unique(Slug(title, "item"), [&group](const std::string& id) {
    for (const Item& i : group.items) {
      if (i.id == id) return true;
    }
    return false;
  });
  group.items.push_back(std::move(item));
  return group.items.back();
}

bool GroupList::Remove(std::string_view name) {
  for (auto it = groups.begin(); it != groups.end(); ++it) {
    if (platform::Cp1252EqualNoCase(it->name, name)) {
      groups.erase(it);
      return true;
    }
  }
  return false;
}

std::string GroupList::GroupsReply() const {
  std::string reply;
  for (const Group& g : groups) reply += g.name + "\r\n";
  // The zero counts in the string's size: no groups give 1 byte, a single "Games" gives 5 + 2 + 1
  // = 8.
  reply.push_back('\0');
  return reply;
}

// Other bytes only set a flag, and the '-' is written when a letter or digit follows, so none
// leads the result: " My  Games!" gives "my-games". Accented 1252 letters are other bytes too, so
// a text of nothing else gets FALLBACK.
std::string Slug(std::string_view text, std::string_view fallback) {
  std::string out;
  bool dash = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (dash && !out.empty()) out.push_back('-');
      dash = false;
      if (out.size() >= kMaxSlug) break;
      out.push_back(c);
    } else {
      dash = true;
    }
  }
  // The loop tests the length after writing a '-', so a dash after 32 kept bytes makes 33 and is
  // cut here. A dash that is itself byte 32 is dropped by the loop below.
  if (out.size() > kMaxSlug) out.resize(kMaxSlug);
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? std::string(fallback) : out;
}

// The 12 extra bytes leave room for the suffix of Unique: '-' and an int of at most 10 digits make
// 32 + 11 = 43, under the limit of 44.
bool IsValidId(std::string_view id) {
  // Slug's output with a uniqueness suffix: never empty, never starting or ending with '-',
  // no "--".
  if (id.empty() || id.size() > kMaxSlug + 12 || id.front() == '-' || id.back() == '-')
    return false;
  char prev = 0;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || (c == '-' && prev == '-')) return false;
    prev = c;
  }
  return true;
}

std::string SerializeGroups(const GroupList& list) {
  QJsonArray groups;
  for (const Group& g : list.groups) {
    QJsonArray items;
    for (const Item& i : g.items) {
      items.append(QJsonObject{{"title", Utf8Of(i.title)},
                               {"commandLine", Utf8Of(i.command_line)},
                               {"id", QString::fromStdString(i.id)}});
    }
    groups.append(QJsonObject{
        {"name", Utf8Of(g.name)}, {"id", QString::fromStdString(g.id)}, {"items", items}});
  }
  // ParseGroups compares format and version with the same literals, so both places must change
  // together.
  QJsonObject root{{"format", "zel-progman-groups"},
                   {"version", 1},
                   {"generation", static_cast<qint64>(list.generation)},
                   {"groups", groups}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// One bad group or item refuses the whole list; a part of it is never returned.
std::optional<GroupList> ParseGroups(const std::string& bytes, std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<GroupList> {
    if (error) *error = why;
    return std::nullopt;
  };
  QJsonParseError perr;
  QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &perr);
  if (doc.isNull()) return fail("not JSON: " + perr.errorString().toStdString());
  // JSON whose top is an array gives an empty object here and fails the format test next.
  QJsonObject root = doc.object();
  if (root.value("format").toString() != "zel-progman-groups" || root.value("version").toInt() != 1)
    return fail("not a progman state file of version 1");
  if (!root.value("groups").isArray()) return fail("no list of groups");
  GroupList list;
  const qint64 generation = root.value("generation").toInteger(0);
  if (generation < 0) return fail("a negative generation");
  list.generation = static_cast<std::uint64_t>(generation);
  for (const QJsonValue& gv : root.value("groups").toArray()) {
    QJsonObject go = gv.toObject();
    Group g;
    std::optional<std::string> name = AnsiOf(go.value("name"));
    g.id = go.value("id").toString().toStdString();
    // The test of name comes first because the later ones read through it. FindById and Find see
    // the groups taken so far, which is how a repeated id or name is caught.
    if (!name || name->empty() || name->size() > 255 || !IsValidId(g.id) || list.FindById(g.id) ||
        list.Find(*name) || !go.value("items").isArray())
      return fail("a group is malformed or given twice");
    g.name = *name;
    for (const QJsonValue& iv : go.value("items").toArray()) {
      QJsonObject io = iv.toObject();
      std::optional<std::string> title = AnsiOf(io.value("title"));
      std::optional<std::string> cmd = AnsiOf(io.value("commandLine"));
      std::string id = io.value("id").toString().toStdString();
      bool taken = false;
      for (const Item& other : g.items) taken = taken || other.id == id;
      if (!title || !cmd || !IsValidId(id) || taken)
        return fail("an item of group '" + g.id + "' is malformed");
      g.items.push_back(Item{*title, *cmd, id});
    }
    list.groups.push_back(std::move(g));
  }
  return list;
}

std::string JournalHeader(std::uint64_t generation) {
  QJsonObject header{{"format", "zel-progman-journal"},
                     {"version", 1},
                     {"extends", static_cast<qint64>(generation)}};
  return QJsonDocument(header).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// Texts are read from LIST, so call this after the change is made. Ids that LIST does not hold are
// passed over. The casts are there because FindById has no const form; nothing is changed.
std::string JournalRecord(const GroupList& list, const std::vector<std::string>& group_ids,
                          const std::vector<std::pair<std::string, std::string>>& items) {
  QJsonArray groups, entries;
  for (const std::string& gid : group_ids) {
    const Group* g = const_cast<GroupList&>(list).FindById(gid);
    if (g)
      groups.append(QJsonObject{{"id", QString::fromStdString(g->id)}, {"name", Utf8Of(g->name)}});
  }
  for (const auto& [gid, iid] : items) {
    const Group* g = const_cast<GroupList&>(list).FindById(gid);
    if (!g) continue;
    for (const Item& i : g->items) {
      if (i.id != iid) continue;
      entries.append(QJsonObject{{"group", QString::fromStdString(gid)},
                                 {"id", QString::fromStdString(i.id)},
                                 {"title", Utf8Of(i.title)},
                                 {"commandLine", Utf8Of(i.command_line)}});
    }
  }
  QJsonObject record{{"groups", groups}, {"items", entries}};
  // Compact JSON has no line breaks of its own, so the "\n" ends the record and ApplyJournal can
  // split on it. Groups and items share one line, so a cut write drops both together.
  return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// Works on its own LIST and gives nothing at the first bad line. Replaying a record twice does no
// harm: a known group is passed over and a known item gets the same values again. An empty journal
// returns LIST as it is.
std::optional<GroupList> ApplyJournal(GroupList list, const std::string& bytes,
                                      std::string* error) {
  auto fail = [error](const std::string& why) -> std::optional<GroupList> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::size_t at = 0;
  bool header = true;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;  // cut short by a crash: that execute was not answered
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    QJsonParseError perr;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line), &perr).object();
    if (perr.error != QJsonParseError::NoError) return fail("journal line not JSON");
    if (header) {
      header = false;
      if (o.value("format").toString() != "zel-progman-journal" || o.value("version").toInt() != 1)
        return fail("not a progman journal of version 1");
      // A header without the number reads as -1, which no list from ParseGroups has.
      if (o.value("extends").toInteger(-1) != static_cast<qint64>(list.generation))
        return list;  // left from before the state file was last written whole
      continue;
    }
    // Groups go before items, since an item may belong to a group made by the same record.
    for (const QJsonValue& gv : o.value("groups").toArray()) {
      const QJsonObject go = gv.toObject();
      const std::optional<std::string> name = AnsiOf(go.value("name"));
      const std::string id = go.value("id").toString().toStdString();
      if (!name || name->empty() || name->size() > 255 || !IsValidId(id))
        return fail("a journal group is malformed");
      if (list.FindById(id)) continue;  // its first spelling stays
      if (list.Find(*name)) return fail("a journal group is given twice");
      list.groups.push_back(Group{*name, id, {}});
    }
    for (const QJsonValue& iv : o.value("items").toArray()) {
      const QJsonObject io = iv.toObject();
      Group* g = list.FindById(io.value("group").toString().toStdString());
      const std::optional<std::string> title = AnsiOf(io.value("title"));
      const std::optional<std::string> cmd = AnsiOf(io.value("commandLine"));
      const std::string id = io.value("id").toString().toStdString();
      if (!g || !title || !cmd || !IsValidId(id)) return fail("a journal item is malformed");
      bool replaced = false;
      // Items are matched by id, not title, so a record for an existing item overwrites it in
      // place and keeps its position.
      for (Item& item : g->items) {
        if (item.id != id) continue;
        item.title = *title;
        item.command_line = *cmd;
        replaced = true;
      }
      if (!replaced) g->items.push_back(Item{*title, *cmd, id});
    }
  }
  return list;
}

}  // namespace progman
