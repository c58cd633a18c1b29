// Subject packing against a real Grail: markers removed from the front of titles, subjects of
// one title merged into the first, the empty ones removed, counting that changes nothing.
#include <gtest/gtest.h>

#include "fmkeep/runs/runs.h"
#include "tests/fmkeep/runs/run_host.h"
#include "tests/fmkeep/runs/scripted_grail.h"

namespace runstest {
namespace {

using fmkeep::RunPacking;

// A conference with the title cases of the marker pass, markers Re: and AW:.
class PackingTest : public RunsTest {
 protected:
  // Nine different titles give subjects 1 to 9, and the message of each carries the same number,
  // so a dump line such as "1/1 'Foo' 1 2" reads: conference 1, subject 1, now holding messages 1
  // and 2. The ids in the expected dumps depend on the order of the titles here.
  void SetUp() override {
    RunsTest::SetUp();
    conference = AddConference("Allgemeines");
    for (const char* title : {"Foo", "Re: Foo", "AW: Re: Foo", "RE: Foo", "Foo (Re: bar)", "   Foo",
                              "Re:", "AW:   ", "Re:  \tBar"})
      Post(conference, title);
    Serve();
    LoadConferences();
    // Given oldest first, so "Re:" comes before "AW:" in list order.
    AddMarkers({"AW:", "Re:"});
  }
  std::uint32_t conference = 0;
};

// One run takes one marker off a title: "AW: Re: Foo" becomes "Re: Foo" and waits for the next
// run. Matching is case-sensitive ("RE: Foo" stays) and only at the very start ("   Foo" and "Foo
// (Re: bar)" stay). Spaces after the marker go with it but a tab does not, hence '\tBar'; "Re:"
// and "AW:   " both end as the empty title and are merged like any other equal pair.
TEST_F(PackingTest, StripsMarkersMergesIntoTheFirstSubjectAndRemovesTheEmptyOnes) {
  const int opens = host.progress_opens;
  EXPECT_EQ(RunPacking(host, counters, true), 2u) << "Re: Foo into Foo, AW: into Re:";
  EXPECT_EQ(Dump(),
            "1/1 'Foo' 1 2\n"
            "1/3 'Re: Foo' 3\n"
            "1/4 'RE: Foo' 4\n"
            "1/5 'Foo (Re: bar)' 5\n"
            "1/6 '   Foo' 6\n"
            "1/7 '' 7 8\n"
            "1/9 '\tBar' 9\n");
  // Subjects 2, 3, 7, 8 and 9 are renamed; only messages 2 and 8 then move, which empties subjects
  // 2 and 8.
  EXPECT_EQ(counters.Renames, 5u);
  EXPECT_EQ(counters.Moves, 2u);
  EXPECT_EQ(counters.SubjectDeletes, 2u);
  EXPECT_EQ(host.executes,
            (std::vector<std::string>{"[delete(subject,2)]", "[delete(subject,8)]"}));
  for (const Poke& p : host.pokes) EXPECT_EQ(p.bytes.size(), p.item == "subject" ? 64u : 96u);
  EXPECT_EQ(host.subject_shows, 1);
  EXPECT_EQ(host.progress_opens, opens + 2) << "the run's, then the empty-subject removal's";
  EXPECT_TRUE(host.told.empty());

  // What the first run left with a marker goes in the second.
  EXPECT_EQ(RunPacking(host, counters, true), 1u);
  EXPECT_EQ(Dump(),
            "1/1 'Foo' 1 2 3\n"
            "1/4 'RE: Foo' 4\n"
            "1/5 'Foo (Re: bar)' 5\n"
            "1/6 '   Foo' 6\n"
            "1/7 '' 7 8\n"
            "1/9 '\tBar' 9\n");
}

// The marker step shows each title as it was before the rename, so the list holds the old titles
// of exactly the five subjects that are renamed.
TEST_F(PackingTest, ProgressTextsNameTheStepsAndTheSubjects) {
  host.program.UseGerman = true;
  host.progress.clear();
  RunPacking(host, counters, true);
  std::vector<std::string> renamed;
  for (const Progress& p : host.progress) {
    if (p.title == "Entferne Antwort-Markierung...") renamed.push_back(p.subject);
    if (p.title != "Aktualisiere Nachrichten...") {
      EXPECT_EQ(p.conference, "Allgemeines");
    }
  }
  EXPECT_EQ(renamed,
            (std::vector<std::string>{"Re: Foo", "AW: Re: Foo", "Re:", "AW:   ", "Re:  \tBar"}));
  // Only the presence of each step is checked, not its order. \xF6 is the single-byte ö, as these
  // texts are not UTF-8.
  const auto titles = host.ProgressTitles();
  for (const char* t : {"Suche Antwort-Markierungen...", "Suche gleiche Themen...",
                        "Themen werden zusammengefasst...", "Suche leere Themen...",
                        "Leere Themen werden gel\xF6scht..."})
    EXPECT_NE(std::find(titles.begin(), titles.end(), t), titles.end()) << t;
}

TEST_F(PackingTest, CountingChangesNothingAndCountsOnlyTitlesAlreadyEqual) {
  const std::string before = Dump();
  EXPECT_EQ(RunPacking(host, counters, false), 0u)
      << "Re: Foo differs from Foo until it is renamed";
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_TRUE(host.executes.empty());
  EXPECT_EQ(host.RequestsOf("subject id,title"), 2) << "read again after the marker search";
  const auto titles = host.ProgressTitles();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Removing Response-Marker..."), 0);
}

// Subjects 1, 4 and 5 now share the title "Foo"; 4 and 5 each have an earlier equal one, which
// gives 2. The first of a group is never counted.
TEST_F(PackingTest, CountingCountsSubjectsWithAnEarlierEqualTitle) {
  RenameOnGrail(4, "Foo");
  RenameOnGrail(5, "Foo");
  host.Model().ResponseList.Flush();
  const std::string before = Dump();
  EXPECT_EQ(RunPacking(host, counters, false), 2u);
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(host.pokes.empty());
  EXPECT_TRUE(host.executes.empty());
}

// Subject 2's record comes back with 48 bytes instead of 64 and subject 3's not at all, so both
// must keep title and message. The dump is searched rather than compared whole because the other
// subjects are still packed.
TEST_F(PackingTest, ARecordTooShortOrMissingIsLeftAlone) {
  host.scripted["subject all id==2"] = std::string(48, 'x');
  host.scripted["subject all id==3"] = std::nullopt;
  host.scripted["message all id==2"] = std::string(7, 'x');
  RunPacking(host, counters, true);
  for (const Poke& p : host.pokes) {
    EXPECT_EQ(p.bytes.size(), p.item == "subject" ? 64u : 96u) << "nothing short was poked";
  }
  const std::string dump = Dump();
  EXPECT_NE(dump.find("1/2 'Re: Foo' 2\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("1/3 'AW: Re: Foo' 3\n"), std::string::npos) << dump;
}

TEST_F(PackingTest, ARecordIsPokedBackWithTheLengthItCameWith) {
  // A longer record than Grail's: Grail refuses it, but the bytes after the title are ours.
  std::string record = *side.Request("subject all id==2");
  record += "tail";
  host.scripted["subject all id==2"] = record;
  RunPacking(host, counters, true);
  ASSERT_FALSE(host.pokes.empty());
  const Poke& p = host.pokes.front();
  EXPECT_EQ(p.item, "subject");
  ASSERT_EQ(p.bytes.size(), record.size());
  EXPECT_EQ(p.bytes.substr(0, 8), record.substr(0, 8));
  // The title starts at offset 8. The length 4 is passed so that the terminating null is compared
  // too; without it the string would end before the null. What follows offset 12, the rest of the
  // longer old title included, must come back unchanged.
  EXPECT_EQ(p.bytes.substr(8, 4), std::string("Foo\0", 4));
  EXPECT_EQ(p.bytes.substr(12), record.substr(12));
}

// Markers that overlap: the first one in list order decides.
struct Overlap {
  const char* name;
  // List order is the reverse of this: the marker added last is tried first. With {"Re:", "Re"}
  // the shorter "Re" wins and "Re: Foo" becomes ": Foo"; the other way round "Re:" wins and leaves
  // "Foo".
  std::vector<std::string> oldest_first;
  const char* title_after;
};

void PrintTo(const Overlap& overlap, std::ostream* os) {
  *os << overlap.name;
}

// RunsTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MarkerOrderTest : public RunsTest, public ::testing::WithParamInterface<Overlap> {};

TEST_P(MarkerOrderTest, TheFirstMarkerInListOrderDecides) {
  const std::uint32_t c = AddConference("Technik");
  Post(c, "Re: Foo");
  Serve();
  LoadConferences();
  AddMarkers(GetParam().oldest_first);
  RunPacking(host, counters, true);
  EXPECT_EQ(Dump(), std::string("1/1 '") + GetParam().title_after + "' 1\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkerOrderTest,
                         ::testing::Values(Overlap{"ReFirst", {"Re:", "Re"}, ": Foo"},
                                           Overlap{"ReColonFirst", {"Re", "Re:"}, "Foo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The merge in the first conference sets off the removal of empty subjects in every selected one:
// subject 7 goes although its conference has Pack off, while subject 8 stays because its
// conference is not selected.
TEST_F(RunsTest, OnlySelectedConferencesWithPackSetArePackedButAllSelectedLoseEmptySubjects) {
  const std::uint32_t packed = AddConference("Packed");
  const std::uint32_t unpacked = AddConference("Selected, not packed");
  const std::uint32_t unselected = AddConference("Packed, not selected");
  for (std::uint32_t c : {packed, unpacked, unselected}) {
    Post(c, "Foo");
    Post(c, "Re: Foo");
  }
  const std::uint32_t gone_b = Post(unpacked, "Empty");
  const std::uint32_t gone_c = Post(unselected, "Empty");
  Serve();
  DeleteOnGrail(gone_b);
  DeleteOnGrail(gone_c);
  LoadConferences();
  AddMarkers({"Re:"});
  Setting(unpacked).Pack = 0;
  Setting(unselected).Selected = 0;
  EXPECT_EQ(RunPacking(host, counters, true), 1u);
  EXPECT_EQ(Dump(),
            "1/1 'Foo' 1 2\n"
            "2/3 'Foo' 3\n"
            "2/4 'Re: Foo' 4\n"
            "3/5 'Foo' 5\n"
            "3/6 'Re: Foo' 6\n"
            "3/8 'Empty'\n");
  // The packed conference and the one that lost only its empty subject.
  EXPECT_EQ(counters.ConferencesTouched, 2u);
}

// Subject 2 is empty, but no titles were merged in this run, so the removal pass does not take
// place and the subject stays.
TEST_F(RunsTest, NoMergeNoEmptySubjectRemoval) {
  const std::uint32_t c = AddConference("Ruhig");
  Post(c, "Foo");
  const std::uint32_t m = Post(c, "Empty");
  Serve();
  DeleteOnGrail(m);
  LoadConferences();
  EXPECT_EQ(RunPacking(host, counters, true), 0u);
  EXPECT_TRUE(host.executes.empty());
  EXPECT_EQ(Dump(), "1/1 'Foo' 1\n1/2 'Empty'\n");
}

// Reply orders Grail never gives (it lists by ascending id), from a scripted server.
class ReplyOrderTest : public RunsTest {
 protected:
  void ServeScripted() {
    ASSERT_TRUE(scripted.Start());
    ASSERT_TRUE(host.Connect());
    LoadConferences();
  }
  ScriptedGrail scripted;
};

TEST_F(ReplyOrderTest, ALaterSubjectMayPointToAnotherLaterOneAndTheNextRunFinishes) {
  // Subjects 5, 3, 4 of one title, in this order: 3 -> 5 and 4 -> 3.
  scripted.AddConference(1, "Unordnung", {5, 3, 4}, "Foo", Sent(2020, 1, 1));
  ServeScripted();
  // Message 3 moves to subject 5 and message 4 to subject 3, so 3 is not empty at the end and only
  // 4 can be deleted.
  EXPECT_EQ(RunPacking(host, counters, true), 2u);
  // The message of 4 waits in 3; 4, now empty, is gone.
  EXPECT_EQ(scripted.Dump(), "1/3 'Foo' 4\n1/5 'Foo' 3 5\n");
  EXPECT_EQ(host.executes, std::vector<std::string>{"[delete(subject,4)]"});
  // Subject 3 still holds message 4; this run moves it to 5 and can then remove 3.
  EXPECT_EQ(RunPacking(host, counters, true), 1u);
  EXPECT_EQ(scripted.Dump(), "1/5 'Foo' 3 4 5\n");
  EXPECT_EQ(RunPacking(host, counters, true), 0u) << "done";
}

// The target is the first subject of the reply, not the lowest id: message 7 goes to subject 10.
TEST_F(ReplyOrderTest, TheSubjectFirstInTheReplyKeepsItsMessages) {
  scripted.AddConference(1, "Zehn", {10, 7}, "Foo", Sent(2020, 1, 1));
  ServeScripted();
  EXPECT_EQ(RunPacking(host, counters, true), 1u);
  EXPECT_EQ(scripted.Dump(), "1/10 'Foo' 7 10\n");
  ASSERT_EQ(host.pokes.size(), 1u);
  EXPECT_EQ(host.pokes[0].item, "message");
  // A message moves by poking its record back with the new subject id at offset 4.
  EXPECT_EQ(grailtest::U32At(host.pokes[0].bytes, 4), 10u);
}

}  // namespace
}  // namespace runstest
