// The two menus: the same commands in the same places, each in its language, and the
// language pop-up listing the menu's own language first.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/fmkeep/resources/fmkeep_module.h"

namespace fmkeeptest {
namespace {

using platform::ui::MenuItemTemplate;
using platform::ui::MenuTemplate;
using Kind = MenuItemTemplate::Kind;

// Compares menu 1 (English) and menu 2 (German) of the loaded script with fixed tables and with
// each other. Three recursive helpers turn a menu tree into something easy to compare: a flat list
// of ids, a string of its shape, or one item found by its id. The tests fetch both menus through
// FmkeepResources() and only read them. The first checks commands and layout, the second item
// texts, the third the pop-up captions and the order of the languages.
void CollectIds(const std::vector<MenuItemTemplate>& items, std::vector<int>* ids) {
  for (const MenuItemTemplate& item : items) {
    if (item.kind == Kind::kItem) ids->push_back(item.id);
    // The recursion does not depend on the kind. Ids come out depth first in menu order, and an id
    // that occurs twice is listed twice.
    CollectIds(item.items, ids);
  }
}

// The shape of a menu: P for a pop-up (with its items in brackets), S for a separator, I for
// an item.
std::string Shape(const std::vector<MenuItemTemplate>& items) {
  std::string s;
  for (const MenuItemTemplate& item : items) {
    if (item.kind == Kind::kPopup) s += "P[" + Shape(item.items) + "]";
    if (item.kind == Kind::kSeparator) s += "S";
    if (item.kind == Kind::kItem) s += "I";
  }
  return s;
}

// Searches depth first and returns the first match, or null. The result points into the vector
// passed in, so it must not outlive the module that holds the menu.
const MenuItemTemplate* FindItem(const std::vector<MenuItemTemplate>& items, int id) {
  for (const MenuItemTemplate& item : items) {
    if (item.kind == Kind::kItem && item.id == id) return &item;
    if (const MenuItemTemplate* inner = FindItem(item.items, id)) return inner;
  }
  return nullptr;
}

TEST(Menus, BothHoldTheSameCommandsInTheSameShape) {
  const MenuTemplate* english = FmkeepResources().FindMenu(1);
  const MenuTemplate* german = FmkeepResources().FindMenu(2);
  ASSERT_NE(english, nullptr);
  ASSERT_NE(german, nullptr);
  std::vector<int> e, g;
  CollectIds(english->items, &e);
  CollectIds(german->items, &g);
  const std::set<int> expected = {1101, 24310, 1201, 1231, 1211, 1212, 1221,
                                  1301, 1302,  1311, 1312, 1901, 1911, 1999};
  EXPECT_EQ(std::set<int>(e.begin(), e.end()), expected);
  EXPECT_EQ(std::set<int>(g.begin(), g.end()), expected);
  // The sets above drop duplicates, so the list lengths are compared too: a repeated 1201 would
  // leave the set at 14 ids but make the list 15 long.
  EXPECT_EQ(e.size(), expected.size()) << "a command appears twice";
  EXPECT_EQ(g.size(), expected.size()) << "a command appears twice";
  EXPECT_EQ(Shape(english->items), Shape(german->items));
  EXPECT_EQ(Shape(english->items), "P[ISI]P[IISIISI]P[ISP[II]SI]P[ISISI]");
}

struct ItemCase {
  int id;
  const char* english;
  const char* german;
};

TEST(Menus, EveryItemHasItsTextInBothLanguages) {
  const ItemCase items[] = {
      {1101, "&Update all", "Alles &Aktualisieren"},
      {24310, "E&xit", "&Beenden"},
      {1201, "&Statistics...", "&Statistik..."},
      {1211, "&Pack Subjects", "Themen &zusammenfassen"},
      {1212, "&Delete Messages", "Nachrichten &löschen"},
      {1221, "Pack &and Delete", "Zusammenfassen &und Löschen"},
      {1301, "&Preferences...", "&Vorgaben..."},
      {1302, "Keep &Newest...", "&Neueste behalten..."},
      {1311, "&English", "&Englisch"},
      {1312, "&German", "&Deutsch"},
      {1901, "&Contents", "Inhalt der &Hilfe"},
      {1911, "&Search for Help on...", "Hilfe &suchen..."},
      {1999, "&About...", "&Info..."},
  };
  const MenuTemplate* english = FmkeepResources().FindMenu(1);
  const MenuTemplate* german = FmkeepResources().FindMenu(2);
  ASSERT_NE(english, nullptr);
  ASSERT_NE(german, nullptr);
  for (const ItemCase& c : items) {
    SCOPED_TRACE(c.id);
    const MenuItemTemplate* e = FindItem(english->items, c.id);
    const MenuItemTemplate* g = FindItem(german->items, c.id);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(e->text, QString::fromUtf8(c.english));
    EXPECT_EQ(g->text, QString::fromUtf8(c.german));
    EXPECT_FALSE(e->grayed || g->grayed) << "no command is ever greyed";
  }
}

TEST(Menus, PopUpsAreNamedAndTheLanguagePopUpListsItsOwnLanguageFirst) {
  struct Case {
    int menu;
    std::vector<const char*> popups;
    const char* language;
    std::vector<int> order;
  } cases[] = {
      {1, {"&Curator", "&Messages", "&Settings", "&?"}, "&Language", {1311, 1312}},
      {2, {"&Curator", "&Nachrichten", "&Einstellungen", "&?"}, "&Sprache", {1312, 1311}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    const MenuTemplate* m = FmkeepResources().FindMenu(c.menu);
    ASSERT_NE(m, nullptr);
    // Keeps the loop and the index 2 below within the menu, since both cases name four pop-ups.
    ASSERT_EQ(m->items.size(), c.popups.size());
    for (std::size_t i = 0; i < c.popups.size(); ++i)
      EXPECT_EQ(m->items[i].text, QString::fromUtf8(c.popups[i]));
    // The program checks the language in the third item of the third pop-up.
    ASSERT_GE(m->items[2].items.size(), 3u);
    const MenuItemTemplate& language = m->items[2].items[2];
    EXPECT_EQ(language.kind, Kind::kPopup);
    EXPECT_EQ(language.text, QString::fromUtf8(c.language));
    std::vector<int> order;
    for (const MenuItemTemplate& item : language.items) order.push_back(item.id);
    // Compares vectors and not sets because the order matters here: menu 2 must give 1312 before
    // 1311.
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
}  // namespace fmkeeptest
