/*
 * Checks the conversions between single-byte text and UTF-8, the folding and comparing of text
 * without regard to case, and the quoting of JSON strings. Loops over the 256 byte values show
 * that nothing is lost on the way to UTF-8 and back, and a table pins what chosen bytes become. A
 * second table holds input that cannot come back unchanged, where question marks stand in. The
 * tests share no state and need no order.
 */
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

using platform::AsciiEqualNoCase;
using platform::Cp1252EqualNoCase;
using platform::Cp1252FoldCase;
using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << "byte " << b;
    all += one;
  }
  // The joined string shows that neighbours do not run together when decoded. It holds a zero byte
  // at its start, so both conversions must go by length and not stop at a terminator.
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, DistinctBytesGiveDistinctCharacters) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) seen.insert(Cp1252ToUtf8(std::string(1, static_cast<char>(b))));
  // A set keeps equal strings once, so two bytes sharing one character would leave fewer than 256
  // entries.
  EXPECT_EQ(seen.size(), 256u);
}

struct Mapping {
  unsigned char byte;
  std::string utf8;
};

// GoogleTest finds this by argument type and uses it to name a failing parameter. The cast to int
// prints a number, where the bare byte would print as a character.
void PrintTo(const Mapping& m, std::ostream* os) {
  *os << "byte " << static_cast<int>(m.byte);
}

class Cp1252Mapping : public testing::TestWithParam<Mapping> {};

TEST_P(Cp1252Mapping, ByteToUtf8AndBack) {
  const std::string byte(1, static_cast<char>(GetParam().byte));
  EXPECT_EQ(Cp1252ToUtf8(byte), GetParam().utf8);
  EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), byte);
}

// From 0x80 to 0x9F a byte and its code point mostly differ: 0x80 is U+20AC. The bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D map to the control character of their own number, which keeps them
// reversible. The zero entry is built by count, as a plain literal would give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1252Mapping,
    testing::Values(Mapping{0x00, std::string(1, '\0')}, Mapping{0x41, "A"}, Mapping{0x7F, "\x7F"},
                    Mapping{0x80, "\u20AC"}, Mapping{0x81, "\u0081"}, Mapping{0x82, "\u201A"},
                    Mapping{0x8A, "\u0160"}, Mapping{0x8D, "\u008D"}, Mapping{0x8F, "\u008F"},
                    Mapping{0x90, "\u0090"}, Mapping{0x93, "\u201C"}, Mapping{0x99, "\u2122"},
                    Mapping{0x9D, "\u009D"}, Mapping{0x9F, "\u0178"}, Mapping{0xA0, "\u00A0"},
                    Mapping{0xC4, "\u00C4"}, Mapping{0xDF, "\u00DF"}, Mapping{0xE4, "\u00E4"},
                    Mapping{0xF6, "\u00F6"}, Mapping{0xFF, "\u00FF"}));

struct Lossy {
  const char* name;
  std::string utf8;
  std::string ansi;
};

void PrintTo(const Lossy& c, std::ostream* os) {
  *os << c.name;
}

class Utf8ToCp1252Lossy : public testing::TestWithParam<Lossy> {};

TEST_P(Utf8ToCp1252Lossy, Converts) {
  EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToCp1252Lossy,
    testing::Values(Lossy{"C1ControlWithoutByte", "\u0080", "?"},
                    Lossy{"C1Control9E", "\u009E", "?"}, Lossy{"LatinExtended", "\u0100", "?"},
                    Lossy{"Cyrillic", "\u0416x", "?x"}, Lossy{"Cjk", "a\u4E2Db", "a?b"},
                    Lossy{"FourByte", "\U0001F600", "?"},
                    Lossy{"EuroInText", "5 \u20AC.", "5 \x80."},
                    Lossy{"German", "Gr\u00FC\u00DFe",
                          "Gr\xFC\xDF"
                          "e"},
                    Lossy{"StrayContinuation", "\x80", "?"},
                    Lossy{"InvalidLead",
                          "a\xFF"
                          "b",
                          "a?b"},
                    Lossy{"TruncatedAtEnd", "\xE2\x82", "??"},
                    Lossy{"TruncatedBeforeAscii", "\xE2\x82z", "??z"},
                    Lossy{"Overlong", "\xC0\xAF", "??"},
                    Lossy{"OverlongThreeByte", "\xE0\x80\xAF", "???"},
                    Lossy{"Surrogate", "\xED\xA0\x80", "???"},
                    Lossy{"BeyondUnicode", "\xF4\x90\x80\x80", "????"}),
    [](const testing::TestParamInfo<Lossy>& info) { return std::string(info.param.name); });

// Every capital of the page and its small letter; the fold maps the one to the other.
TEST(Cp1252Case, CapitalsFoldToTheirSmallLetters) {
  std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8A\x8C\x8E\x9F";
  std::string smalls = "abcdefghijklmnopqrstuvwxyz\x9A\x9C\x9E\xFF";
  // Here the small letter lies 0x20 above its capital, as 0xC4 and 0xE4 do. The four capitals from
  // 0x8A to 0x9F follow no single offset, so they are written out above.
  for (int b = 0xC0; b <= 0xDE; ++b) {
    if (b == 0xD7) continue;  // the multiplication sign
    capitals += static_cast<char>(b);
    smalls += static_cast<char>(b + 0x20);
  }
  EXPECT_EQ(Cp1252FoldCase(capitals), smalls);
  EXPECT_EQ(Cp1252FoldCase(smalls), smalls);
  EXPECT_TRUE(Cp1252EqualNoCase(capitals, smalls));

  // Nothing else changes: 256 bytes less the 58 capitals keep their value.
  int unchanged = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    if (Cp1252FoldCase(one) == one) ++unchanged;
  }
  EXPECT_EQ(unchanged, 256 - static_cast<int>(capitals.size()));
}

struct CaseCompare {
  const char* name;
  std::string a;
  std::string b;
  bool cp1252;
  bool ascii;
};

void PrintTo(const CaseCompare& c, std::ostream* os) {
  *os << c.name;
}

class CaseInsensitiveCompare : public testing::TestWithParam<CaseCompare> {};

TEST_P(CaseInsensitiveCompare, Matches) {
  EXPECT_EQ(Cp1252EqualNoCase(GetParam().a, GetParam().b), GetParam().cp1252);
  EXPECT_EQ(AsciiEqualNoCase(GetParam().a, GetParam().b), GetParam().ascii);
}

// The rows marked as no capital are pairs exactly 0x20 apart that a bare offset would wrongly
// match: 0xDF and 0xFF, 0xD7 and 0xF7. "@[" and "`{" do the same just outside A to Z.
INSTANTIATE_TEST_SUITE_P(
    Table, CaseInsensitiveCompare,
    testing::Values(CaseCompare{"Same", "Drives", "Drives", true, true},
                    CaseCompare{"AsciiCase", "Drives", "dRIVES", true, true},
                    CaseCompare{"Empty", "", "", true, true},
                    CaseCompare{"Longer", "Drive", "Drives", false, false},
                    CaseCompare{"Umlaut", "\xC4rger", "\xE4RGER", true, false},
                    CaseCompare{"SCaron", "\x8A", "\x9A", true, false},
                    CaseCompare{"SharpSIsNoCapital", "\xDF", "\xFF", false, false},
                    CaseCompare{"TimesIsNoCapital", "\xD7", "\xF7", false, false},
                    CaseCompare{"NotBeyondLetters", "@[", "`{", false, false},
                    CaseCompare{"NulCounts", std::string("a\0", 2), "a", false, false}),
    [](const testing::TestParamInfo<CaseCompare>& info) { return std::string(info.param.name); });

}  // namespace

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string_view text;
    const char* json;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\BBS\\", R"("C:\\BBS\\")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "\"Gr\xc3\xbc\xc3\x9f"
       "e\""},  // UTF-8 stays as it is
  };
  for (const Case& c : cases) {
    // Starting with a character already in the string shows that the function appends and does not
    // overwrite.
    std::string out = "x";
    platform::AppendJsonString(out, c.text);
    EXPECT_EQ(out, std::string("x") + c.json) << c.json;
  }
}
