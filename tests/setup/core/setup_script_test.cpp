// SETUP.INF as the installer reads it: every key with its default and limits, the entry
// formats of [SubDirs] and [Files], the language, and the stop at a missing file.
#include "setup/core/setup_script.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "setup/core/setup_paths.h"
#include "setup/core/setup_texts.h"
#include "tests/setup/core/setup_fixture.h"

namespace setuptest {
namespace {

using setup::SetupLanguage;
using setup::TRgb;

// Load passes too, since a script without a [Files] section has no file that could be missing.
TEST_F(SetupTest, AnEmptyScriptGivesEveryDefault) {
  WriteScript("");
  const setup::SetupScript s = Load();
  EXPECT_EQ(setup::ReadScriptTitle(ScriptFile()), "Setup");
  EXPECT_EQ(s.FontName, "Arial");
  EXPECT_TRUE(s.FontBold);
  EXPECT_TRUE(s.FontItalic);
  EXPECT_EQ(s.TopLine, "Setup");
  EXPECT_EQ(s.BottomLine, "");
  EXPECT_EQ(s.MaxLineWidth, 75);
  EXPECT_EQ(s.TextColour, (TRgb{255, 255, 255}));
  EXPECT_EQ(s.BackColour, (TRgb{0, 0, 255}));
  // The shadow is half the background in each channel, rounded down: 255 / 2 = 127.
  EXPECT_EQ(s.ShadowColour, (TRgb{0, 0, 127}));
  EXPECT_EQ(s.MinDiskFree, 0u);
  EXPECT_EQ(s.Initialize, "");
  EXPECT_EQ(s.DestPath, "C:\\SETUP");
  EXPECT_EQ(s.DefaultGroup, "");
  EXPECT_FALSE(s.AddToGroup);
  EXPECT_EQ(s.Notice, "");
  EXPECT_EQ(s.Info, "");
  EXPECT_EQ(s.EndText, "");
  EXPECT_TRUE(s.SubDirs.empty());
  EXPECT_TRUE(s.Files.empty());
  EXPECT_EQ(s.FileCount, 0u);
}

// WriteScript is not called, so there is no SETUP.INF on the medium at all. That is no error: Ok
// stays true and the defaults apply.
TEST_F(SetupTest, AMissingScriptReadsAsAnEmptyOne) {
  const setup::SetupScript s = Load();
  EXPECT_EQ(s.DestPath, "C:\\SETUP");
  EXPECT_EQ(s.BackColour, (TRgb{0, 0, 255}));
}

TEST_F(SetupTest, EveryKeyIsRead) {
  // The brackets in keys such as TopLine(Title) belong to the key's name; without them the value
  // would not be found.
  WriteScript(
      "[Setup]\r\nTitle=ZEL Setup\r\nFontName=Times New Roman\r\nFontBold=0\r\nFontItalic=2\r\n"
      "TopLine(Title)=ZEL Forumkeeper\r\nBottomLine(Version)=Version 1.0\r\n"
      "MaxLineWidth(% of ScreenWidth)=50\r\nTxtRed=10\r\nTxtGreen=20\r\nTxtBlue=30\r\n"
      "BkGndRed=100\r\nBkGndGreen=51\r\nBkGndBlue=7\r\nMinDiskFree=2\r\nInitialize=README.TXT\r\n"
      "[Defaults]\r\nDestDir(w/o drive)=zel\r\nDestGroup=ZEL Forumkeeper\r\n"
      "[Text]\r\nEngCopyright=Notice\r\nEngInfo=Info\r\nEngEnd=End\r\n"
      "GerCopyright=Hinweis\r\nGerInfo=Auskunft\r\nGerEnd=Ende\r\n");
  EXPECT_EQ(setup::ReadScriptTitle(ScriptFile()), "ZEL Setup");
  const setup::SetupScript s = Load();
  EXPECT_EQ(s.FontName, "Times New Roman");
  EXPECT_FALSE(s.FontBold);
  EXPECT_FALSE(s.FontItalic);  // only 1 is italic
  EXPECT_EQ(s.TopLine, "ZEL Forumkeeper");
  EXPECT_EQ(s.BottomLine, "Version 1.0");
  EXPECT_EQ(s.MaxLineWidth, 50);
  EXPECT_EQ(s.TextColour, (TRgb{10, 20, 30}));
  EXPECT_EQ(s.BackColour, (TRgb{100, 51, 7}));
  // Halved with the remainder dropped: 100 gives 50, 51 gives 25 and 7 gives 3.
  EXPECT_EQ(s.ShadowColour, (TRgb{50, 25, 3}));
  // The script counts kilobytes and the field bytes: 2 * 1024 = 2048.
  EXPECT_EQ(s.MinDiskFree, 2048u);
  EXPECT_EQ(s.Initialize, "README.TXT");
  EXPECT_EQ(s.DestPath, "C:\\ZEL");
  EXPECT_EQ(s.DefaultGroup, "ZEL Forumkeeper");
  // True here, where DestGroup names a group, and false for the empty script.
  EXPECT_TRUE(s.AddToGroup);
  EXPECT_EQ(s.Notice, "Notice");
  EXPECT_EQ(s.Info, "Info");
  EXPECT_EQ(s.EndText, "End");
  // The same script is read again; the language only chooses between the Eng and Ger keys.
  const setup::SetupScript g = Load(SetupLanguage::kGerman);
  EXPECT_EQ(g.Notice, "Hinweis");
  EXPECT_EQ(g.Info, "Auskunft");
  EXPECT_EQ(g.EndText, "Ende");
}

// A value out of range is replaced by its default, not moved to the nearest limit: a width of 101
// gives 75, not 100.
TEST_F(SetupTest, NumbersOutsideTheirLimitsTakeTheirFallbacks) {
  // Each colour channel falls back by itself, so TxtRed=300 leaves green and blue as they were.
  // The background channels fall back to 0, and only a result of 0 0 0 is turned into blue. That
  // is why BkGndGreen=255 gives 0 255 0, without any blue.
  const struct {
    const char* line;
    int width;
    TRgb text, back;
  } cases[] = {
      {"MaxLineWidth(% of ScreenWidth)=9", 75, {255, 255, 255}, {0, 0, 255}},
      {"MaxLineWidth(% of ScreenWidth)=10", 10, {255, 255, 255}, {0, 0, 255}},
      {"MaxLineWidth(% of ScreenWidth)=100", 100, {255, 255, 255}, {0, 0, 255}},
      {"MaxLineWidth(% of ScreenWidth)=101", 75, {255, 255, 255}, {0, 0, 255}},
      {"TxtRed=300", 75, {255, 255, 255}, {0, 0, 255}},
      {"TxtRed=-1", 75, {255, 255, 255}, {0, 0, 255}},
      {"TxtRed=0", 75, {0, 255, 255}, {0, 0, 255}},
      {"BkGndGreen=256", 75, {255, 255, 255}, {0, 0, 255}},  // 0 0 0 again: blue
      {"BkGndGreen=255", 75, {255, 255, 255}, {0, 255, 0}},
      {"BkGndRed=0\r\nBkGndGreen=0\r\nBkGndBlue=0", 75, {255, 255, 255}, {0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteScript(std::string("[Setup]\r\n") + c.line + "\r\n");
    const setup::SetupScript s = Load();
    EXPECT_EQ(s.MaxLineWidth, c.width);
    EXPECT_EQ(s.TextColour, c.text);
    EXPECT_EQ(s.BackColour, c.back);
  }
}

TEST_F(SetupTest, MinDiskFreeIsASixteenBitCountOfKilobytes) {
  // 65535 is the largest count and gives 65535 * 1024 = 67107840 bytes. 65536 wraps round to 0, so
  // no space is asked for. Reading stops at the first character that is no digit: 12abc counts as
  // 12, which is 12288 bytes.
  const struct {
    const char* value;
    std::uint32_t bytes;
  } cases[] = {{"0", 0}, {"1", 1024}, {"65535", 67107840u}, {"65536", 0}, {"12abc", 12288}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteScript(std::string("[Setup]\r\nMinDiskFree=") + c.value + "\r\n");
    EXPECT_EQ(Load().MinDiskFree, c.bytes);
  }
}

TEST_F(SetupTest, TheDestinationIsOnTheWindowsDriveInUpperCase) {
  // The third case is in code page 1252, where \xfc is the small u umlaut and \xdc the capital
  // one, so the upper-casing must go beyond ASCII. The literals are split because a hex escape
  // would take in the c that follows as another digit.
  const struct {
    const char* dir;
    const char* path;
  } cases[] = {{"apps\\fmkeep", "C:\\APPS\\FMKEEP"},
               {"ZEL", "C:\\ZEL"},
               {"b\xfc"
                "cher",
                "C:\\B\xdc"
                "CHER"}};
  EXPECT_EQ(Paths().WindowsDir, "C:\\WINDOWS");
  EXPECT_EQ(Paths().WindowsDrive, "C:");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    WriteScript(std::string("[Defaults]\r\nDestDir(w/o drive)=") + c.dir + "\r\n");
    EXPECT_EQ(Load().DestPath, c.path);
  }
}

TEST_F(SetupTest, TextsAreCutToTheirBuffers) {
  // 600 characters are more than every limit here, so the sizes below are the limits themselves,
  // each text with its own.
  const std::string long_text(600, 'x');
  WriteScript("[Setup]\r\nTitle=" + long_text + "\r\n[Text]\r\nEngCopyright=" + long_text +
              "\r\nEngInfo=" + long_text + "\r\nEngEnd=" + long_text + "\r\n");
  EXPECT_EQ(setup::ReadScriptTitle(ScriptFile()).size(), 254u);
  const setup::SetupScript s = Load();
  EXPECT_EQ(s.Notice.size(), 299u);
  EXPECT_EQ(s.Info.size(), 499u);
  EXPECT_EQ(s.EndText.size(), 299u);
}

// The descriptions are read from the front and the flags from the back. The last character is
// GroupItem, the third from the end Shared and the fifth from the end DestCode. Only '1' sets a
// flag, and DestCode keeps its case.
TEST_F(SetupTest, FileValuesGiveDescriptionAndFlags) {
  // In "A,B,0;2;1" the places from the end hold 1, 2 and 0, so the item is set, Shared is not and
  // the code is '0'. "NoGerman" has no second field, so German takes the English text, and its
  // fifth character from the end, 'e', becomes the code.
  const struct {
    const char* value;
    const char* english;
    const char* german;
    char dest;
    bool shared, item;
  } cases[] = {
      {"Forumkeeper,Forumkeeper,0,0,1", "Forumkeeper", "Forumkeeper", '0', false, true},
      {"Handbuch,Manual,0,0,1", "Handbuch", "Manual", '0', false, true},
      {"Hand,buch,Manual,0,0,1", "Hand", "buch", '0', false, true},  // a comma in the English
      {"Library,Bibliothek,S,1,0", "Library", "Bibliothek", 'S', true, false},
      {"Ini,Ini,w,0,0", "Ini", "Ini", 'w', false, false},
      {"Help,Hilfe,3,1,1", "Help", "Hilfe", '3', true, true},
      {"A,B,0;2;1", "A", "B", '0', false, true},  // flags at fixed places, whatever between
      {"NoGerman", "NoGerman", "NoGerman", 'e', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const setup::FileEntry e = setup::ParseFileValue(c.value, SetupLanguage::kEnglish);
    const setup::FileEntry g = setup::ParseFileValue(c.value, SetupLanguage::kGerman);
    EXPECT_EQ(e.Description, c.english);
    EXPECT_EQ(g.Description, c.german);
    EXPECT_EQ(e.DestCode, c.dest);
    EXPECT_EQ(e.Shared, c.shared);
    EXPECT_EQ(e.GroupItem, c.item);
  }
  // Three characters are too few for a place code, so DestCode is NUL, while the last character
  // still sets GroupItem.
  const setup::FileEntry shorter = setup::ParseFileValue("a,1", SetupLanguage::kEnglish);
  EXPECT_EQ(shorter.DestCode, '\0');
  EXPECT_TRUE(shorter.GroupItem);
}

TEST_F(SetupTest, FilesAndSubdirectoriesKeepTheirOrder) {
  // PutOnMedium returns the name as stored, and that name has to be the key in [Files], since the
  // installer looks for it on the medium.
  const std::string prog = PutOnMedium("FMKEEP.EXE", "program", true);
  const std::string help = PutOnMedium("FMKEEP.HLP", "help", true);
  PutOnMedium("README.TXT", "plain", false);
  // The keys z and a are out of alphabetical order to show that the script's order counts. In
  // [SubDirs] only the value is used, and it is put in upper case.
  WriteScript(
      "[SubDirs]\r\nz=help\r\na=Data\r\n"
      "[Files]\r\n" +
      prog + "=Forumkeeper,Forumkeeper,0,0,1\r\n" + help +
      "=Help file,Hilfedatei,1,0,0\r\nREADME.TXT=Read me,Lies mich,0,0,0\r\n");
  EXPECT_EQ(prog, "FMKEEP.EX_");
  const setup::SetupScript s = Load(SetupLanguage::kGerman);
  ASSERT_EQ(s.SubDirs.size(), 2u);
  EXPECT_EQ(s.SubDirs[0].Path, "HELP");
  EXPECT_EQ(s.SubDirs[1].Path, "DATA");
  ASSERT_EQ(s.FileCount, 3u);
  ASSERT_EQ(s.Files.size(), 3u);
  EXPECT_EQ(s.Files[0].SourceName, "FMKEEP.EX_");
  // The script holds only FMKEEP.EX_; the last letter of the real name comes from the compressed
  // file. README.TXT is stored plain and keeps its name.
  EXPECT_EQ(s.Files[0].DestName, "FMKEEP.EXE");
  EXPECT_EQ(s.Files[1].DestName, "FMKEEP.HLP");
  EXPECT_EQ(s.Files[1].Description, "Hilfedatei");
  EXPECT_EQ(s.Files[1].DestCode, '1');
  EXPECT_EQ(s.Files[2].SourceName, "README.TXT");
  EXPECT_EQ(s.Files[2].DestName, "README.TXT");
}

TEST_F(SetupTest, AMissingFileStopsTheRead) {
  PutOnMedium("ONE.TXT", "1", false);
  PutOnMedium("THREE.TXT", "3", false);
  WriteScript(
      "[Files]\r\nONE.TXT=One,Eins,0,0,0\r\nTWO.TXT=Two,Zwei,0,0,0\r\n"
      "THREE.TXT=Three,Drei,0,0,0\r\n");
  // LoadSetupScript is called directly because the fixture's Load would fail the test when the
  // read stops.
  setup::SetupScript s;
  int pumps = 0;
  const setup::TScriptLoad load = setup::LoadSetupScript(
      ScriptFile(), Paths(), SetupLanguage::kEnglish, s, [&pumps] { ++pumps; });
  EXPECT_FALSE(load.Ok);
  EXPECT_EQ(load.Missing, "TWO.TXT");
  ASSERT_EQ(s.Files.size(), 1u);  // the rest is not read
  EXPECT_EQ(s.Files[0].SourceName, "ONE.TXT");
  // The pump runs for ONE.TXT and for TWO.TXT, whose absence is found after it; THREE.TXT is never
  // reached although it is on the medium.
  EXPECT_EQ(pumps, 2);  // before each entry read
  EXPECT_EQ(setup::SetupText(setup::TSetupText::kMissingFile, false),
            "Missing File,\r\ncan't proceed!");
  EXPECT_EQ(setup::SetupText(setup::TSetupText::kMissingFile, true), "Datei fehlt,\r\nbeende!");
}

TEST_F(SetupTest, TheLanguageComesFromWinIni) {
  // The first three letters decide, in either case: deutsch and DEU both give German, while de is
  // too short. Any other value here, the empty one included, gives English.
  const struct {
    const char* value;
    SetupLanguage language;
  } cases[] = {{"DEU", SetupLanguage::kGerman},  {"deutsch", SetupLanguage::kGerman},
               {"de", SetupLanguage::kEnglish},  {"deu", SetupLanguage::kGerman},
               {"enu", SetupLanguage::kEnglish}, {"", SetupLanguage::kEnglish}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is written anew in each round, so ReadSetupLanguage must look it up at each call
    // and not keep its first answer.
    SetLanguage(c.value);
    EXPECT_EQ(setup::ReadSetupLanguage(), c.language);
  }
}

TEST_F(SetupTest, TheSourceDirectoryIsTheProgramsDirectoryInUpperCase) {
  // The source directory ends without a backslash, even for a root: A:\SETUP.EXE gives A:, and
  // adding \SETUP.INF makes A:\SETUP.INF.
  const struct {
    const char* module;
    const char* source;
  } cases[] = {{"A:\\SETUP.EXE", "A:"}, {"c:\\medium\\disk1\\setup", "C:\\MEDIUM\\DISK1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    const auto p = setup::MakeSetupPaths(c.module);
    // The loop stops here when there are no paths, since the next lines read through p.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SourceDir, c.source);
    EXPECT_EQ(p->ScriptPath, std::string(c.source) + "\\SETUP.INF");
  }
  // A name without a backslash has no directory to take, so there are no paths.
  EXPECT_FALSE(setup::MakeSetupPaths("SETUP"));
}

}  // namespace
}  // namespace setuptest
