#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "fmkeep/model/model.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace fmkeep {

namespace {

constexpr char kSection[] = "Responses";
constexpr int kKeyListSize = 32767;

// The leading decimal number of a key name (blanks skipped, optional sign), kept in 16 bits.
std::uint16_t LeadingNumber(const char* name) {
  while (*name == ' ' || (*name >= '\t' && *name <= '\r')) ++name;
  bool negative = false;
  if (*name == '+' || *name == '-') negative = *name++ == '-';
  std::uint32_t value = 0;
  for (; *name >= '0' && *name <= '9'; ++name) value = value * 10 + (*name - '0');
  if (negative) value = 0u - value;
  return static_cast<std::uint16_t>(value);
}

// TEXT as a profile value that reads back whole: the reader trims blanks around a value and
// takes off one pair of double quotes around it, so a marker with a blank at either end (the
// marker dialog keeps those at its start), or one in quotes itself, is written in quotes.
std::string ProfileValue(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const bool quote =
      !text.empty() && (kBlanks.find(text.front()) != std::string_view::npos ||
                        kBlanks.find(text.back()) != std::string_view::npos ||
                        (text.size() >= 2 && text.front() == '"' && text.back() == '"'));
  return quote ? "\"" + std::string(text) + "\"" : std::string(text);
}

}  // namespace

void TModel::LoadResponses() {
  ResponseList.Flush();
  std::unique_ptr<char[]> names(new (std::nothrow) char[kKeyListSize]());
  if (!names) {
    ShowBox(MB_ICONEXCLAMATION, Text(TText::kNoMemoryFunction, German()), true);
    return;
  }
  const std::string& ini = program_.IniPath;
  const int length =
      platform::GetPrivateProfileString(kSection, nullptr, "", names.get(), kKeyListSize, ini);
  if (length <= 0) return;
  const char* const end = names.get() + length;
  for (const char* name = names.get(); name < end && *name; name += std::strlen(name) + 1) {
    char text[kTitleSize] = {};
    platform::GetPrivateProfileString(kSection, name, "", text, kTitleSize, ini);
    const TResponse response(LeadingNumber(name), text);
    if (ResponseList.FirstThat(
            [&response](const TResponse& r) { return r.TextView() == response.TextView(); }))
      continue;
    if (!ResponseList.Add(response)) {
      ShowBox(MB_ICONEXCLAMATION, Text(TText::kNoMemoryFunction, German()), true);
      return;
    }
  }
}

bool TModel::SaveResponses() {
  std::string lines;
  unsigned i = 1;
  for (const TResponse& response : ResponseList) {
    char key[16];
    std::snprintf(key, sizeof key, "%03u", i++);
    lines += key;
    lines += '=';
    lines += ProfileValue(response.TextView());
    lines += '\0';
  }
  lines += '\0';
  const std::string& ini = program_.IniPath;
  // One replacement of the whole section: the file never holds half a list.
  if (platform::WritePrivateProfileSection(kSection, ResponseList.Empty() ? nullptr : lines.c_str(),
                                           ini))
    return true;
  ShowBox(MB_ICONSTOP,
          FormatText(Text(TText::kResponsesNotSaved, German()), platform::Utf8ToCp1252(ini)), true);
  return false;
}

}  // namespace fmkeep
