// FMKEEP.HLP: it parses cleanly with the viewer's parser, is installed beside the program,
// opens the page on the dialogs at context 1 and has an index entry for every menu command.
#include "platform/ui/help_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

using platform::ui::HelpFile;
using platform::ui::MenuItemTemplate;

const char kSourceHelp[] = ZEL_SOURCE_DIR "/fmkeep/resources/help/FMKEEP.HLP";
const char kInstalledHelp[] = ZEL_BIN_DIR "/FMKEEP.HLP";

// Reports a parse error as a failure and hands back the empty optional; ASSERT cannot be used in a
// function that returns a value. Callers must therefore test the result before they use it.
std::optional<HelpFile> Help() {
  QString error;
  auto help = platform::ui::LoadHelpFile(kSourceHelp, &error);
  EXPECT_TRUE(help) << error.toStdString();
  return help;
}

// Compares whole entries, ignoring case: "statistics" finds "Statistics", but "Statistic" does
// not.
bool HasKeyword(const HelpFile& help, const QString& key) {
  for (const auto& k : help.KeywordIndex())
    if (k.text.compare(key, Qt::CaseInsensitive) == 0) return true;
  return false;
}

TEST(HelpFile, ParsesWithoutWarningsAndIsInstalledBesideTheProgram) {
  const auto help = Help();
  ASSERT_TRUE(help);
  // Each warning is a failure of its own, so one run lists them all with their lines.
  for (const auto& w : help->warnings)
    ADD_FAILURE() << "line " << w.line << ": " << w.message.toStdString();
  EXPECT_EQ(help->title, "ZEL Forumkeeper Help");
  EXPECT_EQ(help->Contents().id, "contents");

  QFile source(kSourceHelp), installed(kInstalledHelp);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << kInstalledHelp;
  // Both files are opened without text translation, so a difference in line ends alone fails this
  // too, as does an outdated installed copy.
  EXPECT_EQ(installed.readAll(), source.readAll());
}

TEST(HelpFile, ContextOneIsThePageOnTheDialogs) {
  const auto help = Help();
  ASSERT_TRUE(help);
  const auto* topic = help->ByContext(1);
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->title, "The dialogs");
  // Every dialog with a Help button leads on from there.
  QString text;
  // The blocks are joined so that a link may stand in whichever block of the page.
  for (const auto& block : topic->blocks) text += block.text;
  // The closing brackets are part of the search, so a link with a label after a bar,
  // "[[preferences|...]]", would not count.
  for (const char* target : {"[[preferences]]", "[[response-markers]]", "[[drive-remapping]]"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(target))) << target;
}

TEST(HelpFile, EveryTopicCanBeReachedFromTheContents) {
  const auto help = Help();
  ASSERT_TRUE(help);
  // Captures the target only, up to a bar or the closing bracket: "[[preferences|Settings]]" gives
  // "preferences".
  static const QRegularExpression link(QStringLiteral("\\[\\[([^\\]|]+)"));
  std::set<QString> seen;
  // The lambda calls itself, which it can do only through a named std::function captured by
  // reference.
  std::function<void(const platform::ui::HelpTopic&)> visit = [&](const auto& topic) {
    // Topics may link back to each other; a topic already in the set ends the recursion. Ids are
    // kept in lower case here and in the check below, so the case of an id does not matter.
    if (!seen.insert(topic.id.toLower()).second) return;
    for (const auto& block : topic.blocks) {
      for (const auto& m : link.globalMatch(block.text)) {
        // A target that Find does not know is skipped, so a broken link fails this test only when
        // it leaves a topic unreached.
        if (const auto* next = help->Find(m.captured(1))) visit(*next);
      }
    }
  };
  visit(help->Contents());
  for (const auto& topic : help->topics)
    EXPECT_TRUE(seen.count(topic.id.toLower())) << topic.id.toStdString();
}

TEST(HelpFile, TheIndexNamesEveryMenuCommandAndTheMainSubjects) {
  const auto help = Help();
  ASSERT_TRUE(help);
  const auto* menu = FmkeepResources().FindMenu(1);
  ASSERT_NE(menu, nullptr);
  // Menu texts without their mnemonic and without a trailing "...".
  std::function<void(const std::vector<MenuItemTemplate>&)> check = [&](const auto& items) {
    for (const MenuItemTemplate& item : items) {
      if (item.kind == MenuItemTemplate::Kind::kSeparator) continue;
      QString key = item.text;
      // The mnemonic goes first, then the dots: "&Open..." becomes "Open", the form expected in
      // the index.
      key.remove(QLatin1Char('&'));
      if (key.endsWith(QStringLiteral("..."))) key.chop(3);
      // A menu titled just "?" needs no index entry, yet its items are still checked, as the
      // recursion below stands outside this condition.
      if (key != "?") {
        EXPECT_TRUE(HasKeyword(*help, key)) << key.toStdString();
      }
      // Descends into submenus; an item with an empty list ends the recursion.
      check(item.items);
    }
  };
  check(menu->items);
  // The colons belong to the keywords, since HasKeyword compares the whole text.
  for (const char* key : {"Conferences", "Subjects", "Conference settings", "Packing subjects",
                          "Deleting messages", "Statistics", "Unattended run", "EXECUTE",
                          "SERVER:", "PASSWORD:", "Response markers", "Drive remapping"})
    EXPECT_TRUE(HasKeyword(*help, key)) << key;
}

// The German part: the same topics in the same order, as cleanly written, with the dialogs'
// page at context 1 and an index entry for every command of the German menu.
TEST(HelpFile, TheGermanPartHasEveryTopicAndTheGermanMenuInItsIndex) {
  QString error;
  // The same file is read as in Help(), with the language as third argument to pick the German
  // part.
  const auto german = platform::ui::LoadHelpFile(kSourceHelp, &error, QStringLiteral("de"));
  ASSERT_TRUE(german) << error.toStdString();
  const auto english = Help();
  ASSERT_TRUE(english);
  EXPECT_EQ(german->language, "de");
  for (const auto& w : german->warnings)
    ADD_FAILURE() << "line " << w.line << ": " << w.message.toStdString();
  EXPECT_EQ(german->title, "ZEL Forumkeeper Hilfe");
  EXPECT_EQ(german->Contents().id, "contents");
  // The loop indexes both lists together, so a different number of topics must stop the test
  // first.
  ASSERT_EQ(german->topics.size(), english->topics.size());
  for (std::size_t i = 0; i < german->topics.size(); ++i) {
    // Ids and contexts are what links and Help buttons go by, so they must not be translated; the
    // titles must be.
    EXPECT_EQ(german->topics[i].id, english->topics[i].id);
    EXPECT_EQ(german->topics[i].contexts, english->topics[i].contexts);
    EXPECT_NE(german->topics[i].title, english->topics[i].title) << "not translated";
  }
  const auto* dialogs = german->ByContext(1);
  ASSERT_NE(dialogs, nullptr);
  EXPECT_EQ(dialogs->title, "Die Dialoge");

  const auto* menu = FmkeepResources().FindMenu(2);
  ASSERT_NE(menu, nullptr);
  std::function<void(const std::vector<MenuItemTemplate>&)> check = [&](const auto& items) {
    for (const MenuItemTemplate& item : items) {
      if (item.kind == MenuItemTemplate::Kind::kSeparator) continue;
      QString key = item.text;
      key.remove(QLatin1Char('&'));
      if (key.endsWith(QStringLiteral("..."))) key.chop(3);
      if (key != "?") {
        // Menu 2 is looked up in the German index, so an entry present only in the English part
        // does not help.
        EXPECT_TRUE(HasKeyword(*german, key)) << key.toStdString();
      }
      check(item.items);
    }
  };
  check(menu->items);
}

}  // namespace
}  // namespace fmkeeptest
