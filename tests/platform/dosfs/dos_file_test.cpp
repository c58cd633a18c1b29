/*
 * Checks creating, deleting and finding files by DOS path, the making of directories, and the
 * ownership rules of the file handle. The fixture maps only C: and puts Bbs/Old.Txt there, so that
 * the tests can give a path in another case and then look at the host file system for what really
 * happened. The handle test needs no drive and works on a pipe.
 */
#include "platform/dosfs/dos_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosFileTest : public dosfstest::DosfsTest {
 protected:
  void SetUp() override {
    WriteDriveTable("[Drives]\nC=$HOME/c\n");
    MakeDir("c/Bbs");
    ASSERT_TRUE(zeltest::WriteFile(home() / "c/Bbs/Old.Txt", "old contents"));
  }
};

TEST_F(DosFileTest, CreateEmptiesAnExistingFileWhateverItsCase) {
  platform::FileHandle f = platform::CreateDosFile("C:\\BBS\\OLD.TXT");
  ASSERT_TRUE(f);
  // Shorter than the old text on purpose: without truncation the file would read "new contents".
  ASSERT_EQ(::write(f.fd(), "new", 3), 3);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(zeltest::ReadFile(home() / "c/Bbs/Old.Txt"), "new");
  EXPECT_FALSE(fs::exists(home() / "c/Bbs/OLD.TXT"));
}

TEST_F(DosFileTest, CreateDeleteAndExistence) {
  const struct {
    const char* path;
    bool creatable;
  } cases[] = {
      {"C:\\BBS\\TESTFILE.$$$", true},
      {"c:/bbs/new.txt", true},
      {"C:\\NOWHERE\\TESTFILE.$$$", false},  // directory missing
      {"Q:\\TESTFILE.$$$", false},           // drive unmapped
      {"C:\\BBS", false},                    // a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(bool(platform::CreateDosFile(c.path)), c.creatable);
    // C:\BBS exists but is a directory, so it must neither count as a file here nor be removed by
    // the delete below.
    EXPECT_EQ(platform::DosFileExists(c.path), c.creatable);
    EXPECT_EQ(platform::DeleteDosFile(c.path), c.creatable);
    EXPECT_FALSE(platform::DosFileExists(c.path));
  }
  EXPECT_TRUE(fs::is_directory(home() / "c/Bbs"));
}

TEST_F(DosFileTest, MakesOneDirectoryLevel) {
  const struct {
    const char* path;
    bool made;
    const char* host;  // the directory that must exist afterwards, if any
  } cases[] = {
      {"C:\\BBS\\Files", true, "c/Bbs/Files"},
      {"C:\\bbs\\files", false, "c/Bbs/Files"},  // exists already
      {"C:\\New\\Sub", false, nullptr},          // parent missing
      {"C:\\New\\", true, "c/New"},
      {"C:\\new\\Sub", true, "c/New/Sub"},
      {"C:\\", false, "c"},
      {"Q:\\X", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::Result<> made = platform::MakeDosDirectory(c.path);
    EXPECT_EQ(made.ok(), c.made) << made.error();
    // A failure says which path and why; a success has nothing to say.
    if (made.ok())
      EXPECT_EQ(made.error(), "");
    else
      EXPECT_NE(made.error().find(c.path), std::string::npos) << made.error();
    if (c.host) {
      EXPECT_TRUE(fs::is_directory(home() / c.host));
    }
  }
  // The lower-case path of the second case must have found Bbs, not made a sibling.
  EXPECT_FALSE(fs::exists(home() / "c/bbs"));
}

TEST(FileHandle, MovesOwnership) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  platform::FileHandle a(fds[0]);
  platform::FileHandle b(std::move(a));
  EXPECT_FALSE(a);
  // The descriptor number itself moves over; nothing is duplicated.
  EXPECT_EQ(b.fd(), fds[0]);
  platform::FileHandle c;
  c = std::move(b);
  EXPECT_TRUE(c.Close());
  EXPECT_FALSE(c);
  EXPECT_EQ(::close(fds[0]), -1);  // closed exactly once
}

}  // namespace
