/*
 * Checks the Windows directory on drive C, its SYSTEM directory and WIN.INI, which come into being
 * when first asked for. Profile reads and writes go through that WIN.INI, and a language it lacks
 * is taken from the locale variables. Locale sets those variables for one scope, while the
 * temporary home keeps the files of one case from the next. Without drive C, reads fall back to
 * the caller's default and writes fail.
 */
#include "platform/dosfs/windows_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dosfs/dos_path.h"
#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears the three locale variables for its lifetime.
class Locale {
 public:
  Locale(const char* lc_all, const char* lc_messages, const char* lang) {
    Set("LC_ALL", lc_all);
    Set("LC_MESSAGES", lc_messages);
    Set("LANG", lang);
  }
  ~Locale() {
    // Goes by what was saved: a variable that did not exist before is removed again, not left
    // empty.
    for (auto& [name, value] : saved_)
      value ? (void)::setenv(name, value->c_str(), 1) : (void)::unsetenv(name);
  }

 private:
  // A null VALUE unsets the variable, while "" sets it to the empty string; the cases below need
  // both.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv runs, as that call may invalidate the pointer getenv
    // returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? (void)::setenv(name, value, 1) : (void)::unsetenv(name);
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::string Language() {
  // Room for ten characters and the terminator. The default "none" equals no expected language, so
  // a lookup that finds nothing shows up as a failure.
  char buf[11];
  platform::GetProfileString("intl", "sLanguage", "none", buf, sizeof buf);
  return buf;
}

TEST(WinIniLanguage, ComesFromTheLocaleWhenMissing) {
  // The first non-empty variable in the order LC_ALL, LC_MESSAGES, LANG decides. The territory
  // plays no part: de_DE, de_AT and de_CH all give "deu". "C", the single letter "d" and no
  // variable at all give "enu".
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* language;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "deu"},
      {nullptr, nullptr, "de_AT", "deu"},
      {nullptr, nullptr, "DE", "deu"},
      {nullptr, nullptr, "en_US.UTF-8", "enu"},
      {nullptr, nullptr, "C", "enu"},
      {nullptr, nullptr, "d", "enu"},
      {nullptr, nullptr, nullptr, "enu"},
      {nullptr, "de_CH.UTF-8", "en_GB", "deu"},
      {"en_US", "de_DE", "de_DE", "enu"},
      {"de_DE", nullptr, "en_US", "deu"},
      {"", "", "de_DE", "deu"},  // empty variables do not count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " +
                 (c.lc_messages ? c.lc_messages : "-") + " " + (c.lang ? c.lang : "-"));
    // A fresh home per case, or the WIN.INI of the case before could supply the language.
    zeltest::TempHome home;
    Locale locale(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(platform::LocaleLanguage(), c.language);
    std::optional<fs::path> ini = platform::WinIniFile();
    ASSERT_TRUE(ini);
    EXPECT_EQ(*ini, home.path() / "drive_c/WINDOWS/WIN.INI");
    EXPECT_EQ(Language(), c.language);
  }
}

class WindowsDirTest : public dosfstest::DosfsTest {};

TEST_F(WindowsDirTest, DirectoriesAreMadeOnFirstUse) {
  EXPECT_EQ(platform::GetWindowsDirectory(), "C:\\WINDOWS");
  EXPECT_EQ(platform::GetSystemDirectory(), "C:\\WINDOWS\\SYSTEM");
  EXPECT_TRUE(fs::is_directory(home() / "drive_c/WINDOWS/SYSTEM"));
  EXPECT_TRUE(fs::is_regular_file(home() / "drive_c/WINDOWS/WIN.INI"));
  EXPECT_EQ(platform::ToHostPath("C:\\WINDOWS\\SYSTEM"), home() / "drive_c/WINDOWS/SYSTEM");
}

TEST_F(WindowsDirTest, AnExistingDirectoryOfAnyCaseIsUsed) {
  // The lower-case directories exist first; on a case-sensitive file system a second, upper-case
  // WINDOWS could appear beside them.
  MakeDir("drive_c/windows/system");
  ASSERT_TRUE(platform::GetSystemDirectory());
  EXPECT_TRUE(fs::is_regular_file(home() / "drive_c/windows/WIN.INI"));
  EXPECT_FALSE(fs::exists(home() / "drive_c/WINDOWS"));
}

TEST_F(WindowsDirTest, ExistingValuesStay) {
  Locale locale(nullptr, nullptr, "en_US.UTF-8");
  // The locale would give "enu", so "DEU" can only come from the file. The last check compares all
  // bytes: reading must not reorder sections, change line ends or add keys.
  const std::string ini = "[Windows]\r\nload=\r\n[intl]\r\nsLanguage=DEU\r\niCountry=49\r\n";
  ASSERT_TRUE(zeltest::WriteFile(home() / "drive_c/WINDOWS/WIN.INI", ini));
  EXPECT_EQ(Language(), "DEU");
  EXPECT_EQ(platform::GetProfileInt("intl", "iCountry", 1), 49);
  EXPECT_EQ(zeltest::ReadFile(home() / "drive_c/WINDOWS/WIN.INI"), ini);
}

TEST_F(WindowsDirTest, AMissingLanguageIsAddedBesideTheRest) {
  Locale locale(nullptr, nullptr, "de_DE.UTF-8");
  ASSERT_TRUE(zeltest::WriteFile(home() / "drive_c/WINDOWS/WIN.INI", "[Desktop]\nWallpaper=x\n"));
  EXPECT_EQ(Language(), "deu");
  // The write follows a read that had to fill in the language, and must still keep the entry that
  // was there.
  ASSERT_TRUE(platform::WriteProfileString("Desktop", "Pattern", "1"));
  const std::string text = zeltest::ReadFile(home() / "drive_c/WINDOWS/WIN.INI");
  EXPECT_NE(text.find("Wallpaper=x"), std::string::npos);
  EXPECT_NE(text.find("Pattern=1"), std::string::npos);
}

TEST_F(WindowsDirTest, WithoutDriveCThereIsNoWindowsDirectory) {
  WriteDriveTable("[Drives]\nZ=/\n");
  EXPECT_FALSE(platform::GetWindowsDirectory());
  EXPECT_FALSE(platform::GetSystemDirectory());
  EXPECT_FALSE(platform::WinIniFile());
  // Four bytes hold three characters and the terminator, so "english" is cut to "eng" and the
  // returned count, 3, leaves out the terminator.
  char buf[4];
  EXPECT_EQ(platform::GetProfileString("intl", "sLanguage", "english", buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "eng");
  EXPECT_EQ(platform::GetProfileInt("intl", "iCountry", 7), 7);
  EXPECT_FALSE(platform::WriteProfileString("intl", "sLanguage", "deu"));
}

}  // namespace
