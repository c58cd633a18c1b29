#pragma once
// Windows ANSI (code page 1252) <-> UTF-8.
//
// Records, replies and settings files hold 1252 bytes; convert only where text leaves or
// enters that world (widgets, JSON, mail import, desktop entries).

#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one character. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value, so the round trip is exact for all 256.
std::string Cp1252ToUtf8(std::string_view ansi);

// A character with no 1252 byte becomes '?'; malformed UTF-8 bytes become '?' one each.
std::string Utf8ToCp1252(std::string_view utf8);

// TEXT with every capital of the page made small (A-Z, the accented capitals C0-DE but the
// multiplication sign, and 8A, 8C, 8E, 9F): the form in which 1252 names compare without
// regard to case. Every other byte stays as it is.
std::string Cp1252FoldCase(std::string_view text);

// Whether A and B are one text without regard to 1252 case.
[[nodiscard]] bool Cp1252EqualNoCase(std::string_view a, std::string_view b);

// Whether A and B are one text without regard to ASCII case: only A-Z and a-z pair up, every
// other byte must match exactly.
[[nodiscard]] bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// Appends UTF8 as a JSON string: in quotes, with " and \ escaped, \n, \r and \t in their short
// forms and every other control below 0x20 as \u00XX; all other bytes as they are.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace platform
