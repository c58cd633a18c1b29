/*
 * Checks how a DOS module name becomes the program's file paths, and how its INI settings are read
 * and written. MakePathTable works on DOS names alone; ApplyPathTable then turns its table into
 * host paths inside a TProgramState, using the drive table. The language tests weigh a key of
 * WIN.INI against one of FMKEEP.INI, and the settings tests give TIniSettings a host path
 * directly. Wherever a test touches host files, its TempHome is made first, so that drives and INI
 * files are looked up in the private home.
 */
#include "fmkeep/app/paths.h"

#include <gtest/gtest.h>

#include "fmkeep/app/language.h"
#include "fmkeep/model/ini_settings.h"
#include "platform/dosfs/dosfs.h"
#include "platform/profile/profile.h"
#include "tests/support/temp_home.h"

namespace fmkeep {
namespace {

// The directory is the module name up to its last backslash, without that backslash. For the root
// this leaves "C:", and adding "\\FMKEEP.HLP" gives "C:\\FMKEEP.HLP" with no doubled separator.
TEST(PathsTest, TableFromTheModuleName) {
  struct Case {
    const char* module;
    const char* dir;
    const char* ini;
  };
  const Case cases[] = {
      {"C:\\FMKEEP.EXE", "C:", "C:\\FMKEEP.INI"},
      {"C:\\ZEL\\FMKEEP.EXE", "C:\\ZEL", "C:\\ZEL\\FMKEEP.INI"},
      {"F:\\BBS\\TOOLS\\FMKEEP.EXE", "F:\\BBS\\TOOLS", "F:\\BBS\\TOOLS\\FMKEEP.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    const auto table = MakePathTable(c.module);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ProgramDir, c.dir);
    EXPECT_EQ(table->IniPath, c.ini);
    EXPECT_EQ(table->HelpPath, std::string(c.dir) + "\\FMKEEP.HLP");
    EXPECT_EQ(table->ConfigPath, std::string(c.dir) + "\\FMKEEP.CFG");
  }
  // A bare file name has no directory to derive the other paths from, so there is no table.
  EXPECT_FALSE(MakePathTable("FMKEEP.EXE"));
}

TEST(PathsTest, HostPathsThroughTheDriveTable) {
  zeltest::TempHome home;
  const auto c_root = platform::ToHostPath("C:\\");
  ASSERT_TRUE(c_root);

  TProgramState root;
  ASSERT_TRUE(ApplyPathTable(*MakePathTable("C:\\FMKEEP.EXE"), root));
  // Compared as paths rather than strings, so a repeated separator makes no difference.
  EXPECT_EQ(std::filesystem::path(root.ProgramDir), *c_root);
  EXPECT_EQ(std::filesystem::path(root.IniPath), *c_root / "FMKEEP.INI");

  TProgramState sub;
  ASSERT_TRUE(ApplyPathTable(*MakePathTable("C:\\ZEL\\FMKEEP.EXE"), sub));
  EXPECT_EQ(std::filesystem::path(sub.ConfigPath), *c_root / "ZEL" / "FMKEEP.CFG");

  // A drive this computer does not map has no host paths.
  TProgramState unmapped;
  // A marker value: when ApplyPathTable fails, it must leave the IniPath it found.
  unmapped.IniPath = "kept";
  EXPECT_FALSE(ApplyPathTable(*MakePathTable("Q:\\ZEL\\FMKEEP.EXE"), unmapped));
  EXPECT_EQ(unmapped.IniPath, "kept");
}

TEST(PathsTest, TheRunningProgramHasATable) {
  zeltest::TempHome home;
  const auto table = ProgramPathTable();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->IniPath, table->ProgramDir + "\\FMKEEP.INI");
  TProgramState program;
  ASSERT_TRUE(ApplyPathTable(*table, program));
  // On Linux /proc/self/exe links to the running binary, here the test itself. The directory must
  // survive the way from host path to DOS name and back.
  EXPECT_EQ(std::filesystem::path(program.ProgramDir),
            std::filesystem::canonical("/proc/self/exe").parent_path());
}

// Language in FMKEEP.INI decides when it is 1 (English) or 2 (German). With 0, 3 or no key,
// sLanguage decides, and it must be "deu" as a whole in any case: "DEUTSCH" does not count.
TEST(LanguageTest, WinIniThenFmkeepIni) {
  struct Case {
    const char* s_language;  // null: no key in WIN.INI
    const char* language;    // null: no key in FMKEEP.INI
    bool german;
  };
  const Case cases[] = {
      {"DEU", nullptr, true},  {"deu", nullptr, true},      {"Deu", "0", true},
      {"deu", "3", true},      {"deu", "1", false},         {"ENU", "2", true},
      {"enu", nullptr, false}, {"DEUTSCH", nullptr, false}, {"enu", "3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s_language) + " / " + (c.language ? c.language : "-"));
    // A new home for each row keeps keys from leaking into the next. In a shared one the
    // Language=2 of the "ENU" row would still be there for the "enu" row without a key and make it
    // German.
    zeltest::TempHome home;
    const auto win_ini = platform::WinIniFile();
    ASSERT_TRUE(win_ini);
    ASSERT_TRUE(platform::WriteProfileString("intl", "sLanguage", c.s_language));
    const std::string ini = (home.path() / "FMKEEP.INI").string();
    if (c.language) {
      ASSERT_TRUE(platform::WritePrivateProfileString("Settings", "Language", c.language, ini));
    }
    EXPECT_EQ(ChooseGerman(ini), c.german);
  }
}

TEST(IniSettingsTest, DefaultsOfAMissingFile) {
  zeltest::TempHome home;
  const TIniSettings ini((home.path() / "FMKEEP.INI").string());
  // 0 is neither language, which leaves the choice to WIN.INI.
  EXPECT_EQ(ini.Language(), 0);
  EXPECT_FALSE(ini.SortByName());
  EXPECT_EQ(ini.WinX(), 10);
  EXPECT_EQ(ini.WinY(), 10);
  EXPECT_EQ(ini.DriveMap(), kIdentityDriveMap);
  EXPECT_FALSE(ini.UpdateAlways());
  EXPECT_FALSE(ini.PackSubjects());
  EXPECT_EQ(ini.Days(), 90);
  // Neither the constructor nor the getters may create the file.
  EXPECT_FALSE(std::filesystem::exists(ini.File()));
}

TEST(IniSettingsTest, WrittenAsTheFileKeepsThem) {
  zeltest::TempHome home;
  const TIniSettings ini((home.path() / "FMKEEP.INI").string());
  ASSERT_TRUE(ini.WriteLanguage(true));
  ASSERT_TRUE(ini.WriteSortOrder(true));
  // A window can stand left of the main screen, so the sign has to survive the file.
  ASSERT_TRUE(ini.WriteWindowPosition(-1200, 35));
  // The sixth letter, F, is replaced by G, which then stands twice: a map need not be a
  // permutation.
  ASSERT_TRUE(ini.WriteDriveMap("ABCDEGGHIJKLMNOPQRSTUVWXYZ"));
  ASSERT_TRUE(ini.WritePreferences(true, false, 365));
  EXPECT_EQ(ini.Language(), 2);
  EXPECT_TRUE(ini.SortByName());
  EXPECT_EQ(ini.WinX(), -1200);
  EXPECT_EQ(ini.WinY(), 35);
  EXPECT_EQ(ini.DriveMap(), "ABCDEGGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(ini.UpdateAlways());
  EXPECT_FALSE(ini.PackSubjects());
  EXPECT_EQ(ini.Days(), 365);

  // The getters would also agree with a writer that used a wrong key, so the keys are looked up in
  // the text itself.
  const std::string text = zeltest::ReadFile(ini.File());
  for (const char* line : {"Language=2", "SortOrder=1", "WinX=-1200", "WinY=35", "UpdateAlways=1",
                           "PackSubjects=0", "Days=365"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // English is written as 1, not 0, so it also overrides a German WIN.INI.
  ASSERT_TRUE(ini.WriteLanguage(false));
  EXPECT_EQ(ini.Language(), 1);
}

// The values are written as raw text, since the setters would not produce them. "2" and "yes" both
// count as off, and of the 28 letters of the map the last two are dropped.
TEST(IniSettingsTest, OnlyOneMeansOnAndTheMapIsCutTo26) {
  zeltest::TempHome home;
  const std::string file = (home.path() / "FMKEEP.INI").string();
  ASSERT_TRUE(
      zeltest::WriteFile(file,
                         "[Settings]\r\nSortOrder=2\r\nDriveMap=ABCDEFGHIJKLMNOPQRSTUVWXYZXX\r\n"
                         "[Preferences]\r\nUpdateAlways=yes\r\nPackSubjects=1\r\nDays=\r\n"));
  const TIniSettings ini(file);
  EXPECT_FALSE(ini.SortByName());
  EXPECT_EQ(ini.DriveMap(), kIdentityDriveMap);
  EXPECT_FALSE(ini.UpdateAlways());
  EXPECT_TRUE(ini.PackSubjects());
  EXPECT_EQ(ini.Days(), 0);  // present but empty: no number
}

}  // namespace
}  // namespace fmkeep
