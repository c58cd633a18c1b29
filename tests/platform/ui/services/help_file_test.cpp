// Parsing and rendering of our help file format.
#include "platform/ui/help_file.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Feeds help texts written out in the code to the parser and checks the topics, keywords, blocks,
// warnings and HTML that come back. The first three tests share one sample, whose CRLF line ends,
// leading byte order mark and comment line must pass without a warning. They look up its topics by
// position, so intro, overview and packing have to stay at 0, 1 and 2. The later tests bring their
// own texts for bad lines, refused files and parts in several languages.
const char kSample[] =
    "\xEF\xBB\xBF# sample help\r\n"
    "@title ZEL Forumkeeper Help\r\n"
    "@contents overview\r\n"
    "\r\n"
    "@topic intro\r\n"
    "@title Introduction\r\n"
    "Comes first in the file, but is not the contents.\r\n"
    "\r\n"
    "@topic overview\r\n"
    "@context 1 0x20\r\n"
    "@context 7\r\n"
    "@title Overview\r\n"
    "@keywords Overview; packing; \r\n"
    "@keywords Conferences\r\n"
    "The **Forumkeeper** keeps\r\n"
    "a message base tidy.\r\n"
    "\r\n"
    "== Runs\r\n"
    "- Pack subjects\r\n"
    "  with response markers\r\n"
    "* Delete old messages\r\n"
    "1. first\r\n"
    "2. second\r\n"
    "See [[packing]] and [[PACKING|how to pack]].\r\n"
    "@topic packing\r\n"
    "@title Packing subjects\r\n"
    "@keywords Packing; Response markers\r\n"
    "\\@ starts this line, \\# too; a <tag> & \\*\\*stars\\*\\* and **open\r\n";

TEST(HelpFile, ParsesHeaderTopicsContextsKeywordsAndBlocks) {
  QString error;
  // The error argument may be left out, as other tests do; here it is given so that a refused
  // sample says why.
  auto file = ParseHelpFile(kSample, &error);
  ASSERT_TRUE(file) << error.toStdString();
  EXPECT_EQ(file->title, "ZEL Forumkeeper Help");
  ASSERT_EQ(file->topics.size(), 3u);
  // The intro topic comes first in the file, but the header's @contents names overview, and that
  // wins over the order.
  EXPECT_EQ(file->Contents().id, "overview");
  // The streamed part is evaluated only when the check fails, so warnings[0] is read only when
  // there is one.
  EXPECT_TRUE(file->warnings.empty()) << file->warnings[0].message.toStdString();

  const HelpTopic& t = file->topics[1];
  EXPECT_EQ(t.title, "Overview");
  // Numbers from both @context lines gather in one list in file order, and hexadecimal is
  // accepted: 0x20 becomes 32.
  EXPECT_EQ(t.contexts, (std::vector<std::uint32_t>{1, 32, 7}));
  // "Overview; packing; " gives two keywords, as the blank piece after the last semicolon is
  // dropped. The second @keywords line adds to the list instead of replacing it.
  EXPECT_EQ(t.keywords, (QStringList{"Overview", "packing", "Conferences"}));
  // Lines count from 1 and include the comment and the blank ones: "@topic overview" is the ninth.
  EXPECT_EQ(t.line, 9);
  using K = HelpBlock::Kind;
  std::vector<std::pair<K, QString>> blocks;
  for (const HelpBlock& b : t.blocks) blocks.emplace_back(b.kind, b.text);
  // A continuation line joins the block before it with one space, so "- Pack subjects" and the
  // indented line below it make one bullet, while the unindented "See" after the numbered items
  // starts a paragraph. The ** and [[ ]] marks are still raw at this stage; TopicHtml turns them
  // into tags.
  const std::vector<std::pair<K, QString>> expected = {
      {K::kParagraph, "The **Forumkeeper** keeps a message base tidy."},
      {K::kHeading, "Runs"},
      {K::kBullet, "Pack subjects with response markers"},
      {K::kBullet, "Delete old messages"},
      {K::kNumbered, "first"},
      {K::kNumbered, "second"},
      {K::kParagraph, "See [[packing]] and [[PACKING|how to pack]]."},
  };
  EXPECT_EQ(blocks, expected);

  EXPECT_EQ(file->ByContext(32)->id, "overview");
  EXPECT_EQ(file->ByContext(2), nullptr);
  EXPECT_EQ(file->Find("PACKING")->title, "Packing subjects");  // ids ignore case
}

TEST(HelpFile, KeywordIndexIsSortedAndMergedIgnoringCase) {
  auto file = ParseHelpFile(kSample);
  ASSERT_TRUE(file);
  auto index = file->KeywordIndex();
  QStringList texts;
  for (const HelpKeyword& k : index) texts << k.text;
  // The merged entry keeps the spelling met first, "packing" from the overview topic, not the
  // later "Packing".
  EXPECT_EQ(texts, (QStringList{"Conferences", "Overview", "packing", "Response markers"}));
  // The numbers are positions in file->topics: 1 is overview, 2 is packing.
  EXPECT_EQ(index[2].topics, (std::vector<int>{1, 2}));  // "packing" and "Packing" are one entry
}

TEST(HelpFile, RendersMarkupAsHtml) {
  auto file = ParseHelpFile(kSample);
  ASSERT_TRUE(file);
  QString overview = file->TopicHtml(file->topics[1]);
  EXPECT_TRUE(overview.startsWith("<h2>Overview</h2>"));
  EXPECT_TRUE(overview.contains("<p>The <b>Forumkeeper</b> keeps a message base tidy.</p>"));
  EXPECT_TRUE(overview.contains("<h3>Runs</h3>"));
  EXPECT_TRUE(
      overview.contains("<ul>\n<li>Pack subjects with response markers</li>\n"
                        "<li>Delete old messages</li>\n</ul>\n<ol>\n<li>first</li>"));
  // A link without words of its own shows the title of its target; one with a bar shows what
  // follows the bar. Both addresses carry the id as the topic defines it, so PACKING comes out as
  // packing.
  EXPECT_TRUE(overview.contains("<a href=\"topic:packing\">Packing subjects</a>"));
  EXPECT_TRUE(overview.contains("<a href=\"topic:packing\">how to pack</a>"));

  QString packing = file->TopicHtml(file->topics[2]);
  // The sample doubles its backslashes for C++, so the parser sees \@ and \*\*. The escaped @ does
  // not begin a directive, the escaped stars do not switch to bold, and the last ** stays text
  // because nothing closes it.
  EXPECT_TRUE(
      packing.contains("<p>@ starts this line, # too; a &lt;tag&gt; &amp; **stars** and "
                       "**open</p>"))
      << packing.toStdString();
}

TEST(HelpFile, BadLinesAreWarnedAndSkipped) {
  const char text[] =
      "@bogus header\n"              // 1
      "@context 5\n"                 // 2
      "stray text\n"                 // 3
      "@contents missing\n"          // 4
      "@topic a\n"                   // 5
      "@context 1 x12 4294967296\n"  // 6
      "Body of a [[nowhere]].\n"     // 7
      "@title Too late\n"            // 8
      "@topic\n"                     // 9
      "lost body\n"                  // 10
      "@topic bad id!\n"             // 11
      "@topic A\n"                   // 12
      "duplicate body\n"             // 13
      "@topic b\n"                   // 14
      "@context 1 2\n"               // 15
      "@frobnicate\n";               // 16
  auto file = ParseHelpFile(text);
  ASSERT_TRUE(file);
  struct Want {
    int line;
    const char* fragment;
  };
  const Want want[] = {
      {1, "unknown directive @bogus"},
      {2, "@context before the first topic"},
      {3, "text before the first topic"},
      {4, "contents topic \"missing\" does not exist"},
      {6, "bad context number \"x12\""},
      {6, "bad context number \"4294967296\""},
      {7, "link to unknown topic \"nowhere\""},
      {8, "@title inside the body of topic \"a\""},
      {9, "topic without an id"},
      {11, "invalid topic id \"bad id!\""},
      {12, "topic \"A\" defined twice"},
      {15, "context 1 already belongs to topic \"a\""},
      {16, "unknown directive @frobnicate"},
  };
  // The loop indexes both lists by the same i, so a difference in length has to end the test here.
  ASSERT_EQ(file->warnings.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(file->warnings[i].line, want[i].line) << i;
    EXPECT_TRUE(file->warnings[i].message.contains(want[i].fragment))
        << file->warnings[i].message.toStdString();
  }
  ASSERT_EQ(file->topics.size(), 2u);
  // The topic named by @contents does not exist, so the first topic takes its place.
  EXPECT_EQ(file->contents, 0);
  EXPECT_EQ(file->topics[0].title, "a");         // the late @title did not apply
  ASSERT_EQ(file->topics[0].blocks.size(), 1u);  // skipped topics lent it no lines
  EXPECT_EQ(file->topics[1].contexts, (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(file->TopicHtml(file->topics[0]).contains("<p>Body of a nowhere.</p>"));
}

TEST(HelpFile, FileWithoutTopicsIsRefused) {
  // None of these leaves a usable topic: an empty text, a header alone, and topics whose ids are
  // missing or invalid.
  for (const char* text : {"", "@title Only a title\nand text\n", "@topic\n@topic !!\n"}) {
    QString error;
    EXPECT_FALSE(ParseHelpFile(text, &error)) << text;
    EXPECT_FALSE(error.isEmpty());
  }
  QString error;
  EXPECT_FALSE(LoadHelpFile("/nonexistent/FMKEEP.HLP", &error));
  EXPECT_FALSE(error.isEmpty());
}

// Parts of other languages: each its own header, ids, context numbers and links; the first
// part when the language asked for has none.
TEST(HelpFile, LanguagePartsAreReadOneAtATime) {
  const std::string text =
      "@title Help\n@contents a\n"
      "@topic a\n@context 1\n@title First\nSee [[b]].\n"
      "@topic b\n@title Second\nText.\n"
      "@LANGUAGE DE\n"
      "@title Hilfe\n@contents b\n"
      "@topic a\n@context 1\n@title Erstes\nSiehe [[b]] und [[c]].\n"
      "@topic b\n@context 2\n@title Zweites\nText.\n"
      "@language fr\n@title Aide\n@topic a\n@title Premier\nTexte.\n";
  // The first part has no code and is not listed. The others come in file order and in lower case,
  // though the text says "@LANGUAGE DE".
  EXPECT_EQ(HelpLanguages(text), (QStringList{"de", "fr"}));
  struct Case {
    const char* asked;
    const char* language;
    const char* title;
    const char* contents;
    const char* context1;
    std::size_t topics;
    std::size_t warnings;
  };
  // The fr part has no @contents and opens at its first topic, a. It also gives that topic no
  // context number, so looking up 1 finds nothing rather than the English topic.
  const Case cases[] = {
      {"", "", "Help", "a", "First", 2, 0},
      {"de", "de", "Hilfe", "b", "Erstes", 2, 1},  // [[c]] is unknown in its part
      {"DE", "de", "Hilfe", "b", "Erstes", 2, 1},
      {"fr", "fr", "Aide", "a", nullptr, 1, 0},
      {"it", "", "Help", "a", "First", 2, 0},  // none: the first part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    auto file = ParseHelpFile(text, nullptr, QString::fromLatin1(c.asked));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->language, c.language);
    EXPECT_EQ(file->title, c.title);
    EXPECT_EQ(file->Contents().id, c.contents);
    EXPECT_EQ(file->topics.size(), c.topics);
    EXPECT_EQ(file->warnings.size(), c.warnings);
    const HelpTopic* one = file->ByContext(1);
    if (c.context1) {
      ASSERT_NE(one, nullptr);
      EXPECT_EQ(one->title, c.context1);
    } else {
      EXPECT_EQ(one, nullptr);
    }
  }
  // The German context 2 is no English one.
  EXPECT_EQ(ParseHelpFile(text)->ByContext(2), nullptr);
}

TEST(HelpFile, ALanguageLineWithoutACodeBeginsAPartNobodyReads) {
  const std::string text =
      "@topic a\nEnglish.\n@language\n@topic b\nNobody's.\n@language de\n@topic a\nDeutsch.\n";
  for (const char* asked : {"", "de"}) {
    auto file = ParseHelpFile(text, nullptr, QString::fromLatin1(asked));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->topics.size(), 1u) << asked;
    EXPECT_EQ(file->Find("b"), nullptr) << asked;
    ASSERT_EQ(file->warnings.size(), 1u) << asked;
    EXPECT_EQ(file->warnings[0].line, 3);
  }
  // A German part without a topic is refused, as a file without one is.
  QString error;
  // The de part exists, so the parser does not fall back to the English one as it does for a
  // language without a part.
  EXPECT_FALSE(ParseHelpFile("@topic a\nText.\n@language de\n@title Leer\n", &error, "de"));
  EXPECT_EQ(error, "no topic");
}

}  // namespace
