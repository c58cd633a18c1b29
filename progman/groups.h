#pragma once
// The groups progman has made and their items: what "Groups" answers and what the menu files
// are made from. Kept in a state file of its own, so a restarted progman knows them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace progman {

struct Item {
  std::string title;         // code page 1252, as received
  std::string command_line;  // the DOS command line, as received
  std::string id;            // file name part: [a-z0-9-], unique in its group
};

struct Group {
  std::string name;  // code page 1252, as first created
  std::string id;    // file name part: [a-z0-9-], unique among the groups
  std::vector<Item> items;
};

// Groups in the order they were created.
struct GroupList {
  std::vector<Group> groups;
  // Which journal continues this list: the one whose header names this number.
  std::uint64_t generation = 0;

  // The group named NAME (without regard to code page 1252 case), or null.
  Group* Find(std::string_view name);
  const Group* Find(std::string_view name) const;
  Group* FindById(std::string_view id);
  // Adds a group NAME with a fresh id and returns it.
  Group& Add(std::string_view name);
  // Adds an item to GROUP, or replaces the one of the same title (without regard to case),
  // keeping its id (its command line before then in *REPLACED, when given). Returns it.
  Item& AddItem(Group& group, std::string_view title, std::string_view command_line,
                std::string* replaced = nullptr);
  bool Remove(std::string_view name);

  // The reply to "Groups": every name followed by CR LF, then the terminating zero.
  std::string GroupsReply() const;
};

// The id part of a file name made from TEXT: ASCII letters and digits in small letters, every
// other run of bytes one '-', at most 32 bytes, FALLBACK when nothing is left.
std::string Slug(std::string_view text, std::string_view fallback);
// True for an id Slug can make (what a state file may name).
[[nodiscard]] bool IsValidId(std::string_view id);

// The state file as bytes (JSON, texts in UTF-8) and back. Parse gives nothing, with a reason,
// for a file that is not one this program wrote (or whose ids are not safe file names).
std::string SerializeGroups(const GroupList& list);
[[nodiscard]] std::optional<GroupList> ParseGroups(const std::string& bytes, std::string* error);

// The journal beside the state file: what each execute changed, one JSON line each, so an
// execute writes a line and not the whole list (compacted into the state file now and then).
// Its first line names the generation of the state file it continues.
std::string JournalHeader(std::uint64_t generation);
// The line for the groups GROUP_IDS and the items ITEMS (group id, item id) of LIST as they
// stand there now.
std::string JournalRecord(const GroupList& list, const std::vector<std::string>& group_ids,
                          const std::vector<std::pair<std::string, std::string>>& items);
// LIST with the journal BYTES applied. A journal of another generation is none of LIST's and
// changes nothing; a last line without its line end (a write cut short) is left out. Nothing,
// with a reason, for a line that is not one this program wrote.
[[nodiscard]] std::optional<GroupList> ApplyJournal(GroupList list, const std::string& bytes,
                                                    std::string* error);

}  // namespace progman
