#pragma once
// The request language of grail: `<table> <fields|all> [<field>==<value>]`.
//
// Only these items exist (names without regard to letter case, as DDE item names are
// matched; one space between the parts, none before or after):
//
//   settings screendir
//   conference id,description
//   subject id,title confid==<id>
//   message id,sent subjectid==<id>
//   subject all id==<id>
//   message all id==<id>
//
// <id> is a 32-bit unsigned decimal: digits only, no sign, no leading zero (except "0"),
// at most 4294967295. Anything else is no item. The parser is pure: it looks at the text and
// nothing else, so it can be fuzzed on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grail {

enum class ItemKind {
  kScreenDir,       // settings screendir
  kConferenceList,  // conference id,description
  kSubjectList,     // subject id,title confid==<id>
  kMessageList,     // message id,sent subjectid==<id>
  kSubjectAll,      // subject all id==<id>
  kMessageAll,      // message all id==<id>
};

struct Item {
  ItemKind kind;
  uint32_t key = 0;  // the <id>; 0 for items without one
  bool operator==(const Item&) const = default;
};

[[nodiscard]] std::optional<Item> ParseItem(std::string_view text);
// The item of a request in FORMAT: none unless FORMAT is Grail's (in any case).
[[nodiscard]] std::optional<Item> ParseRequest(std::string_view text, std::string_view format);

// Poke items: "subject" (a subject "all" record) and "message" (a message "all" record).
enum class PokeKind { kSubject, kMessage };
[[nodiscard]] std::optional<PokeKind> ParsePokeItem(std::string_view text);

// Execute commands, one per execute, as CF_TEXT: the command, then one terminating zero byte
// and nothing after it.
//   [password(<text>)]       <text> is everything between the opening "(" and the final ")]"
//   [delete(message,<id>)]
//   [delete(subject,<id>)]
// Keywords without regard to letter case; no blanks anywhere.
enum class CommandKind { kPassword, kDeleteMessage, kDeleteSubject };

struct Command {
  CommandKind kind;
  uint32_t id = 0;       // delete commands
  std::string password;  // kPassword; never log it
};

// `data` is the execute data as received (terminator included).
[[nodiscard]] std::optional<Command> ParseCommand(std::string_view data);

// Strict 32-bit unsigned decimal, as described above.
[[nodiscard]] std::optional<uint32_t> ParseId(std::string_view text);

}  // namespace grail
