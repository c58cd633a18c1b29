// libFuzzer target: the item, poke-item and command parsers on arbitrary bytes. Besides not
// crashing, a parsed item must come from a text of the language's own alphabet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grail/item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::optional<grail::Item> item = grail::ParseItem(text)) {
    for (char c : text) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == ' ' || c == ',' || c == '=';
      if (!ok) std::abort();
    }
  }
  (void)grail::ParsePokeItem(text);
  if (std::optional<grail::Command> command = grail::ParseCommand(text)) {
    if (command->kind != grail::CommandKind::kPassword && command->id == 0 &&
        text.find("0)]") == std::string_view::npos)
      std::abort();
  }
  return 0;
}
