// The conference settings of the command line: names to conferences, changes, the list.
#include "fmkeep/model/conference_settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace fmkeep {
namespace {

// GoogleTest builds a fresh fixture for each test, so a change applied to the settings in one test
// never reaches the next.
class ConferenceSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Grail's order is by id; the description in 1252 ("Börse" with an umlaut).
    Add(3, "Execute Club", true);
    // Id 1 goes in after id 3, yet the expected matches and the JSON list begin with 1: the order
    // follows the ids, not the order of adding.
    Add(1, "General", true);
    Add(7, "B\xF6rse", true);
    Add(9, "General", true);     // two conferences of one name
    Add(12, "Orphaned", false);  // no setting: not listed, not matched
    Add(22, "12", true);         // a description that looks like an id
  }
  void Add(std::uint32_t id, const char* description, bool with_setting) {
    auto c = std::make_unique<TConference>(id, description);
    // The setting is built from *c before the move below leaves c null. It starts unselected,
    // unpacked and with a 90 day limit, the values the later tests compare against.
    if (with_setting) settings.Add(std::make_unique<TConfSetting>(*c, 0, 90, 0));
    conferences.Add(std::move(c));
  }
  TConferenceMatch Match(std::vector<std::string> names) {
    return MatchConferences(conferences, settings, names);
  }

  // Members are destroyed in reverse order, so the settings go before the conferences they were
  // built from.
  TConferenceList conferences;
  TSettingList settings;
};

TEST_F(ConferenceSettings, NamesFindTheirConferences) {
  struct Row {
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
  } const rows[] = {
      {{"all"}, {1, 3, 7, 9, 22}},
      {{"ALL"}, {1, 3, 7, 9, 22}},
      {{"3"}, {3}},
      {{"Execute Club"}, {3}},
      {{"execute CLUB"}, {3}},
      {{"Börse"}, {7}},           // typed in UTF-8
      {{"BÖRSE"}, {7}},           // 1252 case
      {{"9", "3", "3"}, {3, 9}},  // settings order, each once
      {{"22"}, {22}},
      {{"12"}, {22}},  // 12 has no setting: the description "12" is meant
  };
  for (const Row& row : rows) {
    // Only the first name labels a failure: the row "9", "3", "3" is reported as "9".
    SCOPED_TRACE(row.names[0]);
    const TConferenceMatch m = Match(row.names);
    EXPECT_EQ(m.Error, "");
    EXPECT_EQ(m.Ids, row.ids);
  }
}

// One bad name voids the whole request: "3" alone would match, but together with "Nope" no id
// comes back.
TEST_F(ConferenceSettings, UnknownOrAmbiguousNamesChangeNothing) {
  EXPECT_EQ(Match({"General"}).Error, "\"General\" names 2 conferences: give the id of one (1, 9)");
  EXPECT_EQ(Match({"3", "Nope"}).Error, "no conference \"Nope\" (fmkeep --list shows them)");
  EXPECT_TRUE(Match({"3", "Nope"}).Ids.empty());
  EXPECT_EQ(Match({"Orphaned"}).Error, "no conference \"Orphaned\" (fmkeep --list shows them)");
  // The escape byte 0x1B comes back as '?', so the message cannot pass a control sequence on to a
  // terminal; the printable "[2J" stays.
  EXPECT_EQ(Match({"bad\x1b[2J"}).Error, "no conference \"bad?[2J\" (fmkeep --list shows them)");
}

// The result counts settings that really changed, not ids given or fields set: selecting 3 and 7
// gives 2, repeating it gives 0, and new days plus pack on 7 give 1.
TEST_F(ConferenceSettings, ChangesTouchOnlyWhatTheyName) {
  TSettingChange select;
  select.Select = true;
  EXPECT_EQ(ApplySettingChange(settings, {3, 7}, select), 2u);
  EXPECT_EQ(ApplySettingChange(settings, {3, 7}, select), 0u) << "already so";
  // Select stays unset here, which means "leave as it is": 7 must still be selected afterwards.
  TSettingChange days;
  days.Days = 30;
  days.Pack = true;
  EXPECT_EQ(ApplySettingChange(settings, {7}, days), 1u);
  const TConfSetting& s3 = *settings.Find(3);
  const TConfSetting& s7 = *settings.Find(7);
  EXPECT_EQ(s3.Selected, 1);
  EXPECT_EQ(s3.Pack, 0);
  EXPECT_EQ(s3.MaxAgeDays, 90);
  EXPECT_EQ(s7.Selected, 1);
  EXPECT_EQ(s7.Pack, 1);
  EXPECT_EQ(s7.MaxAgeDays, 30);
  EXPECT_EQ(settings.Find(1)->Selected, 0);
  EXPECT_EQ(SelectedConferenceCount(conferences, settings), 2u);
}

TEST_F(ConferenceSettings, ListAsTextAndJson) {
  TSettingChange change;
  change.Select = true;
  change.Pack = true;
  change.Days = 365;
  ApplySettingChange(settings, {7}, change);
  const std::vector<std::uint32_t> only = {7};
  const TKeepNewestLimits none;
  // The 1252 byte F6 comes out as UTF-8 C3 B6, and a conference without a keep limit shows "-".
  EXPECT_EQ(SettingsListText(conferences, settings, none, false, &only),
            "        id  selected  pack    days       keep  description\n"
            "         7  yes       yes      365          -  B\xC3\xB6rse\n");
  const TKeepNewestLimits keep = {{7, 200}, {3, 4294967295u}};
  EXPECT_EQ(SettingsListText(conferences, settings, keep, true, &only),
            "        id  gewählt  packen   Tage   behalten  Beschreibung\n"
            "         7  ja       ja        365        200  B\xC3\xB6rse\n");
  // Without an id filter all five conferences that have a setting appear and 12 does not. A
  // missing keep limit is written as 0 here, and the largest 32-bit limit must not turn negative.
  EXPECT_EQ(
      SettingsListJson(conferences, settings, keep),
      "{\"conferences\":[\n"
      "{\"id\":1,\"description\":\"General\",\"selected\":false,\"pack\":false,\"days\":90,"
      "\"maxMessages\":0},\n"
      "{\"id\":3,\"description\":\"Execute Club\",\"selected\":false,\"pack\":false,\"days\":90,"
      "\"maxMessages\":4294967295},\n"
      "{\"id\":7,\"description\":\"B\xC3\xB6rse\",\"selected\":true,\"pack\":true,\"days\":365,"
      "\"maxMessages\":200},\n"
      "{\"id\":9,\"description\":\"General\",\"selected\":false,\"pack\":false,\"days\":90,"
      "\"maxMessages\":0},\n"
      "{\"id\":22,\"description\":\"12\",\"selected\":false,\"pack\":false,\"days\":90,"
      "\"maxMessages\":0}]}\n");
}

}  // namespace
}  // namespace fmkeep
