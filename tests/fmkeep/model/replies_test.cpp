// The three list replies, bytes to records.

#include "fmkeep/model/replies.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "protocol/grail/records.h"

namespace {

using namespace fmkeep;
using namespace fmkeep_test;

struct ShortCase {
  const char* name;
  // What arrives of a three-record reply: 0 nothing; 1 to 3 that many records less one and
  // half of the next; 4 all of it.
  std::size_t keep;
  // Number of whole records that must come out of the cut reply.
  std::size_t records;
  // False for an empty reply as well: nothing received is not the same as a reply that breaks off.
  bool is_short;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.name << ": keep " << c.keep << ", " << c.records << " records"
      << (c.is_short ? ", short" : ", whole");
}

class ShortReplies : public ::testing::TestWithParam<ShortCase> {};

// One table serves all three parsers, because each reply is a count followed by records of a fixed
// size.
TEST_P(ShortReplies, OnlyWholeRecordsAreTaken) {
  const ShortCase& c = GetParam();
  const std::string conf = ConferenceReply({{1, "A"}, {2, "B"}, {3, "C"}});
  const std::string subj = SubjectReply({{1, "A"}, {2, "B"}, {3, "C"}});
  const std::string msg = MessageReply({{1, 10}, {2, 20}, {3, 30}});
  // The 4 is the count in front of the records. Keep 3 gives 4 + 2 * size + size / 2 bytes, so two
  // records and a half; keep 4 adds no half. Zero is handled first because keep - 1 is unsigned
  // and would wrap.
  auto cut = [&c](const std::string& full, std::size_t size) {
    return full.substr(0,
                       c.keep == 0 ? 0 : 4 + (c.keep - 1) * size + (c.keep - 1 < 3 ? size / 2 : 0));
  };
  const auto cr = ParseConferenceReply(cut(conf, grail_format::kConferenceRecord));
  const auto sr = ParseSubjectReply(cut(subj, grail_format::kSubjectRecord));
  const auto mr = ParseMessageReply(cut(msg, grail_format::kMessageRecord));
  EXPECT_EQ(cr.Records.size(), c.records);
  EXPECT_EQ(sr.Records.size(), c.records);
  EXPECT_EQ(mr.Records.size(), c.records);
  EXPECT_EQ(cr.Short, c.is_short);
  EXPECT_EQ(sr.Short, c.is_short);
  EXPECT_EQ(mr.Short, c.is_short);
  // A cut at the end must not disturb the records before it, so each one is checked against the
  // value built from its position.
  for (std::size_t i = 0; i < c.records; ++i) {
    EXPECT_EQ(cr.Records[i].Id, i + 1);
    EXPECT_EQ(sr.Records[i].Title, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(mr.Records[i].Sent, 10 * (i + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Model, ShortReplies,
                         ::testing::Values(ShortCase{"empty", 0, 0, false},
                                           ShortCase{"half_first", 1, 0, true},
                                           ShortCase{"one_and_half", 2, 1, true},
                                           ShortCase{"two_and_half", 3, 2, true},
                                           ShortCase{"whole", 4, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument puts 8191 in the count field while one record follows. Count reports the
// field, and the gap between the two makes the reply short.
TEST(ModelReplies, CountIsGrailsFigure) {
  const auto reply = ParseMessageReply(MessageReply({{1, 2}}, 8191));
  EXPECT_EQ(reply.Count, 8191u);
  EXPECT_EQ(reply.Records.size(), 1u);
  EXPECT_TRUE(reply.Short);
}

// The opposite case: the count says 1, so the second record is left out and the reply is still
// whole.
TEST(ModelReplies, BytesBeyondTheCountAreIgnored) {
  const auto reply = ParseSubjectReply(SubjectReply({{5, "x"}, {6, "y"}}, 1));
  ASSERT_EQ(reply.Records.size(), 1u);
  EXPECT_EQ(reply.Records[0].Id, 5u);
  EXPECT_FALSE(reply.Short);
}

// Two bytes cannot hold the four-byte count. Count stays 0 and is not pieced together from what
// came.
TEST(ModelReplies, PartialCountIsShort) {
  EXPECT_TRUE(ParseConferenceReply(std::string("\x01\x00", 2)).Short);
  EXPECT_EQ(ParseConferenceReply(std::string("\x01\x00", 2)).Count, 0u);
}

TEST(ModelReplies, TextsWithoutTerminatorAreCut) {
  std::string conf;
  // The first number is the record count, the second the id of the record.
  PutU32(conf, 1);
  PutU32(conf, 77);
  // The letters fill all 61 bytes of the field. The last byte is never text, so 60 remain;
  // likewise 40 of the 41 in the title.
  conf += std::string(61, 'D');  // no NUL in the field
  std::string subj;
  PutU32(subj, 1);
  PutU32(subj, 78);
  subj += std::string(41, 'T');
  const auto c = ParseConferenceReply(conf);
  const auto s = ParseSubjectReply(subj);
  ASSERT_EQ(c.Records.size(), 1u);
  ASSERT_EQ(s.Records.size(), 1u);
  EXPECT_EQ(c.Records[0].Description, std::string(60, 'D'));
  EXPECT_EQ(s.Records[0].Title, std::string(40, 'T'));
}

TEST(ModelReplies, FillerAfterTheTerminatorIsNotText) {
  std::string subj;
  PutU32(subj, 1);
  PutU32(subj, 9);
  // 11 bytes (Foo, the zero, garbage) and 30 more fill the 41-byte title field exactly.
  subj += std::string("Foo\0garbage", 11) + std::string(30, 'Z');
  EXPECT_EQ(ParseSubjectReply(subj).Records[0].Title, "Foo");
}

}  // namespace
