// The plan worked out on lists in memory: what a fresh read after the renames gives when Grail
// lists subjects out of id order, the order moved messages take in their new subject, a
// subject whose messages could not be read, the share of the cap; its texts and JSON.
#include "fmkeep/model/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fmkeep/model/dates.h"
#include "fmkeep/model/plan_text.h"

namespace fmkeep {
namespace {

// A fixed day, so that ages and results do not depend on when the tests run.
constexpr std::int32_t kToday = 2459397;  // 2021-07-01

// Gives a sent time in minutes since kSentBase, 600 minutes into the day. A larger number of days
// gives a smaller value, so older messages sort first.
std::uint32_t DaysAgo(int days) {
  return static_cast<std::uint32_t>(kToday - days - kSentBase) * kMinutesPerDay + 600;
}

struct TSubjectRows {
  std::uint32_t id;
  const char* title;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;  // id, sent
  // False stands for a subject whose messages could not be read, as opposed to one that was read
  // and is empty.
  bool loaded = true;
};

// One conference whose subjects came from Grail in the order given (SameTitleId as the
// subject read computes it).
struct TFixture {
  TConferenceList conferences;
  TSettingList settings;
  TResponseList markers;

  TConference& Add(std::uint32_t id, const std::vector<TSubjectRows>& in_reply_order,
                   std::uint16_t pack = 1, std::uint16_t days = 90) {
    auto conference = std::make_unique<TConference>(id, "Konferenz");
    // The reference outlives the move into the list further down, since moving the unique_ptr does
    // not move the conference itself.
    TConference& c = *conference;
    std::uint32_t index = 0;
    for (const TSubjectRows& rows : in_reply_order) {
      // Only subjects added so far are searched, so the first one with a title gets kNoId and
      // later ones point at an earlier one.
      const TSubject* same =
          c.Subjects.FirstThat([&rows](const TSubject& s) { return s.TitleText() == rows.title; });
      auto subject = std::make_unique<TSubject>(c, rows.id, rows.title, same ? same->Id : kNoId);
      // Keeps the place in Grail's listing, whatever order the subject list has itself.
      subject->ReplyIndex = index++;
      for (const auto& [mid, sent] : rows.messages)
        subject->Messages.Add(std::make_unique<TMessage>(*subject, mid, sent));
      // Set apart from the message list, because an empty list alone does not say whether the
      // messages were read.
      subject->MessagesLoaded = rows.loaded;
      c.Subjects.Add(std::move(subject));
    }
    c.SubjectsLoaded = 1;
    conferences.Add(std::move(conference));
    settings.Add(std::make_unique<TConfSetting>(c, pack, days, 1));
    return c;
  }
};

TEST(PlanTest, AfterTheRenamesTheFirstSubjectOfGrailsListingReceives) {
  TFixture f;
  f.markers.Add(TResponse(1, "Re:"));
  // Listed 5, 3, 4: after the renames all three are "Foo"; 3 goes to 5, which came first, and
  // 4 to 3, the lowest id taken in before it. The next run finishes the job.
  f.Add(1, {{5, "Foo", {{50, DaysAgo(1)}}},
            {3, "Re: Foo", {{30, DaysAgo(1)}}},
            {4, "Re: Foo", {{40, DaysAgo(1)}}}});
  const TPlan plan = MakePlan(f.conferences, f.settings, f.markers, kToday);
  ASSERT_EQ(plan.Conferences.size(), 1u);
  const TConferencePlan& c = plan.Conferences[0];
  // Only 3 and 4 carry the marker; 5 has the bare title already and needs no rename.
  ASSERT_EQ(c.Renames.size(), 2u);
  EXPECT_EQ(c.Renames[0].SubjectId, 3u);
  EXPECT_EQ(c.Renames[1].To, "Foo");
  ASSERT_EQ(c.Merges.size(), 2u);
  EXPECT_EQ(c.Merges[0].FromSubject, 3u);
  EXPECT_EQ(c.Merges[0].ToSubject, 5u);
  EXPECT_EQ(c.Merges[1].FromSubject, 4u);
  EXPECT_EQ(c.Merges[1].ToSubject, 3u);
  // Subject 3 hands message 30 to 5 and then takes 40 from 4, so 4 is the only one left empty.
  ASSERT_EQ(c.RemovedAfterPacking.size(), 1u);
  EXPECT_EQ(c.RemovedAfterPacking[0].SubjectId, 4u) << "3 holds the messages of 4 now";
  EXPECT_EQ(plan.Merges(), 2u);
  // Each message moves once: 40 ends in subject 3 during this run and does not travel on to 5.
  EXPECT_EQ(plan.Moves(), 2u);
}

TEST(PlanTest, MovedMessagesAreDeletedInTheOrderTheNewSubjectListsThem) {
  TFixture f;
  // Subject 2 merges into 1 (equal titles); every message is old. Messages 12 and 11 share a
  // minute with 13: of equal times a fresh read lists the higher id first.
  const std::uint32_t t = DaysAgo(200);
  f.Add(1, {{1, "Foo", {{11, t}, {14, DaysAgo(300)}}}, {2, "Foo", {{13, t}, {12, t + 1}}}});
  const TPlan plan = MakePlan(f.conferences, f.settings, f.markers, kToday);
  const TConferencePlan& c = plan.Conferences[0];
  ASSERT_EQ(c.Merges.size(), 1u);
  // Within the merged subject the messages are moved by time: 13 was sent at t, 12 a minute later.
  EXPECT_EQ(c.Merges[0].Messages, (std::vector<std::uint32_t>{13, 12}));
  std::vector<std::uint32_t> deleted;
  for (const TPlannedDeletion& d : c.Deletions) {
    deleted.push_back(d.MessageId);
    // Deletion comes after packing, so messages 13 and 12 must already be listed under the subject
    // that received them.
    EXPECT_EQ(d.SubjectId, 1u);
  }
  // Message 14 is 300 days old and goes first. 13 and 11 were both sent at t, so the higher id
  // leads, and 12 at t + 1 comes last.
  EXPECT_EQ(deleted, (std::vector<std::uint32_t>{14, 13, 11, 12}));
  ASSERT_EQ(c.RemovedAfterPacking.size(), 1u);
  EXPECT_EQ(c.RemovedAfterPacking[0].SubjectId, 2u);
  // Subject 2 was emptied by the merge, subject 1 only by the deletions, so they are removed at
  // different stages.
  ASSERT_EQ(c.RemovedAfterDeletion.size(), 1u);
  EXPECT_EQ(c.RemovedAfterDeletion[0].SubjectId, 1u);
}

TEST(PlanTest, ASubjectWhoseMessagesWereNotReadIsNeverRemoved) {
  TFixture f;
  // Subject 2 has no messages in memory only because they were not read. Treating it as empty
  // would remove a subject that may still hold messages. Subject 3 was read and really is empty.
  f.Add(1, {{1, "Foo", {{1, DaysAgo(400)}}}, {2, "Bar", {}, false}, {3, "Baz", {}}});
  const TPlan plan = MakePlan(f.conferences, f.settings, f.markers, kToday);
  const TConferencePlan& c = plan.Conferences[0];
  ASSERT_EQ(c.Deletions.size(), 1u);
  ASSERT_EQ(c.RemovedAfterDeletion.size(), 2u);
  EXPECT_EQ(c.RemovedAfterDeletion[0].SubjectId, 1u);
  EXPECT_EQ(c.RemovedAfterDeletion[1].SubjectId, 3u) << "empty already, removed with the rest";
}

// The plan is made one conference at a time, but whether empty subjects go after packing or
// after deletion depends on every conference: on a merge anywhere, on a deletion anywhere.
TEST(PlanTest, EmptySubjectsGoWhereTheWholeRunRemovesThem) {
  struct TCase {
    bool merge_elsewhere, old_message;
    std::vector<std::uint32_t> after_packing, after_deletion;
  };
  // Subjects 10 and 12 are empty from the start, 11 only once its message is deleted. With a merge
  // somewhere, 10 and 12 go after packing and 11 waits for the deletion. Without a merge all three
  // go after the deletion, and without either nothing is removed.
  const TCase cases[] = {
      {true, true, {10, 12}, {11}},
      {true, false, {10, 12}, {}},
      {false, true, {}, {10, 11, 12}},
      {false, false, {}, {}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "merge " << k.merge_elsewhere << ", old " << k.old_message);
    TFixture f;
    f.Add(1, {{1, "Foo", {{1, DaysAgo(1)}}},
              {2, k.merge_elsewhere ? "Foo" : "Bar", {{2, DaysAgo(1)}}}});
    // Conference 2 has Pack 0 and no merge of its own. Its empty subjects still go after packing
    // when conference 1 merges.
    f.Add(2,
          {{10, "Empty", {}},
           {11, "Old", {{11, DaysAgo(k.old_message ? 400 : 1)}}},
           {12, "Later", {}}},
          0);
    const TPlan plan = MakePlan(f.conferences, f.settings, f.markers, kToday);
    // Find must give a plan for conference 2 in all four cases, including the one in which nothing
    // happens to it.
    const TConferencePlan* c = plan.Find(2);
    ASSERT_NE(c, nullptr);
    std::vector<std::uint32_t> packing, deletion;
    for (const TPlannedRemoval& r : c->RemovedAfterPacking) packing.push_back(r.SubjectId);
    for (const TPlannedRemoval& r : c->RemovedAfterDeletion) deletion.push_back(r.SubjectId);
    EXPECT_EQ(packing, k.after_packing);
    EXPECT_EQ(deletion, k.after_deletion);
    if (k.old_message) {
      EXPECT_EQ(c->TitleOf(c->Deletions.at(0)), "Old");
    }
  }
}

TEST(PlanTest, TitlesAndAuthorsAreKeptOnce) {
  TPlanTitles titles;
  titles.Set(5, "Five");
  // The lower id comes after the higher one, so finding a title must not depend on the order of
  // the calls.
  titles.Set(2, "Two");  // out of order
  titles.Set(9, std::string(50, 'x'));
  titles.Set(5, "A longer five");
  titles.Set(2, "2");
  // Five calls leave three titles: setting an id again replaces its text, whether the new one is
  // longer or shorter.
  EXPECT_EQ(titles.Count(), 3u);
  EXPECT_EQ(titles.Of(2), "2");
  EXPECT_EQ(titles.Of(5), "A longer five");
  EXPECT_EQ(titles.Of(9), std::string(kTitleSize - 1, 'x')) << "cut at the field's width";
  // An unknown id gives an empty text and not an error.
  EXPECT_EQ(titles.Of(7), "");
  titles.KeepOnly({5, 9});
  EXPECT_EQ(titles.Count(), 2u);
  EXPECT_EQ(titles.Of(2), "");
  EXPECT_EQ(titles.Of(5), "A longer five");

  TPlanTexts authors;
  const std::uint32_t anna = authors.Add("Anna");
  const std::uint32_t empty = authors.Add("");
  // The first call adds the name and the second finds it, so equal names share one number.
  EXPECT_EQ(authors.Add("Bert"), authors.Add("Bert"));
  EXPECT_EQ(authors.Add("Anna"), anna);
  EXPECT_EQ(authors.Of(anna), "Anna");
  EXPECT_EQ(authors.Of(empty), "");
  // An author with an empty name is a real entry. It reads the same as kNoAuthor but must keep a
  // number of its own.
  EXPECT_NE(empty, kNoAuthor);
  EXPECT_EQ(authors.Of(kNoAuthor), "");
}

TEST(PlanTest, WithoutAnyChangeEmptySubjectsStay) {
  TFixture f;
  f.Add(1, {{1, "Foo", {{1, DaysAgo(1)}}}, {2, "Bar", {}}});
  const TPlan plan = MakePlan(f.conferences, f.settings, f.markers, kToday);
  // Nothing is renamed, merged or deleted, and an empty subject by itself does not count as a
  // change. Bar therefore stays.
  EXPECT_FALSE(plan.Changes());
  EXPECT_EQ(plan.RemovedSubjects(), 0u);
}

TEST(PlanTest, TheCapComparesExactlyAndThePercentRoundsUp) {
  TConferencePlan c;
  c.MessagesBefore = 3;
  c.Deletions.resize(1);
  // One of three is 33.3 percent, shown as 34. The cap does not use that rounded figure: 1 * 100
  // is more than 33 * 3 = 99 but not more than 34 * 3 = 102.
  EXPECT_EQ(c.DeletePercent(), 34u);
  EXPECT_TRUE(c.DeletesMoreThan(33));
  EXPECT_FALSE(c.DeletesMoreThan(34));
  EXPECT_FALSE(c.DeletesMoreThan(0)) << "0 is no cap";
  c.Deletions.resize(3);
  // All three messages make exactly 100 percent, which is not more than a cap of 100.
  EXPECT_FALSE(c.DeletesMoreThan(100));
  EXPECT_TRUE(c.DeletesMoreThan(99));
  // A conference without messages must give 0 percent and not divide by zero.
  c.MessagesBefore = 0;
  c.Deletions.clear();
  EXPECT_EQ(c.DeletePercent(), 0u);
}

// Every id's two languages are checked with the whole table (texts_test.cpp).
TEST(PlanTextTest, GivesUtf8WithItsArguments) {
  EXPECT_EQ(PlanText(TText::kPlanMenuPreview, false), "Preview...");
  EXPECT_EQ(PlanText(TText::kPlanMenuPreview, true), "Vorschau...");
  EXPECT_EQ(PlanText(TText::kPlanDetails, true), "Details...");
  // The arguments fill the places in the text in the order given; the percent sign belongs to the
  // text itself.
  EXPECT_EQ(PlanText(TText::kPlanCapLine, false, {"A", "1", "2 messages", "50"}),
            "A: 1 of 2 messages (50%)");
}

TEST(PlanTextTest, JsonEscapesAndConvertsTheRecordsTexts) {
  TPlan plan;
  plan.Today = kToday;
  plan.Packing = plan.Deletion = true;
  TConferencePlan c;
  c.ConferenceId = 7;
  // The literal is split because e is a hexadecimal digit and would otherwise be read as part of
  // the escape before it.
  c.Description =
      "Gr\xFC\xDF"
      "e";  // 1252
  c.Renames.push_back({3, "Re: \"Quote\"\\", "\"Quote\"\\"});
  c.Titles.Set(3, "Tab\there\x01");
  // The plan stores the number that Authors gives for the name, not the name itself.
  c.Deletions.push_back({9, 3, DaysAgo(400), plan.Authors.Add("M\xFCller")});
  // One deletion out of 2 messages gives the 50 percent expected in the text form below.
  c.MessagesBefore = 2;
  plan.Conferences.push_back(c);
  const std::string json = PlanToJson(plan);
  // The checks look for fragments, so fields added elsewhere in the JSON do not break them.
  EXPECT_NE(json.find("\"today\":\"2021-07-01\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"description\":\"Grüße\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"from\":\"Re: \\\"Quote\\\"\\\\\",\"to\":\"\\\"Quote\\\"\\\\\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"subjectTitle\":\"Tab\\there\\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"author\":\"Müller\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"totals\":{\"renames\":1,\"merges\":0,\"moves\":0,\"deletions\":1,"
                      "\"removedSubjects\":0}"),
            std::string::npos)
      << json;

  const std::string text = PlanToText(plan, true);
  EXPECT_NE(text.find("Grüße (Konferenz 7): 1 umbenannt, 1 von 2 Nachrichten gelöscht (50 %)"),
            std::string::npos)
      << text;
  // Only the start of the line is compared; the date and what follows it are left open.
  EXPECT_NE(text.find("  Nachricht 9 vom "), std::string::npos) << text;
}

// The printed forms of a large plan go out in pieces, never whole, and stop at the first piece
// refused.
TEST(PlanTextTest, ALargePlanIsWrittenInPiecesAndStopsAtARefusal) {
  TPlan plan;
  plan.Today = kToday;
  plan.Deletion = true;
  TConferencePlan c;
  c.ConferenceId = 1;
  c.Description = "Allgemeines";
  c.MessagesBefore = 20000;
  c.Titles.Set(1, "Foo");
  // 20000 deletions make the output large enough that it has to be split.
  for (std::uint32_t m = 1; m <= 20000; ++m)
    c.Deletions.push_back({m, 1, DaysAgo(400), plan.Authors.Add("Anna")});
  plan.Conferences.push_back(c);
  using TWriter = std::function<bool(const TPlan&, const std::function<bool(std::string_view)>&)>;
  // The two writers take different arguments, so each is wrapped into the same form and paired
  // with the text it must give as a whole.
  const std::pair<TWriter, std::string> forms[] = {
      {[](const TPlan& p, const auto& w) { return WritePlanJson(p, w); }, PlanToJson(plan)},
      {[](const TPlan& p, const auto& w) { return WritePlanText(p, false, w); },
       PlanToText(plan, false)},
  };
  for (const auto& [write, whole] : forms) {
    std::string joined;
    std::size_t pieces = 0, largest = 0;
    EXPECT_TRUE(write(plan, [&](std::string_view piece) {
      ++pieces;
      largest = std::max(largest, piece.size());
      joined += piece;
      return true;
    }));
    // The pieces joined together must equal the whole text, so nothing is lost or doubled where
    // they meet.
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 5u);
    // The bound on the largest piece matters as much as the number of pieces: one huge piece among
    // small ones would still hold nearly all of the plan in memory.
    EXPECT_LT(largest, 200u * 1024);
    std::size_t calls = 0;
    // The comma expression counts the call and then refuses the piece. One call in total shows
    // that the writer does not try again or send a closing part.
    EXPECT_FALSE(write(plan, [&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1u);
  }
}

}  // namespace
}  // namespace fmkeep
