// FMKEEP.CFG: exact bytes, loading, damaged files and failing saves.

#include "fmkeep/model/fmkeep_cfg.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "fake_host.h"
#include "platform/codepage/codepage.h"

namespace {

using namespace fmkeep;
using namespace fmkeep_test;

// The message for a damaged file kept as BACKUP.
std::string DamagedText(const std::filesystem::path& backup) {
  // The configuration file's name is fixed text, while the backup path varies. The lower case runs
  // of BackupName therefore still expect FMKEEP.CFG here, although their file is called
  // fmkeep.cfg.
  return "The settings file FMKEEP.CFG was damaged and has been kept as " + backup.string() +
         ".\r\nThe program ends; the next start makes new settings.";
}

// Returns void because gtest's ASSERT macros leave the enclosing function with a plain return. A
// failed Add therefore ends only this helper, and the calling test goes on.
void AddSetting(TSettingList& list, std::uint32_t id, const std::string& description,
                std::uint16_t pack = 0, std::uint16_t days = 90, std::uint16_t selected = 0) {
  TConference c(id, description);
  ASSERT_TRUE(list.Add(std::make_unique<TConfSetting>(c, pack, days, selected)));
}

// Gives the bytes of one setting without a file header, so tests can join records in an order or
// number that the settings list itself would not produce.
std::string Record(std::uint32_t id, const std::string& description) {
  TSettingList one;
  AddSetting(one, id, description);
  // The bytes come from the program's own encoder. Only OneSettingSavesTheDocumentedRecord
  // compares a record with literal bytes, so the other tests lean on that one for the layout.
  return EncodeSettings(one).substr(kSettingsHeaderSize);
}

// The count is passed in separately from the records, which lets a test claim more records than
// follow.
std::string Header(std::uint32_t count) {
  // The length 5 is needed because the literal holds zero bytes; without it the string would end
  // after the third byte.
  std::string h(":\x01\x01\x00\x00", 5);
  PutU32(h, count);
  return h;
}

// An empty list still writes the five fixed bytes and a four-byte count of 0. A successful save
// clears Modified and leaves the wait depth at 0 again.
TEST_F(FmkeepModel, EmptyListSavesNineBytes) {
  model.View.Modified = true;
  ASSERT_TRUE(model.SaveSettings());
  EXPECT_EQ(zeltest::ReadFile(Cfg()), std::string("\x3A\x01\x01\x00\x00\x00\x00\x00\x00", 9));
  EXPECT_FALSE(model.View.Modified);
  EXPECT_EQ(host.wait_depth, 0);
}

// Pins the file format byte by byte. A change that breaks this test also makes settings files
// already on disk unreadable or misread.
TEST_F(FmkeepModel, OneSettingSavesTheDocumentedRecord) {
  AddSetting(model.SettingList, 5, "Seven77", 1, 90, 0);
  ASSERT_TRUE(model.SaveSettings());
  std::string expected = std::string(":\x01\x01\x00\x00\x01\x00\x00\x00", 9);
  // A record opens with its tag and a bracket, then the length of the class name as four bytes,
  // low byte first: 0x0C is 12, the letters in TConfSetting.
  expected += std::string("\x02\x5B\x0C\x00\x00\x00", 6) + "TConfSetting";
  // Two four-byte numbers follow, low byte first: the class version 1 and the conference id 5.
  expected += std::string("\x01\x00\x00\x00\x05\x00\x00\x00", 8);
  // The description field has a fixed width of 61 bytes. Seven77 takes 7 of them and 54 zeros fill
  // the rest, so 60 characters fit with a terminator.
  expected += "Seven77" + std::string(54, '\0');
  // Pack 1, the age limit 0x5A, which is 90 days, and Selected 0 take two bytes each; the closing
  // bracket ends the record.
  expected += std::string("\x01\x00\x5A\x00\x00\x00\x5D", 7);
  const std::string written = zeltest::ReadFile(Cfg());
  // The header takes 9 bytes and the record 1 + 1 + 4 + 12 + 4 + 4 + 61 + 6 + 1 = 94, which gives
  // 103.
  EXPECT_EQ(written.size(), 103u);
  EXPECT_EQ(written, expected);
}

TEST_F(FmkeepModel, SavedSettingsLoadBackInAnyOrder) {
  // The records stand in the order 9, 2, 5. Loading has to sort them by conference id, and the
  // save further down writes them back as 2, 5, 9.
  const std::string bytes = Header(3) + Record(9, "Nine") + Record(2, "Two") + Record(5, "Five");
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), bytes));
  model.View.Modified = true;
  ASSERT_EQ(model.LoadSettings(), TLoadSettingsResult::kLoaded);
  std::vector<std::uint32_t> ids;
  for (const TConfSetting& s : model.SettingList) ids.push_back(s.ConferenceId);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 5, 9}));
  EXPECT_EQ(model.SettingList.Find(5)->DescriptionText(), "Five");
  // After a load the list matches the file, so a Modified flag set earlier must not survive.
  EXPECT_FALSE(model.View.Modified);
  EXPECT_TRUE(host.boxes.empty());

  ASSERT_TRUE(model.SaveSettings());
  EXPECT_EQ(zeltest::ReadFile(Cfg()),
            Header(3) + Record(2, "Two") + Record(5, "Five") + Record(9, "Nine"));
}

TEST_F(FmkeepModel, FieldsRoundTrip) {
  // The values sit at the edges: an id that would be negative as a signed number, a letter above
  // 127 and the largest 16-bit age. A sign extension or a narrower field would show here.
  AddSetting(model.SettingList, 0xFFFFFFF0u, "\xC4rger", 1, 65535, 1);
  ASSERT_TRUE(model.SaveSettings());
  // The list is flushed before loading so that the checks below rest on what came from the file,
  // not on the setting added above.
  model.SettingList.Flush();
  ASSERT_EQ(model.LoadSettings(), TLoadSettingsResult::kLoaded);
  ASSERT_EQ(model.SettingList.Count(), 1u);
  const TConfSetting& s = model.SettingList.At(0);
  EXPECT_EQ(s.ConferenceId, 0xFFFFFFF0u);
  EXPECT_EQ(s.DescriptionText(), "\xC4rger");
  EXPECT_EQ(s.Pack, 1);
  EXPECT_EQ(s.MaxAgeDays, 65535);
  EXPECT_EQ(s.Selected, 1);
}

// Files that load although they are not what this program writes.
struct OddFileCase {
  const char* name;
  // A function and not a string: each call builds the bytes afresh, both for the test and for
  // PrintTo.
  std::function<std::string()> bytes;
  std::vector<std::uint32_t> ids;
  std::string first_description;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of OddFileCase.
// Without it gtest would print the raw bytes of the struct.
void PrintTo(const OddFileCase& c, std::ostream* os) {
  *os << c.name << ": " << ::testing::PrintToString(c.bytes()) << " -> ids "
      << ::testing::PrintToString(c.ids) << ", first "
      << ::testing::PrintToString(c.first_description);
}

class OddFile : public FmkeepModel, public ::testing::WithParamInterface<OddFileCase> {};

TEST_P(OddFile, LoadsWithoutMessage) {
  // Conference 77 is in none of the files. It must be gone after the load, which shows that
  // loading replaces the list and does not merge into it, even for a file of zero bytes.
  AddSetting(model.SettingList, 77, "in memory");
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), GetParam().bytes()));
  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kLoaded);
  std::vector<std::uint32_t> ids;
  for (const TConfSetting& s : model.SettingList) ids.push_back(s.ConferenceId);
  EXPECT_EQ(ids, GetParam().ids);
  // The zero_bytes case leaves the list empty, so there is no element 0 to look at.
  if (!ids.empty()) {
    EXPECT_EQ(model.SettingList.At(0).DescriptionText(), GetParam().first_description);
  }
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_FALSE(model.Failed());
}

// A file of zero bytes counts as loaded with no settings. Only the low 16 bits of the count
// matter: 0x00010001 means one record. Reading stops after the counted records, so the trailing
// junk does no harm.
INSTANTIATE_TEST_SUITE_P(
    Model, OddFile,
    ::testing::Values(OddFileCase{"zero_bytes", [] { return std::string(); }, {}, ""},
                      OddFileCase{"count_high_bits_ignored",
                                  [] { return Header(0x00010001) + Record(4, "Four"); },
                                  {4},
                                  "Four"},
                      OddFileCase{"trailing_bytes",
                                  [] { return Header(1) + Record(4, "Four") + "junk"; },
                                  {4},
                                  "Four"},
                      OddFileCase{"description_without_terminator",
                                  [] {
                                    // Offsets in a record start at its tag. The description begins
                                    // at 1 + 1 + 4 + 12 + 4 + 4 = 26 and ends at 86.
                                    std::string r = Record(4, "");
                                    // All 61 bytes of the field become D, leaving no zero. The
                                    // loaded text must be cut to 60 characters instead of running
                                    // on into the fields behind it.
                                    for (std::size_t i = 26; i < 87; ++i) r[i] = 'D';
                                    return Header(1) + r;
                                  },
                                  {4},
                                  std::string(60, 'D')}),
    [](const auto& info) { return std::string(info.param.name); });

// With no file there is nothing to load, so this result must leave both the list and the Modified
// flag alone. That sets it apart from a file of zero bytes, which empties the list.
TEST_F(FmkeepModel, MissingFileLeavesEverythingAsItWas) {
  AddSetting(model.SettingList, 77, "in memory");
  model.View.Modified = true;
  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kNoFile);
  EXPECT_EQ(model.SettingList.Count(), 1u);
  EXPECT_TRUE(model.View.Modified);
  EXPECT_EQ(host.wait_depth, 0);
}

// ---- damaged files --------------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::function<void(std::string&)> damage;  // applied to a good two-entry file
};

void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case spoils one place in an otherwise good file, so a failure points at the check for that
// place.
class Damaged : public FmkeepModel, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, FileIsSetAsideAndTheProgramEnds) {
  std::string bytes = Header(2) + Record(1, "One") + Record(2, "Two");
  GetParam().damage(bytes);
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), bytes));
  // FMKEEP.BAK is taken already, so the damaged file has to go to FMKEEP.B01 and the older backup
  // must keep its content.
  ASSERT_TRUE(zeltest::WriteFile(Bak(), "an older backup"));
  AddSetting(model.SettingList, 77, "in memory");

  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kDamaged);
  const std::filesystem::path kept = home.path() / "FMKEEP.B01";
  EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{DamagedText(kept)});
  EXPECT_EQ(host.boxes[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONSTOP});
  EXPECT_TRUE(model.Failed());
  // The damaged file is moved, not copied. Were it left in place, the next start would stumble
  // over it again.
  EXPECT_FALSE(std::filesystem::exists(Cfg()));
  EXPECT_EQ(zeltest::ReadFile(kept), bytes);
  EXPECT_EQ(zeltest::ReadFile(Bak()), "an older backup");

  // The next start finds no file and makes fresh settings.
  FakeHost next;
  next.program = host.program;
  // The conference list the new model gets from its host; the settings are made from it, as there
  // is no file to load.
  next.replies[kConferenceItem] = ConferenceReply({{1, "One"}});
  TModel again(next, next, next.program);
  again.UpdateDatabase();
  EXPECT_EQ(next.BoxTexts(),
            std::vector<std::string>{
                "New Conferences have been added !\r\nPlease check your settings !"});
  // Record uses the defaults of AddSetting, so this also requires that a new conference starts
  // with Pack 0, 90 days and Selected 0.
  EXPECT_EQ(zeltest::ReadFile(Cfg()), Header(1) + Record(1, "One"));
}

// Overwrites as many bytes as it is given and so keeps the length of the file; offsets behind the
// change stay valid.
void Put(std::string& s, std::size_t at, const std::string& bytes) {
  s.replace(at, bytes.size(), bytes);
}
// Where the second record starts: 9 + 94 = 103. Damage placed there is met only after the first
// record has been read without trouble, so a half-read list must also end as damaged.
constexpr std::size_t kSecond = kSettingsHeaderSize + kSettingRecordSize;

// The good file has 197 bytes. The first four cases cut it off in the fixed bytes, the count, the
// second record, and exactly between the records while the count still says 2. The others change
// single fields, at their offsets from kSecond: tag 0, bracket 1, name length 2, name 6, class
// version 18, closing bracket 93. The huge length is 0x7FFFFFFF, far beyond the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Model, Damaged,
    ::testing::Values(
        DamageCase{"ends_in_header", [](std::string& s) { s.resize(3); }},
        DamageCase{"ends_in_count", [](std::string& s) { s.resize(7); }},
        DamageCase{"ends_in_record", [](std::string& s) { s.resize(kSecond + 50); }},
        DamageCase{"fewer_records", [](std::string& s) { s.resize(kSecond); }},
        DamageCase{"marker", [](std::string& s) { s[0] = ';'; }},
        DamageCase{"stream_version", [](std::string& s) { s[2] = 0x02; }},
        DamageCase{"tag_0", [](std::string& s) { s[kSecond] = 0x00; }},
        DamageCase{"tag_1", [](std::string& s) { s[kSecond] = 0x01; }},
        DamageCase{"tag_3", [](std::string& s) { s[kSecond] = 0x03; }},
        DamageCase{"open_bracket", [](std::string& s) { s[kSecond + 1] = '('; }},
        DamageCase{"close_bracket", [](std::string& s) { s[kSecond + 93] = 0; }},
        DamageCase{"class_name_length", [](std::string& s) { s[kSecond + 2] = 13; }},
        DamageCase{"class_name_huge",
                   [](std::string& s) { Put(s, kSecond + 2, std::string("\xFF\xFF\xFF\x7F")); }},
        DamageCase{"class_name", [](std::string& s) { Put(s, kSecond + 6, "TConfSettinX"); }},
        DamageCase{"class_version", [](std::string& s) { s[kSecond + 18] = 2; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FmkeepModel, TwoIncidentsInARowKeepBothBackups) {
  // Both files claim more records than they hold, 2 and 3 against one. Their contents differ, so
  // the checks at the end can tell which backup holds which.
  const std::string first = Header(2) + Record(1, "One");
  const std::string second = Header(3) + Record(2, "Tw");
  host.replies[kConferenceItem] = ConferenceReply({{1, "One"}});

  ASSERT_TRUE(zeltest::WriteFile(Cfg(), first));
  model.UpdateDatabase();
  EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{DamagedText(Bak())});

  // A start in between makes good settings again, then they are damaged once more.
  FakeHost between;
  between.program = host.program;
  between.replies = host.replies;
  TModel fresh(between, between, between.program);
  fresh.UpdateDatabase();
  // Makes sure the start in between really recovered; otherwise the second damage would not be a
  // separate incident.
  ASSERT_EQ(zeltest::ReadFile(Cfg()), Header(1) + Record(1, "One"));
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), second));

  FakeHost last;
  last.program = host.program;
  last.program.UseGerman = true;
  last.replies = host.replies;
  TModel again(last, last, last.program);
  again.UpdateDatabase();
  const std::filesystem::path b01 = home.path() / "FMKEEP.B01";
  // The expected text is written in UTF-8 and converted, because the program's messages use code
  // page 1252.
  EXPECT_EQ(last.BoxTexts(),
            std::vector<std::string>{platform::Utf8ToCp1252(
                "Die Einstellungsdatei FMKEEP.CFG war beschädigt und wurde als " + b01.string() +
                " aufbewahrt.\r\nDas Programm wird beendet; der nächste Start legt neue "
                "Einstellungen an.")});
  EXPECT_EQ(zeltest::ReadFile(Bak()), first);
  EXPECT_EQ(zeltest::ReadFile(b01), second);
  EXPECT_FALSE(std::filesystem::exists(Cfg()));
}

struct BackupNameCase {
  const char* name;
  const char* config;                // the settings file's own name
  std::vector<const char*> present;  // files already beside it
  const char* expected;              // the name the damaged file is kept under
};

void PrintTo(const BackupNameCase& c, std::ostream* out) {
  *out << c.name;
}

class BackupName : public FmkeepModel, public ::testing::WithParamInterface<BackupNameCase> {};

TEST_P(BackupName, FirstFreeNameInAnyCase) {
  const BackupNameCase& c = GetParam();
  // The model was built before this line, so the test relies on the path being looked up at the
  // time of the load.
  host.program.ConfigPath = (home.path() / c.config).string();
  // Each file holds its own name as content, so the loop at the end notices an overwritten file as
  // well as two that were swapped.
  for (const char* name : c.present) ASSERT_TRUE(zeltest::WriteFile(home.path() / name, name));
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), "damaged"));

  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kDamaged);
  EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{DamagedText(home.path() / c.expected)});
  EXPECT_EQ(zeltest::ReadFile(home.path() / c.expected), "damaged");
  for (const char* name : c.present) EXPECT_EQ(zeltest::ReadFile(home.path() / name), name);
}

// Names are compared without regard to case: fmkeep.bak blocks FMKEEP.BAK. The lowest free number
// wins, so with B01 and B03 present the file becomes B02, and the numbers do not tell the age of
// the backups. The new extension takes the case of the configured file: fmkeep.cfg gives
// fmkeep.bak or fmkeep.b01.
INSTANTIATE_TEST_SUITE_P(
    Model, BackupName,
    ::testing::Values(
        BackupNameCase{"NoneYet", "FMKEEP.CFG", {}, "FMKEEP.BAK"},
        BackupNameCase{"OneBefore", "FMKEEP.CFG", {"FMKEEP.BAK"}, "FMKEEP.B01"},
        BackupNameCase{"OtherCaseCounts", "FMKEEP.CFG", {"fmkeep.bak", "Fmkeep.B01"}, "FMKEEP.B02"},
        BackupNameCase{
            "GapIsFilled", "FMKEEP.CFG", {"FMKEEP.BAK", "FMKEEP.B01", "FMKEEP.B03"}, "FMKEEP.B02"},
        BackupNameCase{"LowerCaseFile", "fmkeep.cfg", {}, "fmkeep.bak"},
        BackupNameCase{"LowerCaseFileOneBefore", "fmkeep.cfg", {"FMKEEP.BAK"}, "fmkeep.b01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FmkeepModel, DirectoryInTheWayIsPassedOver) {
  // A directory cannot serve as a backup file, but its name counts as taken. It must be skipped
  // with its content untouched, not replaced or reported as an error.
  ASSERT_TRUE(zeltest::WriteFile(Bak() / "inside", "a directory in the way"));
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), "damaged"));
  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kDamaged);
  EXPECT_EQ(zeltest::ReadFile(home.path() / "FMKEEP.B01"), "damaged");
  EXPECT_EQ(zeltest::ReadFile(Bak() / "inside"), "a directory in the way");
}

TEST_F(FmkeepModel, DamagedFileStaysWhenEveryBackupNameIsTaken) {
  // The count promises one record of 94 bytes, but only 20 bytes follow.
  const std::string bytes = Header(1) + std::string(20, 'x');
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), bytes));
  ASSERT_TRUE(zeltest::WriteFile(Bak() / "inside", "a directory in the way"));
  // FMKEEP.BAK is one of the kBackupNames, so the numbered names start at 1 and end one below that
  // constant.
  for (int i = 1; i < TModel::kBackupNames; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FMKEEP.B%02d", i);
    ASSERT_TRUE(zeltest::WriteFile(home.path() / name, name));
  }
  host.program.UseGerman = true;
  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kDamaged);
  ASSERT_EQ(host.boxes.size(), 1u);
  // The message names the last backup tried and the system's error for it, here FMKEEP.B99 and an
  // existing file.
  EXPECT_EQ(
      host.boxes[0].text,
      platform::Utf8ToCp1252(
          "Die Einstellungsdatei FMKEEP.CFG ist beschädigt und konnte nicht in eine "
          "Sicherungsdatei (FMKEEP.BAK, FMKEEP.B01 bis FMKEEP.B99) umbenannt werden:\r\n" +
          (home.path() / "FMKEEP.B99").string() + ": File exists\r\nDas Programm wird beendet."));
  EXPECT_EQ(host.boxes[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_TRUE(model.Failed());
  // With no name left the damaged file stays where it is, and the last backup is not sacrificed to
  // make room for it.
  EXPECT_EQ(zeltest::ReadFile(Cfg()), bytes);
  EXPECT_EQ(zeltest::ReadFile(home.path() / "FMKEEP.B99"), "FMKEEP.B99");
}

TEST_F(FmkeepModel, UnreadableFileEndsTheProgramAndIsKept) {
  // A directory in place of the settings file exists but cannot be read as a file. This works
  // under root too, where taking away read permission would not.
  std::filesystem::create_directories(Cfg());
  EXPECT_EQ(model.LoadSettings(), TLoadSettingsResult::kUnreadable);
  ASSERT_EQ(host.boxes.size(), 1u);
  // rfind with position 0 tests whether the text begins this way. The system's own error text
  // follows and is left open.
  EXPECT_EQ(host.boxes[0].text.rfind("The settings file could not be read:\r\n", 0), 0u);
  EXPECT_TRUE(model.Failed());
  // Unreadable is not damaged: nothing is renamed, since the content was never seen.
  EXPECT_TRUE(std::filesystem::is_directory(Cfg()));
}

TEST_F(FmkeepModel, DamagedFileStopsTheUpdateBeforeReconciling) {
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), "garbage!!!"));
  // With this reply ready, an update that went on after the failed load would make a setting for
  // conference 1 and save it. The missing file below shows that it stopped.
  host.replies[kConferenceItem] = ConferenceReply({{1, "One"}});
  model.UpdateDatabase();
  EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{DamagedText(Bak())});
  EXPECT_FALSE(std::filesystem::exists(Cfg())) << "fresh settings saved over the damage";
  EXPECT_EQ(zeltest::ReadFile(Bak()), "garbage!!!");
}

// ---- failing saves --------------------------------------------------------------------

TEST_F(FmkeepModel, SaveIntoAPathUnderAFileFails) {
  ASSERT_TRUE(zeltest::WriteFile(home.path() / "plain", "a file, not a directory"));
  // The parent of the settings file is itself a plain file, so the system refuses the path
  // whatever rights the user has.
  host.program.ConfigPath = (home.path() / "plain" / "FMKEEP.CFG").string();
  AddSetting(model.SettingList, 1, "One");
  model.View.Modified = true;
  EXPECT_FALSE(model.SaveSettings());
  // Modified must survive a failed save; otherwise the unsaved changes would look as if they were
  // on disk.
  EXPECT_TRUE(model.View.Modified);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "The settings file could not be saved:\r\n" +
                                    host.program.ConfigPath + ": Not a directory");
  EXPECT_EQ(host.boxes[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(host.beeps, std::vector<unsigned>{MB_ICONSTOP});
  EXPECT_EQ(zeltest::ReadFile(home.path() / "plain"), "a file, not a directory");
}

TEST_F(FmkeepModel, SaveThatCannotWriteKeepsTheOldFile) {
  const std::string old = Header(0);
  ASSERT_TRUE(zeltest::WriteFile(Cfg(), old));
  AddSetting(model.SettingList, 1, "One");
  model.View.Modified = true;
  host.program.UseGerman = true;
  // A file size limit stops the write after 50 bytes, for root as for anyone.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Only the soft limit is lowered, so the process may raise it again afterwards. The new file
  // would need 103 bytes and cannot be completed. As SIGXFSZ is ignored, the write returns an
  // error instead of ending the test program.
  small.rlim_cur = 50;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit is restored, because a test log written to
  // a file would run into the same limit.
  const bool saved = model.SaveSettings();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);

  EXPECT_FALSE(saved);
  EXPECT_TRUE(model.View.Modified);
  // The old nine bytes are intact, so the save must not write over the existing file before the
  // new content is complete.
  EXPECT_EQ(zeltest::ReadFile(Cfg()), old);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(
      host.boxes[0].text.rfind(
          platform::Utf8ToCp1252("Die Einstellungsdatei konnte nicht gespeichert werden:\r\n"), 0),
      0u);
  // Only FMKEEP.CFG may be in the directory; a second entry would be the remains of the failed
  // write.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.path())) ++entries;
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

}  // namespace
