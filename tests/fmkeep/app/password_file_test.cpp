// The password from a file: what is read, and which files are refused.
#include "fmkeep/app/password_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "fmkeep/app/command_line.h"
#include "tests/support/temp_home.h"

namespace fmkeep {
namespace {

using S = TPasswordFile::TStatus;

// One file is rewritten for each row, given its mode and read back. The limit is inclusive:
// kMaxPassword characters are read, one more gives kTooLong and an empty password, not a cut one.
TEST(PasswordFile, ModesAndContents) {
  zeltest::TempHome home;
  const std::string path = (home.path() / "pw").string();
  // The password ends before the first line end, whether LF or CR LF, so "Sesam42\r\nsecond
  // line\n" gives "Sesam42". A refused file must leave the password empty.
  struct Row {
    std::string bytes;
    mode_t mode;
    S status;
    std::string password;
  } const rows[] = {
      {"Sesam42\n", 0600, S::kRead, "Sesam42"},
      {"Sesam42\r\nsecond line\n", 0400, S::kRead, "Sesam42"},
      {"Mixed Case no newline", 0600, S::kRead, "Mixed Case no newline"},
      {"", 0600, S::kRead, ""},
      {"Sesam42\n", 0644, S::kReadable, ""},
      {"Sesam42\n", 0640, S::kReadable, ""},
      {"Sesam42\n", 0604, S::kReadable, ""},
      {"Sesam42\n", 0620, S::kRead, "Sesam42"},  // writable, not readable, by the group
      {std::string(kMaxPassword, 'x'), 0600, S::kRead, std::string(kMaxPassword, 'x')},
      {std::string(kMaxPassword + 1, 'x'), 0600, S::kTooLong, ""},
      {std::string(10000, 'x'), 0600, S::kTooLong, ""},
  };
  for (const Row& row : rows) {
    // The mode appears in decimal in a failure message: 0644 reads as 420.
    SCOPED_TRACE(row.bytes.substr(0, 20) + " mode " + std::to_string(row.mode));
    ASSERT_TRUE(zeltest::WriteFile(path, row.bytes));
    // chmod is not subject to the umask, so the file has exactly the mode of the row.
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    const TPasswordFile r = ReadPasswordFile(path);
    EXPECT_EQ(r.Status, row.status);
    EXPECT_EQ(r.Password, row.password);
    if (row.status == S::kReadable) {
      // Equal to the bare permission bits, so Mode must not carry the file type bits that stat
      // puts in st_mode.
      EXPECT_EQ(r.Mode, row.mode);
      EXPECT_NE(PasswordFileMessage(r, false).find("readable by others"), std::string::npos);
      EXPECT_NE(PasswordFileMessage(r, true).find("für andere lesbar"), std::string::npos);
    }
  }
  // A named path that cannot be read as a file, a directory included, is a failure, unlike the
  // kNone of an empty name.
  EXPECT_EQ(ReadPasswordFile((home.path() / "missing").string()).Status, S::kFailed);
  EXPECT_EQ(ReadPasswordFile(home.path().string()).Status, S::kFailed);
}

TEST(PasswordFile, TheCredentialWhenNoFileIsNamed) {
  zeltest::TempHome home;
  ::unsetenv("CREDENTIALS_DIRECTORY");
  // An empty name turns the reader to CREDENTIALS_DIRECTORY. The variable is cleared first because
  // the test may inherit one from its surroundings.
  EXPECT_EQ(ReadPasswordFile("").Status, S::kNone);
  ::setenv("CREDENTIALS_DIRECTORY", home.path().c_str(), 1);
  EXPECT_EQ(ReadPasswordFile("").Status, S::kNone) << "a directory without the credential";
  const auto credential = home.path() / kPasswordCredential;
  ASSERT_TRUE(zeltest::WriteFile(credential, "FromSystemd\n"));
  // systemd gives the credential to the service alone; its mode is not fmkeep's concern.
  ASSERT_EQ(::chmod(credential.c_str(), 0644), 0);
  // The same mode, 0644, is refused as kReadable when the file is named by its path.
  const TPasswordFile r = ReadPasswordFile("");
  EXPECT_EQ(r.Status, S::kRead);
  EXPECT_EQ(r.Password, "FromSystemd");
  ::unsetenv("CREDENTIALS_DIRECTORY");
}

}  // namespace
}  // namespace fmkeep
