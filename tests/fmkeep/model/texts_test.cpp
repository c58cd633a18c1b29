// The one text table: every id has its entry in both languages, every text can be shown in
// code page 1252, both languages take the same placeholders; and FormatText puts them in.
#include "fmkeep/model/texts.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/codepage/codepage.h"

namespace {

using fmkeep::TText;

// The placeholders %1 ... %9 of TEXT.
std::multiset<char> Placeholders(const std::string& text) {
  std::multiset<char> found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text[i + 1]);
  return found;
}

TEST(TextTableTest, EveryIdHasOneEntryInBothLanguages) {
  const auto table = fmkeep::TextTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(TText::kCount));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const fmkeep::TTextEntry& e = table[i];
    SCOPED_TRACE(e.English);
    EXPECT_EQ(static_cast<std::size_t>(e.Id), i) << "entries in the order of the ids";
    ASSERT_NE(e.English, nullptr);
    ASSERT_NE(e.German, nullptr);
    EXPECT_STRNE(e.English, "");
    EXPECT_STRNE(e.German, "");
    for (const char* utf8 : {e.English, e.German}) {
      // Shown as code page 1252: nothing may be lost on the way.
      EXPECT_EQ(platform::Cp1252ToUtf8(platform::Utf8ToCp1252(utf8)), utf8);
      EXPECT_EQ(std::string(utf8).find("%s"), std::string::npos) << "placeholders are %1...";
    }
    EXPECT_EQ(Placeholders(e.English), Placeholders(e.German));
    const std::multiset<char> used = Placeholders(e.English);
    char next = '1';
    for (char p : std::set<char>(used.begin(), used.end())) EXPECT_EQ(p, next++);
  }
}

TEST(TextTableTest, GivesTheLanguageAsked) {
  EXPECT_EQ(fmkeep::Text(TText::kGrailMustRun, false), "Grail must be running!");
  EXPECT_EQ(fmkeep::Text(TText::kGrailMustRun, true), "Grail muss laufen!");
  EXPECT_EQ(fmkeep::Text(TText::kDeletingOldMessages, true),
            "Alte Nachrichten werden gel\xF6scht...");
  EXPECT_EQ(fmkeep::Text(TText::kCount, false), "");
}

TEST(FormatTextTest, PutsEachArgumentInItsPlace) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* out;
  };
  for (const Case& c : {
           Case{"%1 of %2", {"3", "4"}, "3 of 4"},
           Case{"%2/%1/%3", {"31", "12", "2026"}, "12/31/2026"},
           Case{"%1 and %1", {"x"}, "x and x"},
           Case{"%1", {"%2"}, "%2"},           // an argument is not read again
           Case{"%3 left", {"a"}, "%3 left"},  // no such argument: kept as it is
           Case{"100% done", {"a"}, "100% done"},
           Case{"at the end %", {"a"}, "at the end %"},
       }) {
    EXPECT_EQ(fmkeep::FormatText(c.format, c.args), c.out) << c.format;
  }
  EXPECT_EQ(fmkeep::FormatText("kept as %1.", "FMKEEP.BAK"), "kept as FMKEEP.BAK.");
}

}  // namespace
