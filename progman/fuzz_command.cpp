// libFuzzer target: the command language and the state file on arbitrary bytes. Besides not
// crashing, whatever is taken must be clean text, and every id a safe file name part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "progman/command.h"
#include "progman/desktop_entry.h"
#include "progman/groups.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// An escaped value stays on its line.
void CheckValue(const std::string& ansi) {
  for (char c : progman::EscapeValue(platform::Cp1252ToUtf8(ansi)))
    Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  progman::ParseResult parsed = progman::ParseExecute(text);
  Check(parsed.ok == !parsed.commands.empty());
  for (const progman::Command& c : parsed.commands) {
    for (const std::string& arg : c.args) {
      Check(progman::IsCleanText(arg));
      Check(progman::IsValidId(progman::Slug(arg, "item")));
      CheckValue(arg);
    }
  }
  std::string why;
  if (std::optional<progman::GroupList> list = progman::ParseGroups(std::string(text), &why)) {
    for (const progman::Group& g : list->groups) {
      Check(progman::IsValidId(g.id) && progman::IsCleanText(g.name));
      CheckValue(g.name);
      for (const progman::Item& i : g.items) {
        Check(progman::IsValidId(i.id) && progman::IsCleanText(i.title));
        CheckValue(i.title);
      }
    }
    std::string again;
    Check(progman::ParseGroups(progman::SerializeGroups(*list), &again).has_value());
  }
  return 0;
}
