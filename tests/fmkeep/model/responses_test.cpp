// Response markers in FMKEEP.INI [Responses].

#include <gtest/gtest.h>

#include "fake_host.h"
#include "platform/profile/profile.h"

namespace {

using namespace fmkeep;
using namespace fmkeep_test;

// A marker as plain values, which can be compared as a whole and printed when a test fails.
struct Entry {
  std::uint16_t number;
  std::string text;
  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.number << " '" << e.text << "'}";
}

// Copies the texts out of the list, so the result stays good after the list is loaded anew.
std::vector<Entry> Entries(const TResponseList& list) {
  std::vector<Entry> out;
  for (const TResponse& r : list) out.push_back({r.Number, std::string(r.TextView())});
  return out;
}

struct LoadCase {
  const char* name;
  std::string section;  // lines of [Responses]
  // Expected entries from the front of the list, so the last key comes first.
  std::vector<Entry> list;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name << ": [Responses] " << ::testing::PrintToString(c.section) << " -> "
      << ::testing::PrintToString(c.list);
}

class LoadResponses : public FmkeepModel, public ::testing::WithParamInterface<LoadCase> {};

// Entry 99 is put in beforehand and must be gone afterwards: loading replaces the list and does
// not add to it.
TEST_P(LoadResponses, KeysBecomeEntriesNewestFirst) {
  ASSERT_TRUE(zeltest::WriteFile(
      Ini(), "[Settings]\r\nLanguage=1\r\n[Responses]\r\n" + GetParam().section));
  model.ResponseList.Add(TResponse(99, "stale"));
  model.LoadResponses();
  EXPECT_EQ(Entries(model.ResponseList), GetParam().list);
  // Odd keys and overlong values are taken as they come, without a message to the user.
  EXPECT_TRUE(host.boxes.empty());
}

// The number is read from the leading digits of the key and kept in 16 bits: 65537 becomes 1, -1
// becomes 65535 and a key without digits 0. A value already taken is skipped, so the second "Re:"
// is missing while 1 stays; the comparison is exact, and "RE:" counts as another marker.
INSTANTIATE_TEST_SUITE_P(
    Model, LoadResponses,
    ::testing::Values(
        LoadCase{"reversed", "001=P\r\n002=Q\r\n003=R\r\n", {{3, "R"}, {2, "Q"}, {1, "P"}}},
        LoadCase{"duplicate_value", "001=Re:\r\n002=Re:\r\n003=AW:\r\n", {{3, "AW:"}, {1, "Re:"}}},
        LoadCase{"values_differ_in_case", "001=Re:\r\n002=RE:\r\n", {{2, "RE:"}, {1, "Re:"}}},
        LoadCase{"key_without_zeros", "7=Re:\r\n", {{7, "Re:"}}},
        LoadCase{"key_without_digits", "abc=Re:\r\n", {{0, "Re:"}}},
        LoadCase{"key_digits_then_letters", "12ab=x\r\n", {{12, "x"}}},
        LoadCase{"key_kept_in_16_bits", "65537=x\r\n-1=y\r\n", {{65535, "y"}, {1, "x"}}},
        LoadCase{"empty_value", "001=\r\n", {{1, ""}}},
        LoadCase{
            "long_value_cut", "001=" + std::string(50, 'm') + "\r\n", {{1, std::string(40, 'm')}}},
        LoadCase{"empty_section", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is a normal start, not an error.
TEST_F(FmkeepModel, NoSectionNoFileNoEntries) {
  model.LoadResponses();
  EXPECT_TRUE(model.ResponseList.Empty());
  EXPECT_TRUE(host.boxes.empty());
}

// Loading gives R, Q, P from the front and saving numbers them in that order, so one round turns
// the order in the file about. Everything outside [Responses] stays byte for byte, the comment and
// blank lines included.
TEST_F(FmkeepModel, LoadThenSaveWritesTheListFromTheFront) {
  const std::string before =
      "; kept\r\n[Settings]\r\nLanguage=2\r\n\r\n[Responses]\r\n001=P\r\n002=Q\r\n003=R\r\n"
      "\r\n[Preferences]\r\nDays=30\r\n";
  ASSERT_TRUE(zeltest::WriteFile(Ini(), before));
  model.LoadResponses();
  ASSERT_TRUE(model.SaveResponses());
  EXPECT_EQ(zeltest::ReadFile(Ini()),
            "; kept\r\n[Settings]\r\nLanguage=2\r\n\r\n[Responses]\r\n001=R\r\n002=Q\r\n003=P\r\n"
            "\r\n[Preferences]\r\nDays=30\r\n");
}

// Both entries carry 7, which as a key would make them collide. The key comes from the position,
// and B is in front because it was added last.
TEST_F(FmkeepModel, SaveWritesPositionsNotNumbers) {
  model.ResponseList.Add(TResponse(7, "A"));
  model.ResponseList.Add(TResponse(7, "B"));
  ASSERT_TRUE(model.SaveResponses());
  EXPECT_EQ(platform::GetProfileKeyNames("Responses", Ini()),
            (std::vector<std::string>{"001", "002"}));
  EXPECT_EQ(platform::GetProfileValue("Responses", "001", "", Ini()), "B");
  EXPECT_EQ(platform::GetProfileValue("Responses", "002", "", Ini()), "A");
}

// With no markers the section header goes too, while its neighbour keeps its value.
TEST_F(FmkeepModel, EmptyListRemovesTheSection) {
  ASSERT_TRUE(zeltest::WriteFile(Ini(), "[Responses]\r\n001=P\r\n[Settings]\r\nLanguage=1\r\n"));
  ASSERT_TRUE(model.SaveResponses());
  EXPECT_EQ(platform::GetProfileSectionNames(Ini()), std::vector<std::string>{"Settings"});
  EXPECT_EQ(platform::GetProfileValue("Settings", "Language", "", Ini()), "1");
}

// One marker that cannot be written fails the whole save. The file is compared byte for byte, so
// the valid marker may not get in alone either.
TEST_F(FmkeepModel, FailedSaveLeavesTheOldMarkers) {
  const std::string before = "[Responses]\r\n001=P\r\n002=Q\r\n";
  ASSERT_TRUE(zeltest::WriteFile(Ini(), before));
  model.ResponseList.Add(TResponse(1, "ok"));
  model.ResponseList.Add(TResponse(2, "line\r\nbreak"));  // cannot be a profile value
  EXPECT_FALSE(model.SaveResponses());
  EXPECT_EQ(zeltest::ReadFile(Ini()), before);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "The response markers could not be saved in\r\n" + Ini().string());
}

}  // namespace

namespace {

// A marker is read back as it was saved, also with blanks at its start or end (written in
// quotes, which the reader takes off) and in quotes itself.
TEST_F(FmkeepModel, EveryMarkerReadsBackAsSaved) {
  // The markers must all differ, since loading drops a repeated value. The last one fills the
  // field to its 40 characters.
  const std::vector<std::string> markers = {
      "  AW:", "Re:", "WG: ", "\t>", "\"Fwd\"", "\"", std::string(40, 'm')};
  for (const std::string& m : markers)
    model.ResponseList.Add(
        TResponse(static_cast<std::uint16_t>(model.ResponseList.Count() + 1), m));
  // Taken before LoadResponses replaces the list.
  const std::vector<Entry> saved = Entries(model.ResponseList);
  ASSERT_TRUE(model.SaveResponses());
  // The marker added last stands at the front and so gets key 001.
  EXPECT_EQ(platform::GetProfileValue("Responses", "001", "", Ini()), std::string(40, 'm'));
  model.LoadResponses();
  std::vector<std::string> texts, expected;
  for (const Entry& e : Entries(model.ResponseList)) texts.push_back(e.text);
  // Saving writes the list from its front; loading puts the last key first.
  for (auto e = saved.rbegin(); e != saved.rend(); ++e) expected.push_back(e->text);
  // The first marker added was saved under the last key and is at the front again after loading,
  // hence the reversed copy.
  EXPECT_EQ(texts, expected);
  EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
