// The rules of the maintenance runs that need neither Grail nor a window: markers, record
// patches, what a run counts, and the texts of the statistics and of the run's report.
#include "fmkeep/model/maintenance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list in the order given (Add puts each in front).
fmkeep::TResponseList Markers(std::vector<const char*> texts) {
  // Walks the texts backwards to make up for Add's order. For Re:, RE and AW: the first one added
  // is AW: with number 1, and Re: gets number 3 but stands first in the list.
  fmkeep::TResponseList list;
  std::uint16_t number = 1;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) list.Add({number++, *it});
  return list;
}

TEST(MarkerTest, FirstMarkerInListOrderThatBeginsTheTitle) {
  // RE has no colon, which shows that a marker is matched as plain text and not as a prefix with
  // some fixed form.
  const fmkeep::TResponseList markers = Markers({"Re:", "RE", "AW:"});
  struct Case {
    const char* title;
    const char* marker;    // null: none
    const char* stripped;  // the title without it
  };
  // Matching respects case and starts at the first character: re: and a leading blank find
  // nothing. RE: Foo passes over Re: and matches RE, leaving the colon in the title. Blanks after
  // the marker go with it, a tab stays, and only one marker is taken off, so AW: Re: Foo becomes
  // Re: Foo. A title that is nothing but the marker becomes empty.
  for (const Case& c : {Case{"Re: Foo", "Re:", "Foo"}, Case{"Re:   Foo", "Re:", "Foo"},
                        Case{"Re:\tFoo", "Re:", "\tFoo"}, Case{"RE: Foo", "RE", ": Foo"},
                        Case{"AW: Re: Foo", "AW:", "Re: Foo"}, Case{"re: Foo", nullptr, ""},
                        Case{" Re: Foo", nullptr, ""}, Case{"Re:", "Re:", ""},
                        Case{"Foo (Re: bar)", nullptr, ""}}) {
    const fmkeep::TResponse* found = fmkeep::MatchingMarker(markers, c.title);
    // Without a marker there is nothing to strip, so the third field of such cases is not looked
    // at.
    if (!c.marker) {
      EXPECT_EQ(found, nullptr) << c.title;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.title;
    EXPECT_EQ(found->TextView(), c.marker) << c.title;
    EXPECT_EQ(fmkeep::StripMarker(c.title, *found), c.stripped) << c.title;
  }
  EXPECT_EQ(fmkeep::MatchingMarker(fmkeep::TResponseList(), "Re: Foo"), nullptr);
}

TEST(RecordPatchTest, PatchesOnlyTheNamedBytesOfRecordsLongEnough) {
  // A filler that occurs in none of the new values makes each byte touched by a patch visible.
  std::string subject(70, '\x7F');
  ASSERT_TRUE(fmkeep::PatchSubjectTitle(subject, "Foo"));
  EXPECT_EQ(subject.size(), 70u);
  EXPECT_EQ(subject.substr(0, 8), std::string(8, '\x7F'));
  // The title starts at offset 8 and is written with its terminating zero, hence the explicit
  // length 4.
  EXPECT_EQ(subject.substr(8, 4), std::string("Foo\0", 4));
  EXPECT_EQ(subject.substr(12), std::string(58, '\x7F')) << "bytes after the zero are kept";

  // The shortest record that is accepted: 8 bytes before the title, 40 characters and a zero make
  // 49. A title of 45 characters is cut to 40 so that the zero still fits at offset 48.
  std::string long_title(49, 'a');
  ASSERT_TRUE(fmkeep::PatchSubjectTitle(long_title, std::string(45, 'T')));
  EXPECT_EQ(long_title.substr(8, 40), std::string(40, 'T'));
  EXPECT_EQ(long_title[48], '\0');

  std::string message(8, '\x7F');
  ASSERT_TRUE(fmkeep::PatchMessageSubject(message, 0x04030201));
  // The subject id goes into bytes 4 to 7, low byte first: 0x04030201 becomes 01 02 03 04.
  EXPECT_EQ(message, std::string("\x7F\x7F\x7F\x7F\x01\x02\x03\x04", 8));

  // Each record is one byte too short, 48 and 7. The patch must then refuse and change nothing,
  // not write a part of the value.
  std::string short_subject(48, 'a'), short_message(7, 'a');
  EXPECT_FALSE(fmkeep::PatchSubjectTitle(short_subject, "x"));
  EXPECT_FALSE(fmkeep::PatchMessageSubject(short_message, 1));
  EXPECT_EQ(short_subject, std::string(48, 'a'));
  EXPECT_EQ(short_message, std::string(7, 'a'));
}

// The member pointer picks the counter to raise. It rises only when the third argument is true;
// otherwise the fourth decides between Refused and Unanswered.
TEST(RunCountersTest, CountsDoneRefusedAndUnansweredAndEachConferenceOnce) {
  fmkeep::TRunCounters c;
  c.Count(&fmkeep::TRunCounters::Renames, 1, true, false);
  c.Count(&fmkeep::TRunCounters::Moves, 1, true, false);
  c.Count(&fmkeep::TRunCounters::MessageDeletes, 2, true, false);
  c.Count(&fmkeep::TRunCounters::SubjectDeletes, 3, false, false);  // refused
  c.Count(&fmkeep::TRunCounters::SubjectDeletes, 4, false, true);   // Grail lost meanwhile
  EXPECT_EQ(c.Renames, 1u);
  EXPECT_EQ(c.Moves, 1u);
  EXPECT_EQ(c.MessageDeletes, 1u);
  EXPECT_EQ(c.SubjectDeletes, 0u);
  EXPECT_EQ(c.Refused, 1u);
  EXPECT_EQ(c.Unanswered, 1u);
  // Conference 1 had two confirmed commands and counts once, conference 2 had one. Conferences 3
  // and 4 had none, so the total is 2.
  EXPECT_EQ(c.ConferencesTouched, 2u) << "only conferences with a confirmed command";

  // Each run owns its counters: a second one starts from nothing.
  fmkeep::TRunCounters next;
  next.Count(&fmkeep::TRunCounters::Renames, 1, true, false);
  EXPECT_EQ(next.ConferencesTouched, 1u);
  EXPECT_EQ(next.Renames, 1u);
}

TEST(RunCountersTextTest, CountsEveryKindAndTheRefusals) {
  fmkeep::TRunCounters c;
  c.Renames = 2;
  c.Moves = 1;
  // Above the signed 32-bit range, so a signed format would print a negative number.
  c.MessageDeletes = 4000000000u;
  c.SubjectDeletes = 1;
  c.ConferencesTouched = 3;
  c.Refused = 1;
  // Singular or plural follows each number on its own: 2 subjects but 1 message. Zero takes the
  // plural, as the empty counters below show, and this text mentions refusals even when there are
  // none.
  EXPECT_EQ(fmkeep::RunCountersText(c),
            "2 subjects renamed, 1 message moved, 4000000000 messages and 1 empty subject "
            "deleted, in 3 conferences (Grail refused 1 of these commands)");
  EXPECT_EQ(fmkeep::RunCountersText({}),
            "0 subjects renamed, 0 messages moved, 0 messages and 0 empty subjects deleted, in "
            "0 conferences (Grail refused 0 of these commands)");
}

TEST(RunReportTextTest, StepsLeftOutOfThePlanAreNamedBesideTheRefusals) {
  fmkeep::TRunCounters c;
  c.MessageDeletes = 3;
  c.ConferencesTouched = 1;
  // Skipped counts planned steps that were left out, which is kept apart from commands that Grail
  // refused.
  c.Skipped = 2;
  // With Refused at 0 the report leaves the refusals out, unlike RunCountersText. Once it is 1,
  // the German text below carries both clauses, the refusals first.
  EXPECT_EQ(fmkeep::RunReportText(fmkeep::TRunOutcome::kDoneInPart, c, false),
            "ZEL Forumkeeper: maintenance run done in part: 0 subjects renamed, 0 messages moved, "
            "3 messages and 0 empty subjects deleted, in 1 conference; 2 planned steps left out, "
            "as the base was not as planned");
  c.Refused = 1;
  EXPECT_EQ(fmkeep::RunReportText(fmkeep::TRunOutcome::kDoneInPart, c, true),
            "ZEL Forumkeeper: Wartungslauf nur zum Teil erledigt: 0 Themen umbenannt, 0 "
            "Nachrichten verschoben, 3 Nachrichten und 0 leere Themen gel\xF6scht, in 1 "
            "Konferenz; von Grail abgelehnt: 1 Befehl; 2 geplante Schritte ausgelassen, da der "
            "Bestand nicht wie geplant war");
}

TEST(StatisticsTextTest, ShowsBothLinesWhateverTheNumbers) {
  // The numbers are, in order, conferences, messages, subjects, subjects that packing would remove
  // and messages that would be deleted. The last one is the largest 32-bit value and must appear
  // unsigned.
  EXPECT_EQ(fmkeep::StatisticsText(false, 3, 4000000000u, 1456, 12, 4294967295u),
            "Your System contains 3 Conferences\r\nwith 4000000000 Messages in 1456 Subjects."
            "\r\n\r\nAt this time 12 Subjects would be removed by packing,\r\nand 4294967295 old "
            "Messages would be deleted.");
  // The German text is expected in code page 1252, so its umlauts are single bytes. Here 0
  // subjects are still reported, not passed over.
  EXPECT_EQ(fmkeep::StatisticsText(true, 1008, 8191000, 1456000, 0, 123456),
            "Ihr System enth\xE4lt 1008 Konferenzen mit\r\ninsgesamt 8191000 Nachrichten in "
            "1456000 Themen.\r\n\r\nZur Zeit w\xFCrden 0 Themen durch Zusammenfassen entfernt,"
            "\r\nund 123456 alte Nachrichten w\xFCrden gel\xF6scht.");
}

}  // namespace
