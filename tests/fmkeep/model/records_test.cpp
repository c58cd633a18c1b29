// Records and lists without Grail: order, tie rule, removal, field widths.

#include "fmkeep/model/records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace fmkeep;

// Returns the ids in list order, so that one vector comparison checks both the order and the
// content.
std::vector<std::uint32_t> MessageIds(const TMessageList& list) {
  std::vector<std::uint32_t> ids;
  for (const TMessage& m : list) ids.push_back(m.Id);
  return ids;
}

// The last constructor argument is the sort key. A, B and C share 5000 and come out as C, B, A,
// because a new record goes in front of those with an equal key.
TEST(ModelSortedList, EqualKeysStandInReverseOfArrival) {
  TConference conference(1, "Conf");
  TSubject subject(conference, 10, "Foo", kNoId);
  constexpr std::uint32_t kA = 1, kB = 2, kC = 3, kEarlier = 4, kLater = 5;
  for (std::uint32_t id : {kA, kB, kC})
    ASSERT_TRUE(subject.Messages.Add(std::make_unique<TMessage>(subject, id, 5000)));
  EXPECT_EQ(MessageIds(subject.Messages), (std::vector<std::uint32_t>{kC, kB, kA}));

  // The keys 4999 and 5001 land before and after the whole group, so the reversal holds for ties
  // alone.
  ASSERT_TRUE(subject.Messages.Add(std::make_unique<TMessage>(subject, kEarlier, 4999)));
  ASSERT_TRUE(subject.Messages.Add(std::make_unique<TMessage>(subject, kLater, 5001)));
  EXPECT_EQ(MessageIds(subject.Messages),
            (std::vector<std::uint32_t>{kEarlier, kC, kB, kA, kLater}));
}

// Read as signed numbers, 0x80000000 and 0xFFFFFFFE would be negative and sort before 0.
TEST(ModelSortedList, KeysCompareUnsigned) {
  TConferenceList list;
  for (std::uint32_t id : {0x80000000u, 5u, 0xFFFFFFFEu, 0u})
    ASSERT_TRUE(list.Add(std::make_unique<TConference>(id, "c")));
  std::vector<std::uint32_t> ids;
  list.ForEach([&ids](const TConference& c) { ids.push_back(c.Id); });
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{0u, 5u, 0x80000000u, 0xFFFFFFFEu}));
  EXPECT_EQ(list.Find(5)->Id, 5u);
  // 6 falls between two stored keys. Find answers null and not a neighbour.
  EXPECT_EQ(list.Find(6), nullptr);
  EXPECT_FALSE(list.Add(nullptr));
  list.Flush();
  EXPECT_EQ(list.Count(), 0u);
}

// Keys are handed down through the constructors: 42 goes from the conference to the subject and on
// to the message. Records also point at their owners, so each owner is declared before what refers
// to it and is destroyed after it.
TEST(ModelSortedList, RecordsTakeTheirOwnersKeys) {
  TConference conference(42, "Conf");
  TSubject subject(conference, 7, "Foo", 3);
  TMessage message(subject, 99, 1440);
  EXPECT_EQ(subject.ConferenceId, 42u);
  EXPECT_EQ(message.SubjectId, 7u);
  EXPECT_EQ(message.ConferenceId, 42u);
  EXPECT_EQ(message.SameTitleId, 3u);
  EXPECT_EQ(message.Subject, &subject);
  EXPECT_EQ(subject.Conference, &conference);
}

// Settings are sorted by conference id, so both settings of 3 stand before the one of 8, although
// that was added first.
TEST(ModelSettingList, RemoveTakesTheFirstEqualSetting) {
  TConference a(3, "A"), b(8, "B");
  TSettingList settings;
  ASSERT_TRUE(settings.Add(std::make_unique<TConfSetting>(b, 1, 30, 0)));
  ASSERT_TRUE(settings.Add(std::make_unique<TConfSetting>(a, 0, 90, 1)));
  ASSERT_TRUE(settings.Add(std::make_unique<TConfSetting>(a, 1, 10, 0)));  // equal key, goes first
  EXPECT_EQ(settings.At(0).MaxAgeDays, 10);
  // One call removes one setting. Of the two with id 3 the front one (10 days) goes and the one
  // with 90 days stays.
  EXPECT_TRUE(settings.Remove(3));
  ASSERT_EQ(settings.Count(), 2u);
  EXPECT_EQ(settings.At(0).MaxAgeDays, 90);
  EXPECT_FALSE(settings.Remove(4));
  EXPECT_EQ(settings.Find(8)->DescriptionText(), "B");
}

// The order here comes from arrival alone, newest in front; Number does not sort the list.
TEST(ModelResponseList, NewestFirstAndRemovalByNumber) {
  TResponseList list;
  ASSERT_TRUE(list.Add(TResponse(1, "A")));
  ASSERT_TRUE(list.Add(TResponse(2, "B")));
  ASSERT_TRUE(list.Add(TResponse(2, "C")));  // shares a Number after edits
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(0).TextView(), "C");
  EXPECT_EQ(list.At(2).TextView(), "A");
  // Only Number is matched, since the probe's text is empty. Both B and C carry 2; C is nearer the
  // front and goes.
  EXPECT_TRUE(list.Remove(TResponse(2, "")));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0).TextView(), "B");
  EXPECT_FALSE(list.Remove(TResponse(9, "")));
}

struct FieldCase {
  std::string text;
  // Counts the terminator too, so a field holds at most size - 1 characters: 41 letters put in a
  // title field come back as 40.
  std::size_t size;
  std::string expected;
};
// Bytes outside printable ASCII as \xHH, so a zero or a 1252 letter shows.
std::string Shown(const std::string& bytes) {
  std::string out;
  // Must be unsigned: as a signed char, 0xE4 would be widened to a negative int and printed as
  // FFFFFFE4.
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += (c >= 0x20 && c < 0x7F) ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return out;
}
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << '"' << Shown(c.text) << "\" in " << c.size << " bytes -> \"" << Shown(c.expected) << '"';
}

class FieldWidth : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldWidth, TextIsCutAtTheFieldWidth) {
  const FieldCase& c = GetParam();
  // Filled with 'x' so that the zero in the last byte has to come from SetField; a zeroed buffer
  // would pass that check by itself.
  std::vector<char> field(c.size, 'x');
  SetField(field.data(), c.size, c.text);
  EXPECT_EQ(FieldText(field.data(), c.size), c.expected);
  EXPECT_EQ(field[c.size - 1], '\0');
}

// The string with a zero inside needs its explicit length of 5. The literals are split after \xFC
// because b and e are hex digits and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Model, FieldWidth,
    ::testing::Values(FieldCase{"", kTitleSize, ""},
                      FieldCase{std::string(40, 't'), kTitleSize, std::string(40, 't')},
                      FieldCase{std::string(41, 't'), kTitleSize, std::string(40, 't')},
                      FieldCase{std::string(60, 'd'), kDescriptionSize, std::string(60, 'd')},
                      FieldCase{std::string(70, 'd'), kDescriptionSize, std::string(60, 'd')},
                      FieldCase{std::string("ab\0cd", 5), kTitleSize, "ab"},
                      FieldCase{"\xE4rger \xFC"
                                "ber",
                                kTitleSize,
                                "\xE4rger \xFC"
                                "ber"}),
    [](const auto& info) {
      // Test names must be unique, so two cases may not share both text length and field size.
      return "text" + std::to_string(info.param.text.size()) + "_field" +
             std::to_string(info.param.size);
    });

// The constructors cut as SetField does: 80 to 60, 50 to 40 and 45 to 40. The setting gets its
// description from the conference.
TEST(ModelRecords, LongTextsAreCutInTheRecords) {
  TConference conference(1, std::string(80, 'D'));
  TSubject subject(conference, 2, std::string(50, 'T'), kNoId);
  TConfSetting setting(conference, 0, 90, 0);
  TResponse response(1, std::string(45, 'R'));
  EXPECT_EQ(conference.DescriptionText().size(), 60u);
  EXPECT_EQ(subject.TitleText().size(), 40u);
  EXPECT_EQ(setting.DescriptionText(), conference.DescriptionText());
  EXPECT_EQ(response.TextView().size(), 40u);
}

}  // namespace
