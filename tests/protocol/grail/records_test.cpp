// Grail's records at the byte: every field where grail/README.md puts it, what a reader takes
// of a short or damaged record, and the writer and the readers agreeing.
#include "protocol/grail/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace fmt = grail_format;

// Encodes records, then checks raw offsets with small byte helpers before trusting the readers to
// take the same records apart. U32 rebuilds a number from its highest byte down, which makes the
// expected order little-endian whatever the host is, and its `at` throws on a record that is too
// short. Later tests cut, lengthen or damage encoded records to find the exact length at which a
// reader, a patch or a poke starts to accept them.
std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// A text field as it stands in the record: the bytes up to the field's end.
std::string Field(const std::string& bytes, std::size_t at, std::size_t size) {
  return bytes.substr(at, size);
}

// TEXT must not be longer than SIZE: the subtraction is unsigned and would wrap to a huge count,
// which makes the string constructor throw.
std::string Padded(const std::string& text, std::size_t size) {
  return text + std::string(size - text.size(), '\0');
}

TEST(GrailRecords, SubjectAllFieldsStandWhereTheLayoutSays) {
  // Four different bytes in the id expose a wrong byte order, which a small number in a symmetric
  // check could hide; 0xFFFFFFFF shows that the last field keeps its full 32 bits.
  const std::string r = fmt::EncodeSubjectAll({.id = 0x01020304,
                                               .conference_id = 5,
                                               .title = "Title",
                                               .message_count = 6,
                                               .first_sent = 7,
                                               .last_sent = 0xFFFFFFFF});
  // 4 + 4 for the ids, 41 for the title, 3 of padding and 3 x 4 for the numbers make 64.
  ASSERT_EQ(r.size(), 64u);
  EXPECT_EQ(U32(r, 0), 0x01020304u);
  EXPECT_EQ(r[0], 4) << "little-endian";
  EXPECT_EQ(U32(r, 4), 5u);
  EXPECT_EQ(Field(r, 8, 41), Padded("Title", 41));
  // The title ends at 49, so three zero bytes bring the next number to 52, a multiple of four.
  EXPECT_EQ(Field(r, 49, 3), std::string(3, '\0'));
  EXPECT_EQ(U32(r, 52), 6u);
  EXPECT_EQ(U32(r, 56), 7u);
  EXPECT_EQ(U32(r, 60), 0xFFFFFFFFu);
}

TEST(GrailRecords, MessageAllFieldsStandWhereTheLayoutSays) {
  // The five leading numbers are 1 to 5 in layout order, so the loop below can expect i + 1 at
  // offset 4 * i and two swapped fields would show.
  const std::string r = fmt::EncodeMessageAll({.id = 1,
                                               .subject_id = 2,
                                               .conference_id = 3,
                                               .sent = 4,
                                               .flags = 5,
                                               .author = "Author",
                                               .recipient = std::string(50, 'R'),
                                               .body_size = 6});
  // 5 x 4 + 36 + 36 + 4 = 96.
  ASSERT_EQ(r.size(), 96u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(U32(r, 4 * i), i + 1) << "field at " << 4 * i;
  EXPECT_EQ(Field(r, 20, 36), Padded("Author", 36));
  EXPECT_EQ(Field(r, 56, 36), Padded(std::string(35, 'R'), 36)) << "cut, still terminated";
  EXPECT_EQ(U32(r, 92), 6u);
}

TEST(GrailRecords, ListRecordsStandWhereTheLayoutSays) {
  std::string reply;
  // The count comes first in the reply but is known last: AppendCount makes room for its four
  // bytes, the records follow, and SetCount then writes the number at offset 0.
  fmt::AppendCount(reply);
  // The length 12 is passed because a string built from the bare literal would already end at the
  // inner zero, and the cut would not be tested.
  fmt::AppendConference(reply, 9, std::string("De\0scription", 12));
  fmt::SetCount(reply, 1);
  // Four bytes of count, then one record of 4 + 61.
  ASSERT_EQ(reply.size(), 4u + 65u);
  EXPECT_EQ(U32(reply, 0), 1u);
  EXPECT_EQ(U32(reply, 4), 9u);
  EXPECT_EQ(Field(reply, 8, 61), Padded("De", 61)) << "cut at its first zero";

  std::string subjects;
  // 45 characters meet a field of 41 bytes: 40 are kept and the last byte stays zero. The record
  // is 4 + 41 = 45 bytes.
  fmt::AppendSubject(subjects, 3, std::string(45, 'T'));
  ASSERT_EQ(subjects.size(), 45u);
  EXPECT_EQ(Field(subjects, 4, 41), Padded(std::string(40, 'T'), 41));

  std::string messages;
  fmt::AppendMessage(messages, 0x11223344, 0x55667788);
  ASSERT_EQ(messages.size(), 8u);
  EXPECT_EQ(U32(messages, 0), 0x11223344u);
  EXPECT_EQ(U32(messages, 4), 0x55667788u);
}

TEST(GrailRecords, ListsReadBackAsWrittenAndTellACutReply) {
  std::string reply;
  fmt::AppendCount(reply);
  fmt::AppendSubject(reply, 1, "One");
  fmt::AppendSubject(reply, 2, "Two");
  fmt::SetCount(reply, 2);
  fmt::ListShape shape = fmt::ShapeOfList(reply, fmt::kSubjectRecord);
  EXPECT_EQ(shape.count, 2u);
  EXPECT_EQ(shape.whole, 2u);
  EXPECT_FALSE(shape.cut_short);
  EXPECT_EQ(fmt::SubjectAt(reply, 1).id, 2u);
  EXPECT_EQ(fmt::SubjectAt(reply, 1).title, "Two");

  // The whole reply is 4 + 2 x 45 = 94 bytes. With 93, one record is complete and 44 bytes remain,
  // so `whole` falls to 1 while `count` still gives the 2 that was announced. A caller that walks
  // the list has to go by `whole`.
  shape =
      fmt::ShapeOfList(std::string_view(reply).substr(0, reply.size() - 1), fmt::kSubjectRecord);
  EXPECT_EQ(shape.count, 2u);
  EXPECT_EQ(shape.whole, 1u);
  EXPECT_TRUE(shape.cut_short);

  // Three bytes are too few even for the count and tell of a cut, while an empty reply does not
  // count as cut.
  shape = fmt::ShapeOfList(std::string_view(reply).substr(0, 3), fmt::kSubjectRecord);
  EXPECT_EQ(shape.whole, 0u);
  EXPECT_TRUE(shape.cut_short) << "part of the count";
  EXPECT_FALSE(fmt::ShapeOfList("", fmt::kSubjectRecord).cut_short);
}

// What a client reads of a record Grail sent, by the record's length.
struct ReaderCase {
  const char* name;
  std::size_t size;
  // Whether the reader of that field is expected to return a value at this size.
  bool title, subject, author;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name << " (" << c.size << " bytes)";
}

class RecordReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RecordReaders, TakeAFieldOnlyWhenItArrivedWhole) {
  const ReaderCase& c = GetParam();
  // The record is a message throughout, even for the subject title reader, so what the title
  // column expects turns on the length and not on the kind of record.
  std::string record = fmt::EncodeMessageAll({.subject_id = 0x0A0B0C0D, .author = "Ann"});
  // The sizes in the table go up to 96, the full record, so this shortens or leaves it and adds no
  // bytes.
  record.resize(c.size);
  EXPECT_EQ(fmt::SubjectTitleOf(record).has_value(), c.title);
  EXPECT_EQ(fmt::MessageSubjectOf(record).has_value(), c.subject);
  EXPECT_EQ(fmt::MessageAuthorOf(record).has_value(), c.author);
  // The value may be looked at only where one is expected, since dereferencing an empty optional
  // is undefined.
  if (c.subject) {
    EXPECT_EQ(*fmt::MessageSubjectOf(record), 0x0A0B0C0Du);
  }
  if (c.author) {
    EXPECT_EQ(*fmt::MessageAuthorOf(record), "Ann");
  }
  // Patches work in place, so they get a copy and `record` stays for the comparison. Both run on
  // the same copy, which is why it must be unchanged only when both refuse.
  std::string patched = record;
  EXPECT_EQ(fmt::PatchSubjectTitle(patched, "New"), c.title);
  EXPECT_EQ(fmt::PatchMessageSubject(patched, 1), c.subject);
  if (!c.title && !c.subject) {
    EXPECT_EQ(patched, record) << "untouched";
  }
}

// The sizes stand on both sides of the point where a field ends: the subject id fills bytes 4 to 7
// and needs 8, the title 8 to 48 and needs 49, the author 20 to 55 and needs 56.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordReaders,
                         ::testing::Values(ReaderCase{"empty", 0, false, false, false},
                                           ReaderCase{"short_of_the_subject", 7, false, false,
                                                      false},
                                           ReaderCase{"subject_only", 8, false, true, false},
                                           ReaderCase{"short_of_the_title", 48, false, true, false},
                                           ReaderCase{"title", 49, true, true, false},
                                           ReaderCase{"short_of_the_author", 55, true, true, false},
                                           ReaderCase{"author", 56, true, true, true},
                                           ReaderCase{"whole", 96, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrailRecords, PatchedTitleKeepsWhatFollowsItsZero) {
  std::string record = fmt::EncodeSubjectAll({.id = 1, .title = "Re: a long old title"});
  // The old title has 20 characters, so its zero is at 28; byte 38 lies behind that but still
  // inside the field, which ends at 48. A patch that cleared the whole field would wipe the mark.
  record[8 + 30] = 'x';  // a byte after the terminator, passed back as it came
  ASSERT_TRUE(fmt::PatchSubjectTitle(record, "Short"));
  EXPECT_EQ(Field(record, 8, 6), std::string("Short\0", 6));
  EXPECT_EQ(record[8 + 30], 'x');
  EXPECT_EQ(*fmt::SubjectTitleOf(record), "Short");
  // Forty characters fill bytes 8 to 47, which leaves 48 for the zero.
  ASSERT_TRUE(fmt::PatchSubjectTitle(record, std::string(50, 'L')));
  EXPECT_EQ(*fmt::SubjectTitleOf(record), std::string(40, 'L'));
  EXPECT_EQ(record[48], '\0');
}

TEST(GrailRecords, PokesAreTakenOnlyWholeAndTerminated) {
  const std::string subject = fmt::EncodeSubjectAll({.id = 4, .conference_id = 2, .title = "T"});
  const std::optional<fmt::SubjectPoke> s = fmt::ReadSubjectPoke(subject);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, 4u);
  EXPECT_EQ(s->conference_id, 2u);
  EXPECT_EQ(s->title, "T");
  // The size must match exactly: 63 bytes are refused, and so are 65, even though the extra byte
  // is only a zero.
  EXPECT_FALSE(fmt::ReadSubjectPoke(subject.substr(0, 63)));
  EXPECT_FALSE(fmt::ReadSubjectPoke(subject + '\0'));
  std::string unterminated = subject;
  // The new text fills all 41 bytes. The padding at 49 is still zero, but it lies outside the
  // title and must not pass for its terminator.
  unterminated.replace(8, 41, std::string(41, 'U'));
  EXPECT_FALSE(fmt::ReadSubjectPoke(unterminated));

  const std::string message = fmt::EncodeMessageAll({.id = 8, .subject_id = 9});
  const std::optional<fmt::MessagePoke> m = fmt::ReadMessagePoke(message);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 8u);
  EXPECT_EQ(m->subject_id, 9u);
  EXPECT_FALSE(fmt::ReadMessagePoke(message.substr(0, 95)));
  // A subject record is well formed but has 64 bytes where a message needs 96.
  EXPECT_FALSE(fmt::ReadMessagePoke(subject));
}

}  // namespace
