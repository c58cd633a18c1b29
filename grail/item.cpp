/*
 * Turns the texts of requests, pokes and execute commands into typed values, or into no value when
 * a text departs from the grammar. ParseItem and ParseCommand work alike: they take known pieces
 * off the front of a shrinking view and give what is left to ParseId, which must accept all of it.
 * ParseRequest puts a check of the format name before ParseItem. Nothing is kept between calls,
 * and the texts to match come from the constants in protocol/grail/items.h.
 */
#include "grail/item.h"

#include "protocol/grail/items.h"

namespace grail {

namespace {

namespace fmt = grail_format;

// Folds only A to Z, by adding 32 ('D', 68, becomes 'd', 100), so the result does not depend on
// the locale. Other bytes, those of code page 1252 above 127 included, must be equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Takes `prefix` (without regard to case) off the front of `text`.
bool Consume(std::string_view& text, std::string_view prefix) {
  // On a mismatch `text` stays as it was, so a caller can try another prefix on it.
  if (text.size() < prefix.size() || !EqualNoCase(text.substr(0, prefix.size()), prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "<field>==<id>" and nothing else.
std::optional<uint32_t> Condition(std::string_view text, std::string_view field) {
  // ParseId gets the whole remainder, so a trailing blank or a second condition makes the text no
  // item.
  if (!Consume(text, field) || !Consume(text, fmt::kKeyIs)) return std::nullopt;
  return ParseId(text);
}

}  // namespace

std::optional<uint32_t> ParseId(std::string_view text) {
  // Ten digits are enough for 4294967295, and the limit also keeps the 64-bit sum below from
  // overflowing: its largest value is 9999999999.
  if (text.empty() || text.size() > 10) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still be too many: 4294967296 gets this far and is refused here.
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<Item> ParseItem(std::string_view text) {
  struct Form {
    std::string_view head;       // table and fields, with the space after them when a
    std::string_view condition;  // condition follows; empty when there is none
    ItemKind kind;
  };
  static constexpr Form kForms[] = {
      {fmt::kScreenDirItem, "", ItemKind::kScreenDir},
      {fmt::kConferenceListItem, "", ItemKind::kConferenceList},
      {fmt::kSubjectListHead, fmt::kSubjectListKey, ItemKind::kSubjectList},
      {fmt::kMessageListHead, fmt::kMessageListKey, ItemKind::kMessageList},
      {fmt::kSubjectAllHead, fmt::kAllKey, ItemKind::kSubjectAll},
      {fmt::kMessageAllHead, fmt::kAllKey, ItemKind::kMessageAll},
  };
  // Each form starts again from the full text, since a failed try may already have taken the head
  // off `rest`.
  for (const Form& form : kForms) {
    std::string_view rest = text;
    if (!Consume(rest, form.head)) continue;
    // A form without a condition must end right after its head; its key is then 0.
    if (form.condition.empty()) {
      if (rest.empty()) return Item{form.kind, 0};
      continue;
    }
    if (std::optional<uint32_t> id = Condition(rest, form.condition)) return Item{form.kind, *id};
  }
  return std::nullopt;
}

std::optional<Item> ParseRequest(std::string_view text, std::string_view format) {
  if (!EqualNoCase(format, fmt::kFormatName)) return std::nullopt;
  return ParseItem(text);
}

std::optional<PokeKind> ParsePokeItem(std::string_view text) {
  if (EqualNoCase(text, fmt::kSubjectPokeItem)) return PokeKind::kSubject;
  if (EqualNoCase(text, fmt::kMessagePokeItem)) return PokeKind::kMessage;
  return std::nullopt;
}

std::optional<Command> ParseCommand(std::string_view data) {
  // Exactly one terminating zero, at the end.
  if (data.empty() || data.back() != '\0') return std::nullopt;
  data.remove_suffix(1);
  if (data.find('\0') != std::string_view::npos) return std::nullopt;

  std::string_view rest = data;
  const std::string_view end = fmt::kCommandEnd;
  // The end is taken from the back, not searched for from the front, so a password may contain it:
  // of "a)])]" the last two bytes go and "a)]" remains.
  const auto take_end = [&rest, end] {
    if (rest.size() < end.size() || rest.substr(rest.size() - end.size()) != end) return false;
    rest.remove_suffix(end.size());
    return true;
  };
  if (Consume(rest, fmt::kPasswordHead)) {
    if (!take_end()) return std::nullopt;
    return Command{CommandKind::kPassword, 0, std::string(rest)};
  }
  rest = data;
  if (!Consume(rest, fmt::kDeleteHead)) return std::nullopt;
  CommandKind kind;
  if (Consume(rest, fmt::kDeleteMessageArg)) {
    kind = CommandKind::kDeleteMessage;
  } else if (Consume(rest, fmt::kDeleteSubjectArg)) {
    kind = CommandKind::kDeleteSubject;
  } else {
    return std::nullopt;
  }
  if (!take_end()) return std::nullopt;
  std::optional<uint32_t> id = ParseId(rest);
  if (!id) return std::nullopt;
  return Command{kind, *id, {}};
}

}  // namespace grail
