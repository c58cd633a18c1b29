#pragma once
// The command language of an execute: one or more bracketed commands,
//   [CreateGroup(name)] [ShowGroup(name,1)] [AddItem(cmdline[,title])]
// with whitespace (blanks, tabs, CR, LF) between them. An argument is a run of characters
// other than , ( ) [ ] " (blanks and tabs around it do not count), or "quoted", which may hold
// commas, brackets and parentheses. Control characters (and the bytes code page 1252 leaves
// undefined) are refused anywhere inside a command. Command names match without regard to case.

#include <string>
#include <string_view>
#include <vector>

namespace progman {

enum class CommandKind { kCreateGroup, kShowGroup, kAddItem };

struct Command {
  CommandKind kind = CommandKind::kCreateGroup;
  std::string name;  // as the client spelled it
  // Arguments as code page 1252 bytes, quotes and surrounding blanks removed. CreateGroup:
  // the group name; ShowGroup: the name and the show code (1 to 8); AddItem: the command
  // line and, when given, the title.
  std::vector<std::string> args;
  std::vector<bool> quoted;  // per argument: it was given "quoted"
};

struct ParseResult {
  bool ok = false;
  std::vector<Command> commands;  // when ok: at least one
  std::string error;              // when not: why, for the log
};

// Parses the whole of TEXT (the execute's bytes without their terminating zero). Either every
// command is well formed and known, or nothing is returned.
ParseResult ParseExecute(std::string_view text);

// True when TEXT holds no byte a command may not carry (control characters and the bytes code
// page 1252 leaves undefined).
[[nodiscard]] bool IsCleanText(std::string_view text);

// TEXT (1252) in UTF-8 with every control byte written \xNN: safe to log.
std::string Printable(std::string_view text);

}  // namespace progman
