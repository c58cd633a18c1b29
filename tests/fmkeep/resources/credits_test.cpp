// The credits text of the about box: its layout of blocks and rules.
#include <gtest/gtest.h>

#include <QStringList>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

TEST(Credits, HaveTheirBlocksRulesAndLineEnds) {
  const auto text = FmkeepResources().LoadData("TEXT", "CREDITS");
  ASSERT_TRUE(text);
  const QString s = QString::fromUtf8(*text);
  EXPECT_FALSE(s.endsWith(QLatin1Char('\n'))) << "the last line has no line end";
  // A CR LF pair holds one LF and one CR, so a stray one of either raises its own count above that
  // of the pairs: "a\r\nb\n" has two LF but one pair.
  EXPECT_EQ(s.count(QLatin1Char('\n')), s.count(QStringLiteral("\r\n"))) << "a bare LF";
  EXPECT_EQ(s.count(QLatin1Char('\r')), s.count(QStringLiteral("\r\n"))) << "a bare CR";
  const QStringList lines = s.split(QStringLiteral("\r\n"));
  // Seven lines; rule, empty; two lines; rule, empty; one line.
  ASSERT_EQ(lines.size(), 7 + 2 + 2 + 2 + 1);
  const QString rule(30, QLatin1Char('_'));
  // By index: text at 0 to 6, rule at 7, empty 8, text 9 and 10, rule 11, empty 12, text 13.
  for (int rule_at : {7, 11}) {
    EXPECT_EQ(lines[rule_at], rule) << rule_at;
    EXPECT_TRUE(lines[rule_at + 1].isEmpty()) << rule_at + 1;
  }
  for (int i : {0, 1, 2, 3, 4, 5, 6, 9, 10, 13}) {
    EXPECT_FALSE(lines[i].trimmed().isEmpty()) << i;
    EXPECT_NE(lines[i], rule) << i;
  }
  EXPECT_TRUE(s.contains(QStringLiteral("ZEL Forumkeeper")));
}

// The German credits: code page 1252, the same layout as the English ones.
TEST(Credits, TheGermanOnesHaveTheSameLayout) {
  const auto english = FmkeepResources().LoadData("TEXT", "CREDITS");
  const auto german = FmkeepResources().LoadData("TEXT", "CREDITS_DE");
  ASSERT_TRUE(english);
  ASSERT_TRUE(german);
  EXPECT_NE(*german, *english);
  // Code page 1252 writes the sharp s as the one byte DF, UTF-8 as the pair C3 9F.
  EXPECT_TRUE(german->contains("Spa\xDF")) << "1252 bytes, not UTF-8";
  EXPECT_FALSE(german->contains("\xC3")) << "no UTF-8 sequence";
  // Latin-1 makes one character of each byte, which is enough here: only empty lines and rules are
  // compared, not letters.
  const QStringList de = QString::fromLatin1(*german).split(QStringLiteral("\r\n"));
  const QStringList en = QString::fromLatin1(*english).split(QStringLiteral("\r\n"));
  // The loop indexes both lists by the German size, so unequal sizes must end the test here.
  ASSERT_EQ(de.size(), en.size());
  for (int i = 0; i < de.size(); ++i) {
    EXPECT_EQ(de[i].isEmpty(), en[i].isEmpty()) << i;
    EXPECT_EQ(de[i] == QString(30, QLatin1Char('_')), en[i] == QString(30, QLatin1Char('_'))) << i;
  }
  EXPECT_FALSE(german->endsWith('\n'));
}

}  // namespace
}  // namespace fmkeeptest
