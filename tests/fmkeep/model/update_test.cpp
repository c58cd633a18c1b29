// Fetches from Grail, on-demand loading, limit warnings, reconciliation and the update.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "fake_host.h"
#include "fmkeep/model/fmkeep_cfg.h"
#include "platform/codepage/codepage.h"

namespace {

using namespace fmkeep;
using namespace fmkeep_test;

// Expected when conferences were only added, which includes the first start. The other text is for
// a removed or renamed conference, even if new ones came as well.
constexpr char kAdded[] = "New Conferences have been added !\r\nPlease check your settings !";
constexpr char kModified[] = "The Conferences have been modified !\r\nPlease check your settings !";

// ---- subjects and SameTitleId ---------------------------------------------------------

struct SameTitleCase {
  const char* name;
  // Order matters here: a subject can only point to one that came earlier in the reply.
  std::vector<IdText> reply;
  std::map<std::uint32_t, std::uint32_t> same;  // subject id -> SameTitleId
};
void PrintTo(const SameTitleCase& c, std::ostream* os) {
  *os << c.name << ": subjects";
  for (const IdText& r : c.reply) *os << " " << r.id << " \"" << r.text << "\"";
}

class SameTitle : public FmkeepModel, public ::testing::WithParamInterface<SameTitleCase> {};

// The conference is not in the model's list. It is given the model itself, which lets GetSubjects
// fetch the reply when the loop first asks for it.
TEST_P(SameTitle, PointsToTheFirstEqualTitleTakenInBefore) {
  TConference conference(4, "Conf", &model);
  host.replies[SubjectItem(4)] = SubjectReply(GetParam().reply);
  std::map<std::uint32_t, std::uint32_t> same;
  for (const TSubject& s : conference.GetSubjects()) same[s.Id] = s.SameTitleId;
  EXPECT_EQ(same, GetParam().same);
  // The conference's answer must agree with the ids just collected: true as soon as one subject
  // has something other than kNoId.
  EXPECT_EQ(conference.HasSameTitleSubject(),
            std::any_of(same.begin(), same.end(), [](auto& p) { return p.second != kNoId; }));
}

// In three_of_four, 7 comes first and points nowhere, 3 finds 7, and 9 finds 3. With several equal
// titles already there, the lowest id is taken and not the earliest arrival. Titles are compared
// with their letter case, and two empty titles count as equal.
INSTANTIATE_TEST_SUITE_P(
    Model, SameTitle,
    ::testing::Values(
        SameTitleCase{"three_of_four",
                      {{7, "Foo"}, {3, "Foo"}, {9, "Foo"}, {5, "Bar"}},
                      {{3, 7}, {5, kNoId}, {7, kNoId}, {9, 3}}},
        SameTitleCase{"letter_case_differs",
                      {{1, "Foo"}, {2, "foo"}, {3, "FOO"}},
                      {{1, kNoId}, {2, kNoId}, {3, kNoId}}},
        SameTitleCase{
            "later_points_to_later", {{5, "X"}, {3, "X"}, {4, "X"}}, {{3, 5}, {4, 3}, {5, kNoId}}},
        SameTitleCase{"descending_pair", {{10, "Foo"}, {7, "Foo"}}, {{7, 10}, {10, kNoId}}},
        SameTitleCase{"empty_titles", {{2, ""}, {1, ""}}, {{1, 2}, {2, kNoId}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Subject 3 gets 7 as its SameTitleId because 7 came before it with the same title. The messages
// are fetched later and still carry that value.
TEST_F(FmkeepModel, MessagesCopyTheirSubjectsSameTitleId) {
  TConference conference(4, "Conf", &model);
  host.replies[SubjectItem(4)] = SubjectReply({{7, "Foo"}, {3, "Foo"}});
  host.replies[MessageItem(3)] = MessageReply({{30, 100}, {31, 50}});
  // The first access fetches the subjects; MessageCount below does the same for the messages, and
  // GetMessages then uses what is there.
  TSubject* subject = conference.FindSubject(3);
  ASSERT_NE(subject, nullptr);
  ASSERT_EQ(subject->MessageCount(), 2u);
  for (const TMessage& m : subject->GetMessages()) {
    EXPECT_EQ(m.SameTitleId, 7u);
    EXPECT_EQ(m.ConferenceId, 4u);
  }
  EXPECT_EQ(subject->Messages.At(0).Id, 31u);  // ascending Sent
}

// ---- limit warnings -------------------------------------------------------------------

enum class Kind { kConferences, kSubjects, kMessages };

struct LimitCase {
  const char* name;
  Kind kind;
  std::uint32_t count;
  // Handed to the load call; false must keep the box away even at the maximum.
  bool warn;
  bool german;
  const char* box;  // UTF-8; null: no box
};
void PrintTo(const LimitCase& c, std::ostream* os) {
  // Indexed by the value of Kind, so the names must stand in the order of the enum.
  static const char* const kKinds[] = {"conferences", "subjects", "messages"};
  *os << c.name << ": " << c.count << " " << kKinds[static_cast<int>(c.kind)]
      << (c.warn ? ", warns" : ", no warning") << (c.german ? " (German)" : "");
}

class LimitWarning : public FmkeepModel, public ::testing::WithParamInterface<LimitCase> {};

// The warning depends on the count being equal to the maximum. One record less and one record more
// both stay silent, so a check for "at least" would fail here.
TEST_P(LimitWarning, ShownOnlyAtTheMaximumAndAfterAllRecords) {
  const LimitCase& c = GetParam();
  host.program.UseGerman = c.german;
  TConference conference(1, "Conf", &model);
  TSubject subject(conference, 2, "Subj", kNoId);
  std::vector<IdText> texts;
  std::vector<IdSent> sents;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    // Ids are unique, while titles repeat every seven records and Sent values every five. The
    // full-size lists are thus built with many ties, and none of the records may be lost.
    texts.push_back({i + 1, "t" + std::to_string(i % 7)});
    sents.push_back({i + 1, i % 5});
  }
  switch (c.kind) {
    case Kind::kConferences:
      host.replies[kConferenceItem] = ConferenceReply(texts);
      // Reports the length of the list at the moment it is called. The answer is found with the
      // box later and shows how far loading had come.
      host.probe = [this] { return std::to_string(model.ConferenceList.Count()); };
      EXPECT_TRUE(model.UpdateConferences(c.warn));
      break;
    case Kind::kSubjects:
      host.replies[SubjectItem(1)] = SubjectReply(texts);
      host.probe = [&conference] { return std::to_string(conference.Subjects.Count()); };
      model.LoadSubjects(conference, c.warn);
      // Reaching the maximum does not make the load a failure: the subjects still count as loaded.
      EXPECT_EQ(conference.SubjectsLoaded, 1);
      break;
    case Kind::kMessages:
      host.replies[MessageItem(2)] = MessageReply(sents);
      host.probe = [&subject] { return std::to_string(subject.Messages.Count()); };
      model.LoadMessages(subject, c.warn);
      EXPECT_EQ(subject.MessagesLoaded, 1);
      break;
  }
  // A silent case must not beep either.
  if (!c.box) {
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.beeps.empty());
    return;
  }
  ASSERT_EQ(host.boxes.size(), 1u);
  // The expected text is UTF-8 in the source but is shown in code page 1252, which matters for the
  // German umlauts.
  EXPECT_EQ(host.boxes[0].text, platform::Utf8ToCp1252(c.box));
  EXPECT_EQ(host.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
  // For 1008 conferences this must be "1008": a box shown during loading would have seen a smaller
  // number.
  EXPECT_EQ(host.boxes[0].probe, std::to_string(c.count));
  EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
}

constexpr char kMoreConf[] = "Possible your System contains\r\nmore Conferences than shown !";
constexpr char kMoreSubj[] = "Possible the Conference contains\r\nmore Subjects than shown !";
constexpr char kMoreMsg[] = "Possible the Subject contains\r\nmore Messages than shown !";

// Each kind is tried one below, at and one above its maximum (1008, 1456 and 8191), then at the
// maximum without warning and in German.
INSTANTIATE_TEST_SUITE_P(
    Model, LimitWarning,
    ::testing::Values(
        LimitCase{"conf_1007", Kind::kConferences, 1007, true, false, nullptr},
        LimitCase{"conf_1008", Kind::kConferences, 1008, true, false, kMoreConf},
        LimitCase{"conf_1009", Kind::kConferences, 1009, true, false, nullptr},
        LimitCase{"conf_1008_quiet", Kind::kConferences, 1008, false, false, nullptr},
        LimitCase{"conf_1008_german", Kind::kConferences, 1008, true, true,
                  "Eventuell enthält Ihr System\r\nmehr Konferenzen als angezeigt werden !"},
        LimitCase{"subj_1455", Kind::kSubjects, 1455, true, false, nullptr},
        LimitCase{"subj_1456", Kind::kSubjects, 1456, true, false, kMoreSubj},
        LimitCase{"subj_1457", Kind::kSubjects, 1457, true, false, nullptr},
        LimitCase{"subj_1456_quiet", Kind::kSubjects, 1456, false, false, nullptr},
        LimitCase{"subj_1456_german", Kind::kSubjects, 1456, true, true,
                  "Eventuell enthält die Konferenz\r\nmehr Themen als angezeigt werden !"},
        LimitCase{"msg_8190", Kind::kMessages, 8190, true, false, nullptr},
        LimitCase{"msg_8191", Kind::kMessages, 8191, true, false, kMoreMsg},
        LimitCase{"msg_8192", Kind::kMessages, 8192, true, false, nullptr},
        LimitCase{"msg_8191_quiet", Kind::kMessages, 8191, false, false, nullptr},
        LimitCase{"msg_8191_german", Kind::kMessages, 8191, true, true,
                  "Eventuell enthält das Thema\r\nmehr Nachrichten als angezeigt werden !"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same full message list is fetched twice, first with AutoExecute on and then with it off.
// Only the second fetch may show the box, because nobody is there to answer it in an unattended
// run.
TEST_F(FmkeepModel, UnattendedOnDemandFetchDoesNotWarn) {
  std::vector<IdSent> sents;
  for (std::uint32_t i = 0; i < kMaxMessages; ++i) sents.push_back({i, i});
  host.replies[SubjectItem(1)] = SubjectReply({{2, "S"}});
  host.replies[MessageItem(2)] = MessageReply(sents);
  TConference conference(1, "Conf", &model);
  host.program.AutoExecute = true;
  EXPECT_EQ(conference.MessageTotal(), kMaxMessages);
  EXPECT_TRUE(host.boxes.empty());
  host.program.AutoExecute = false;
  // Clearing the flag makes the next MessageCount ask Grail again; otherwise it would answer from
  // the loaded list and there would be no occasion to warn.
  conference.Subjects.At(0).MessagesLoaded = 0;
  conference.Subjects.At(0).MessageCount();
  EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kMoreMsg});
}

// ---- on-demand operations -------------------------------------------------------------

TEST_F(FmkeepModel, SubjectsAreFetchedOnceAfterAReply) {
  TConference conference(1, "Conf", &model);
  host.replies[SubjectItem(1)] = SubjectReply({{2, "S"}, {1, "T"}});
  EXPECT_EQ(conference.SubjectCount(), 2u);
  EXPECT_EQ(conference.FindSubject(1)->TitleText(), "T");
  EXPECT_EQ(conference.FindSubject(3), nullptr);
  // Four questions were possible after one fetch: the count, a hit and a miss are all answered
  // from the loaded list. A miss in particular must not start another request.
  EXPECT_EQ(host.RequestsOf(SubjectItem(1)), 1);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress[0].title, "Updating Subjects...");
  EXPECT_EQ(host.progress[0].conference, "Conf");
}

// No reply is set for the messages of subject 2. MessagesLoaded stays 0, so each MessageCount
// tries again, which gives two requests for two calls.
TEST_F(FmkeepModel, FailedMessageFetchAnswersZeroAndAsksAgain) {
  TConference conference(1, "Conf", &model);
  host.replies[SubjectItem(1)] = SubjectReply({{2, "S"}});
  // The reference stays good because the subjects are loaded by now and no later call here fetches
  // them again.
  TSubject& subject = conference.GetSubjects().At(0);
  EXPECT_EQ(subject.MessageCount(), 0u);
  EXPECT_EQ(subject.MessageCount(), 0u);
  EXPECT_EQ(host.RequestsOf(MessageItem(2)), 2);
  EXPECT_EQ(subject.MessagesLoaded, 0);
  // IsEmpty has to look at the loaded flag as well as the count, for the list does hold no
  // messages at this point.
  EXPECT_FALSE(subject.IsEmpty()) << "an unread subject must not count as empty";
  EXPECT_FALSE(conference.HasEmptySubject());
}

// LoadSubjects asks Grail even when the subjects are loaded. Without a reply the old subject is
// gone but the flag stays 1, so the SubjectCount after it answers 0 without a third request.
TEST_F(FmkeepModel, RefetchWithoutReplyKeepsTheLoadedFlag) {
  TConference conference(1, "Conf", &model);
  host.replies[SubjectItem(1)] = SubjectReply({{2, "S"}});
  ASSERT_EQ(conference.SubjectCount(), 1u);
  host.replies.clear();
  model.LoadSubjects(conference, false);
  EXPECT_EQ(conference.SubjectsLoaded, 1);
  EXPECT_EQ(conference.SubjectCount(), 0u);
  EXPECT_EQ(host.RequestsOf(SubjectItem(1)), 2);
}

// A conference without subjects has nothing left to load and answers true.
TEST_F(FmkeepModel, AllMessagesLoadedFetchesSubjectsOnly) {
  TConference empty(1, "Empty", &model);
  host.replies[SubjectItem(1)] = SubjectReply({});
  EXPECT_TRUE(empty.AllMessagesLoaded());

  TConference full(2, "Full", &model);
  host.replies[SubjectItem(2)] = SubjectReply({{5, "A"}, {6, "B"}});
  host.replies[MessageItem(5)] = MessageReply({{50, 1}});
  host.replies[MessageItem(6)] = MessageReply({{60, 1}});
  EXPECT_FALSE(full.AllMessagesLoaded());
  EXPECT_EQ(host.RequestsOf(SubjectItem(2)), 1);
  // The question may fetch subjects but no messages, or asking it would make it true. MessageTotal
  // then fetches both lists, 1 + 1 = 2.
  EXPECT_EQ(host.RequestsOf(MessageItem(5)), 0);
  EXPECT_EQ(full.MessageTotal(), 2u);
  EXPECT_TRUE(full.AllMessagesLoaded());
}

// Subject 1 has a message and subject 2 has none, which settles the answer, so subject 3 is not
// asked for. A reply with count zero counts as loaded and empty, unlike a reply that does not
// come.
TEST_F(FmkeepModel, HasEmptySubjectStopsAtTheFirstEmptyOne) {
  TConference conference(1, "Conf", &model);
  host.replies[SubjectItem(1)] = SubjectReply({{1, "A"}, {2, "B"}, {3, "C"}});
  host.replies[MessageItem(1)] = MessageReply({{10, 1}});
  host.replies[MessageItem(2)] = MessageReply({});
  host.replies[MessageItem(3)] = MessageReply({});
  EXPECT_TRUE(conference.HasEmptySubject());
  EXPECT_EQ(host.RequestsOf(MessageItem(2)), 1);
  EXPECT_EQ(host.RequestsOf(MessageItem(3)), 0);
}

// The subject is built by hand, so this is a single fetch: one progress step, opened once, naming
// both the conference and the subject, with its title in the chosen language.
TEST_F(FmkeepModel, MessageFetchShowsWhereItIs) {
  TConference conference(1, "Conf", &model);
  TSubject subject(conference, 2, "Subj", kNoId);
  host.program.UseGerman = true;
  host.replies[MessageItem(2)] = MessageReply({});
  model.LoadMessages(subject, true);
  ASSERT_EQ(host.progress.size(), 1u);
  EXPECT_EQ(host.progress[0].title, "Aktualisiere Nachrichten...");
  EXPECT_EQ(host.progress[0].conference, "Conf");
  EXPECT_EQ(host.progress[0].subject, "Subj");
  EXPECT_EQ(host.progress_opens, 1);
}

// The flag stays 0 as if no reply had come. If it were set, the subject would pass for an empty
// one although Grail spoke of three messages.
TEST_F(FmkeepModel, ShortMessageReplyKeepsWhatCameButIsNotLoaded) {
  TConference conference(1, "Conf", &model);
  TSubject subject(conference, 2, "Subj", kNoId);
  host.replies[MessageItem(2)] = MessageReply({}, 3);  // promises three, sends none
  model.LoadMessages(subject, true);
  EXPECT_EQ(subject.Messages.Count(), 0u);
  EXPECT_EQ(subject.MessagesLoaded, 0);
  EXPECT_FALSE(subject.IsEmpty());
}

// ---- conference update ----------------------------------------------------------------

struct ConferenceUpdateCase {
  const char* name;
  // No value means that Grail gives no data, which is a failure; a reply with count zero is a
  // success with an empty list.
  std::optional<std::string> reply;
  bool result;
  // The figure from the reply, which may be higher than the number of conferences held: 2 against
  // 1 in the short case.
  std::uint32_t conference_count;
  std::vector<std::uint32_t> ids;
};
void PrintTo(const ConferenceUpdateCase& c, std::ostream* os) {
  *os << c.name << ": reply of "
      << (c.reply ? std::to_string(c.reply->size()) + " bytes" : std::string("no data"))
      << (c.result ? ", taken" : ", not taken") << ", " << c.conference_count << " conferences";
}

class ConferenceUpdate : public FmkeepModel,
                         public ::testing::WithParamInterface<ConferenceUpdateCase> {};

TEST_P(ConferenceUpdate, ReplacesTheList) {
  const ConferenceUpdateCase& c = GetParam();
  // This conference must be gone in every case, also when no reply comes.
  ASSERT_TRUE(model.ConferenceList.Add(std::make_unique<TConference>(99, "Old")));
  if (c.reply) host.replies[kConferenceItem] = *c.reply;
  // A value that no case expects, so the check shows that the count is written each time, even
  // when it becomes 0.
  model.View.ConferenceCount = 1234;
  EXPECT_EQ(model.UpdateConferences(true), c.result);
  EXPECT_EQ(model.View.ConferenceCount, c.conference_count);
  std::vector<std::uint32_t> ids;
  for (const TConference& conf : model.ConferenceList) ids.push_back(conf.Id);
  EXPECT_EQ(ids, c.ids);
  // A failed fetch is reported through the return value, without a box.
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress[0].title, "Updating Conferences...");
}

// The short reply shows the three results apart: the one whole conference is kept, the count is
// the 2 that was promised, and the return value is false.
INSTANTIATE_TEST_SUITE_P(
    Model, ConferenceUpdate,
    ::testing::Values(
        ConferenceUpdateCase{"sorted", ConferenceReply({{3, "C"}, {1, "A"}}), true, 2, {1, 3}},
        ConferenceUpdateCase{"count_zero", ConferenceReply({}), true, 0, {}},
        ConferenceUpdateCase{"no_reply", std::nullopt, false, 0, {}},
        ConferenceUpdateCase{"short", ConferenceReply({{3, "C"}}, 2), false, 2, {3}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reconciliation through the update ------------------------------------------------

struct SettingRow {
  std::uint32_t id;
  std::string description;
  // The same order as the last three constructor arguments of TConfSetting; the rows in the tables
  // rely on it.
  std::uint16_t pack, days, selected;
  bool operator==(const SettingRow&) const = default;
};

void PrintTo(const SettingRow& r, std::ostream* os) {
  *os << "{" << r.id << " '" << r.description << "' " << r.pack << " " << r.days << " "
      << r.selected << "}";
}

// Builds the file content through a real list and EncodeSettings, so rows given in any order come
// out sorted by id. Each conference ends with its loop pass, before the list is encoded, so the
// bytes must come from what the setting itself holds.
std::string SettingsBytes(const std::vector<SettingRow>& rows) {
  TSettingList list;
  for (const SettingRow& r : rows) {
    TConference c(r.id, r.description);
    list.Add(std::make_unique<TConfSetting>(c, r.pack, r.days, r.selected));
  }
  return EncodeSettings(list);
}

// The way back from a list to plain rows, for comparing and printing.
std::vector<SettingRow> Rows(const TSettingList& list) {
  std::vector<SettingRow> rows;
  for (const TConfSetting& s : list)
    rows.push_back(
        {s.ConferenceId, std::string(s.DescriptionText()), s.Pack, s.MaxAgeDays, s.Selected});
  return rows;
}

// Answers 0 for a file that does not exist. Comparing the number before and after shows a file put
// in place of the old one even if its bytes are the same, which a comparison of the content would
// miss.
ino_t Inode(const std::filesystem::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct ReconcileCase {
  const char* name;
  // An empty vector would be a file without settings, which is a different start from having no
  // file.
  std::optional<std::vector<SettingRow>> file;  // none: no FMKEEP.CFG
  std::vector<IdText> conferences;
  const char* box;  // null: none, and nothing saved
  std::vector<SettingRow> settings;
};
void PrintTo(const ReconcileCase& c, std::ostream* os) {
  *os << c.name << ": "
      << (c.file ? std::to_string(c.file->size()) + " settings in the file"
                 : std::string("no FMKEEP.CFG"))
      << ", " << c.conferences.size() << " conferences from Grail";
}

class Reconcile : public FmkeepModel, public ::testing::WithParamInterface<ReconcileCase> {};

// Runs the whole update: the settings are read from the file, compared with Grail's conferences,
// and saved if anything changed. The values in host.program become the settings of new
// conferences: pack 1, 30 days, not selected.
TEST_P(Reconcile, UpdateKeepsSettingsInStepWithTheConferences) {
  const ReconcileCase& c = GetParam();
  host.program.PackSubjects = true;
  host.program.Days = 30;
  // Switched on so that its change to false can be seen when conferences were added or modified;
  // without changes it must stay on.
  host.program.AutoExecute = true;
  if (c.file) {
    ASSERT_TRUE(zeltest::WriteFile(Cfg(), SettingsBytes(*c.file)));
  }
  const ino_t before = Inode(Cfg());
  host.replies[kConferenceItem] = ConferenceReply(c.conferences);
  // Set beforehand so that the update has to clear it, with or without a save.
  model.View.Modified = true;

  model.UpdateDatabase();

  EXPECT_EQ(Rows(model.SettingList), c.settings);
  EXPECT_FALSE(model.View.Modified);
  EXPECT_GE(fills, 1);
  EXPECT_FALSE(model.Failed());
  // Nothing changed, so the file must not be written again and the unattended run goes on.
  if (!c.box) {
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(Inode(Cfg()), before) << "saved although nothing changed";
    EXPECT_TRUE(host.program.AutoExecute);
    return;
  }
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, c.box);
  EXPECT_EQ(host.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
  EXPECT_FALSE(host.program.AutoExecute) << "an unattended start must stop and show the window";
  // The new settings are on disk at once, without the user saving them.
  EXPECT_EQ(zeltest::ReadFile(Cfg()), SettingsBytes(c.settings));
}

// Known conferences keep their values (0, 7, 1), and new ones get the defaults (1, 30, 0). In
// "renamed" the id is the same but "A" became "a": the old setting is not carried over, and its 7
// days become 30.
INSTANTIATE_TEST_SUITE_P(Model, Reconcile,
                         ::testing::Values(ReconcileCase{"first_start",
                                                         std::nullopt,
                                                         {{2, "B"}, {1, "A"}},
                                                         kAdded,
                                                         {{1, "A", 1, 30, 0}, {2, "B", 1, 30, 0}}},
                                           ReconcileCase{"added",
                                                         std::vector<SettingRow>{{1, "A", 0, 7, 1}},
                                                         {{1, "A"}, {2, "B"}},
                                                         kAdded,
                                                         {{1, "A", 0, 7, 1}, {2, "B", 1, 30, 0}}},
                                           ReconcileCase{"removed_and_added",
                                                         std::vector<SettingRow>{{1, "A", 0, 7, 1},
                                                                                 {2, "B", 0, 8, 1}},
                                                         {{1, "A"}, {3, "C"}},
                                                         kModified,
                                                         {{1, "A", 0, 7, 1}, {3, "C", 1, 30, 0}}},
                                           ReconcileCase{"renamed",
                                                         std::vector<SettingRow>{{1, "A", 0, 7, 1}},
                                                         {{1, "a"}},
                                                         kModified,
                                                         {{1, "a", 1, 30, 0}}},
                                           ReconcileCase{"unchanged",
                                                         std::vector<SettingRow>{{1, "A", 0, 7, 1}},
                                                         {{1, "A"}},
                                                         nullptr,
                                                         {{1, "A", 0, 7, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FmkeepModel, GermanReconcileMessage) {
  host.program.UseGerman = true;
  host.replies[kConferenceItem] = ConferenceReply({{1, "A"}});
  model.UpdateDatabase();
  EXPECT_EQ(host.BoxTexts(),
            std::vector<std::string>{platform::Utf8ToCp1252(
                "Es wurden neue Konferenzen erstellt !\r\nBitte überprüfen Sie Ihre "
                "Einstellungen.")});
}

TEST_F(FmkeepModel, ReconcileWhoseSaveFailsLeavesTheListModified) {
  // A plain file stands where the path needs a directory. Opening or creating anything below it
  // fails, whatever rights the user running the test has.
  ASSERT_TRUE(zeltest::WriteFile(home.path() / "plain", "not a directory"));
  host.program.ConfigPath = (home.path() / "plain" / "FMKEEP.CFG").string();
  host.replies[kConferenceItem] = ConferenceReply({{1, "A"}});
  model.UpdateDatabase();
  // The failed save is reported first, then the added conferences; one message does not replace
  // the other.
  ASSERT_EQ(host.boxes.size(), 2u);
  // rfind with position 0 tests for the start of the text only, since what follows depends on the
  // test's directory.
  EXPECT_EQ(host.boxes[0].text.rfind("The settings file could not be saved:\r\n", 0), 0u);
  EXPECT_EQ(host.boxes[1].text, kAdded);
  EXPECT_TRUE(model.View.Modified) << "the close check must offer to save again";
  EXPECT_EQ(model.SettingList.Count(), 1u);
}

// The setting is made from another conference object than the one in the list, so the match rests
// on id and description and not on the pointer. Its 90 days play no part in it.
TEST_F(FmkeepModel, NothingToReconcileSavesNothing) {
  TConference c(1, "A");
  ASSERT_TRUE(model.ConferenceList.Add(std::make_unique<TConference>(1, "A")));
  ASSERT_TRUE(model.SettingList.Add(std::make_unique<TConfSetting>(c, 0, 90, 0)));
  EXPECT_FALSE(model.ReconcileSettings());
  EXPECT_FALSE(std::filesystem::exists(Cfg()));
  EXPECT_TRUE(host.boxes.empty());
}

// Both ways for the conference list to fail: no data, or a reply that promises two conferences and
// brings one.
struct FailedUpdateCase {
  const char* name;
  std::optional<std::string> reply;
};
void PrintTo(const FailedUpdateCase& c, std::ostream* os) {
  *os << c.name << ": "
      << (c.reply ? std::to_string(c.reply->size()) + " bytes of reply" : std::string("no data"));
}

class FailedUpdate : public FmkeepModel, public ::testing::WithParamInterface<FailedUpdateCase> {};

// With the short reply only conference 1 is known. Reconciling against that list would drop the
// setting of conference 2, so the update must skip it and leave the file as it is. The settings
// are still read into the list.
TEST_P(FailedUpdate, KeepsTheStoredSettings) {
  const std::string stored = SettingsBytes({{1, "A", 1, 5, 1}, {2, "B", 0, 6, 0}});
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), stored));
  if (GetParam().reply) host.replies[kConferenceItem] = *GetParam().reply;
  // Also asks for everything to be loaded, so the failure is met with that option on.
  host.program.UpdateAlways = true;

  model.UpdateDatabase();

  EXPECT_EQ(zeltest::ReadFile(Cfg()), stored);
  EXPECT_EQ(Rows(model.SettingList),
            (std::vector<SettingRow>{{1, "A", 1, 5, 1}, {2, "B", 0, 6, 0}}));
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_GE(fills, 1);
}

INSTANTIATE_TEST_SUITE_P(Model, FailedUpdate,
                         ::testing::Values(FailedUpdateCase{"no_reply", std::nullopt},
                                           FailedUpdateCase{"short_reply",
                                                            ConferenceReply({{1, "A"}}, 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first update reads 7 days. The change to 100 is never saved, so the second update reads 7
// from the file again, and with the change gone Modified must be false.
TEST_F(FmkeepModel, UnsavedChangesAreReplacedByTheFile) {
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), SettingsBytes({{1, "A", 0, 7, 0}})));
  host.replies[kConferenceItem] = ConferenceReply({{1, "A"}});
  model.UpdateDatabase();
  model.SettingList.At(0).MaxAgeDays = 100;
  model.View.Modified = true;
  model.UpdateDatabase();
  EXPECT_EQ(model.SettingList.At(0).MaxAgeDays, 7);
  EXPECT_FALSE(model.View.Modified);
}

// The update replaces the lists, so pointers into them would be left dangling. No reply is set,
// which shows that they are cleared even when the fetch fails.
TEST_F(FmkeepModel, UpdateClearsTheCurrentConference) {
  model.View.CurrentId = 5;
  // The address of host only serves as something that is not null; the update may overwrite these
  // pointers but not follow them.
  model.View.CurrentConference = reinterpret_cast<TConference*>(&host);
  model.View.CurrentSetting = reinterpret_cast<TConfSetting*>(&host);
  model.UpdateDatabase();
  EXPECT_EQ(model.View.CurrentId, kNoId);
  EXPECT_EQ(model.View.CurrentConference, nullptr);
  EXPECT_EQ(model.View.CurrentSetting, nullptr);
}

// Conferences, subjects and messages are fetched by nested calls, yet the dialog opens once for
// all of them, and each of the three message lists is asked for once.
TEST_F(FmkeepModel, UpdateAlwaysLoadsEverythingUnderOneProgressDialog) {
  host.program.UpdateAlways = true;
  host.replies[kConferenceItem] = ConferenceReply({{1, "A"}, {2, "B"}});
  host.replies[SubjectItem(1)] = SubjectReply({{10, "x"}, {11, "y"}});
  host.replies[SubjectItem(2)] = SubjectReply({{20, "z"}});
  for (std::uint32_t s : {10u, 11u, 20u}) host.replies[MessageItem(s)] = MessageReply({{s, s}});
  model.UpdateDatabase();
  for (std::uint32_t s : {10u, 11u, 20u}) EXPECT_EQ(host.RequestsOf(MessageItem(s)), 1);
  EXPECT_EQ(host.progress_opens, 1);
  // This question fetches no messages itself, so a true answer shows that the update had loaded
  // them.
  for (TConference& c : model.ConferenceList) EXPECT_TRUE(c.AllMessagesLoaded());
}

// Loading everything asks Grail for the message lists of up to 32 subjects at once, those not
// loaded yet, and then takes them one by one in the same order; what is left ahead at the end
// of a conference is dropped. A lone subject is simply asked.
TEST_F(FmkeepModel, LoadEverythingAsksTheMessageListsAheadInTheOrderItTakesThem) {
  // Seventy subjects, more than two batches can hold.
  std::vector<IdText> many;
  for (std::uint32_t s = 100; s < 170; ++s) many.push_back({s, "t" + std::to_string(s)});
  host.replies[kConferenceItem] = ConferenceReply({{1, "A"}, {2, "B"}});
  host.replies[SubjectItem(1)] = SubjectReply(many);
  host.replies[SubjectItem(2)] = SubjectReply({{200, "z"}});
  for (std::uint32_t s = 100; s < 170; ++s) host.replies[MessageItem(s)] = MessageReply({{s, s}});
  host.replies[MessageItem(200)] = MessageReply({{200, 200}});
  model.UpdateDatabase();
  // Loads the subjects of conference 1 and the messages of 105 beforehand. The subjects need no
  // request later, and 105 must be left out, which leaves 69 message lists.
  ASSERT_EQ(model.ConferenceList.Find(1)->FindSubject(105)->MessageCount(), 1u);
  // Forgets the calls made so far, so only those of LoadEverything are compared.
  host.calls.clear();
  host.ahead.clear();

  model.LoadEverything();
  std::vector<std::vector<std::string>> batches;
  for (std::uint32_t s = 100; s < 170; ++s) {
    if (s == 105) continue;
    // Starts a new batch when the last one is full: 69 items give 32, 32 and 5.
    if (batches.empty() || batches.back().size() == 32) batches.emplace_back();
    batches.back().push_back(MessageItem(s));
  }
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(host.ahead, batches);
  std::vector<std::string> want;
  for (const std::vector<std::string>& batch : batches) {
    // Each batch is announced and then taken completely before the next one is announced.
    want.push_back("ahead " + std::to_string(batch.size()));
    for (const std::string& item : batch) want.push_back("request " + item);
  }
  // The drop comes when conference 1 is finished, before the first request for conference 2.
  // Conference 2 has a single subject, so its log shows neither an announcement nor a drop.
  want.push_back("drop");
  want.push_back("request " + SubjectItem(2));
  want.push_back("request " + MessageItem(200));
  EXPECT_EQ(host.calls, want);
  for (TConference& c : model.ConferenceList) EXPECT_TRUE(c.AllMessagesLoaded());
}

}  // namespace
