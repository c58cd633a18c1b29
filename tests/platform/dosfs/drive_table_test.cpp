/*
 * Checks how the drive table is read from its file, searched and saved. Many tests write the file
 * by hand or through SaveDriveTable and compare what LoadDriveTable returns, which is sorted by
 * letter. Others watch the file itself, since a save has to keep the user's own lines and a
 * refused save must leave the file as it was. A missing file gives the default drives, while one
 * that cannot be read gives none.
 */
#include "platform/dosfs/drive_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Drive;

class DriveTableTest : public dosfstest::DosfsTest {};

TEST_F(DriveTableTest, WithoutAFileCIsInTheHomeAndZIsTheRoot) {
  EXPECT_FALSE(fs::exists(platform::DriveTableFile()));
  std::vector<Drive> table = platform::LoadDriveTable();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].letter, 'C');
  EXPECT_EQ(table[0].root, home() / "drive_c");
  EXPECT_EQ(table[0].type, platform::DRIVE_FIXED);
  EXPECT_EQ(table[1].letter, 'Z');
  EXPECT_EQ(table[1].root, fs::path("/"));
  // The test does not make this directory itself; it has to be there once the default table has
  // been loaded.
  EXPECT_TRUE(fs::is_directory(home() / "drive_c"));
}

TEST_F(DriveTableTest, ReadsAHandWrittenTable) {
  MakeDir("bbs");
  // Windows line ends, section names in any case, blanks around the equals sign, quotes and a
  // trailing slash must all be accepted. E has no directory and QQ is not a letter, so three
  // drives remain of the five lines. A relative directory counts from the home.
  WriteDriveTable(
      "; my drives\r\n[drives]\r\nf = $HOME/bbs/\r\nA=\"$HOME/floppy\"\r\nr=relative/dir\r\n"
      "E=\r\nQQ=/nowhere\r\n[TYPES]\r\nF=Network\r\nA=removable\r\nR=cdrom\r\n");
  std::vector<Drive> table = platform::LoadDriveTable();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].letter, 'A');
  EXPECT_EQ(table[0].root, home() / "floppy");
  EXPECT_EQ(table[0].type, platform::DRIVE_REMOVABLE);
  EXPECT_EQ(table[1].letter, 'F');
  EXPECT_EQ(table[1].root, home() / "bbs");
  EXPECT_EQ(table[1].type, platform::DRIVE_REMOTE);
  EXPECT_EQ(table[2].letter, 'R');
  EXPECT_EQ(table[2].root, home() / "relative/dir");
  EXPECT_EQ(table[2].type, platform::DRIVE_FIXED);  // unknown type names read as fixed
  // A file that exists replaces the default table as a whole, so C: is not filled in.
  EXPECT_FALSE(platform::FindDrive('C'));
  EXPECT_EQ(platform::FindDrive('f')->root, home() / "bbs");
}

TEST_F(DriveTableTest, SeesEditsOfTheFileAtOnce) {
  WriteDriveTable("[Drives]\nD=$HOME/one\n");
  EXPECT_EQ(platform::FindDrive('D')->root, home() / "one");
  // The new text is as long as the old and follows at once, so a cache that went by file size or a
  // coarse time stamp would still answer "one".
  WriteDriveTable("[Drives]\nD=$HOME/two\n");
  EXPECT_EQ(platform::FindDrive('D')->root, home() / "two");
  // Without the file the default table is back, which has Z: but no D:.
  fs::remove(platform::DriveTableFile());
  EXPECT_FALSE(platform::FindDrive('D'));
  EXPECT_TRUE(platform::FindDrive('Z'));
}

TEST_F(DriveTableTest, SavedTableReadsBackAsWritten) {
  // These roots would be damaged by trimming blanks, by splitting at a later equals sign or by
  // taking a semicolon for a comment. The drives stand in letter order, as loading returns them,
  // so the loop below can compare by index.
  const std::vector<Drive> table = {
      {'A', home() / "floppy", platform::DRIVE_REMOVABLE},
      {'C', home() / " blanks at both ends ", platform::DRIVE_FIXED},
      {'N', home() / "net=share;x", platform::DRIVE_REMOTE},
  };
  ASSERT_TRUE(platform::SaveDriveTable(table));
  std::vector<Drive> back = platform::LoadDriveTable();
  ASSERT_EQ(back.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(back[i].letter, table[i].letter);
    EXPECT_EQ(back[i].root, table[i].root);
    EXPECT_EQ(back[i].type, table[i].type);
  }
}

TEST_F(DriveTableTest, AnEmptySavedTableStaysEmpty) {
  // The empty table must be written out as a file, because without one the default C: and Z: would
  // come back.
  ASSERT_TRUE(platform::SaveDriveTable({}));
  EXPECT_TRUE(platform::LoadDriveTable().empty());
}

TEST_F(DriveTableTest, RefusesMalformedDrivesAndKeepsTheOldTable) {
  // In turn: a lower-case letter, a digit, a letter used twice, a relative root, two roots with a
  // line break that would read back as further lines, and an unknown type number. The reader takes
  // lower-case letters from the file, but a save insists on capitals.
  const std::vector<std::vector<Drive>> bad = {
      {{'c', "/x", platform::DRIVE_FIXED}},
      {{'1', "/x", platform::DRIVE_FIXED}},
      {{'D', "/x", platform::DRIVE_FIXED}, {'D', "/y", platform::DRIVE_FIXED}},
      {{'D', "relative", platform::DRIVE_FIXED}},
      {{'D', "/x\n[Drives]\nE=/etc", platform::DRIVE_FIXED}},
      {{'D', "/x\rE=/etc", platform::DRIVE_FIXED}},
      {{'D', "/x", 7}},
  };
  WriteDriveTable("[Drives]\nK=$HOME/keep\n");
  const std::string before = zeltest::ReadFile(platform::DriveTableFile());
  for (const auto& table : bad) {
    SCOPED_TRACE(table.back().root.string());
    EXPECT_FALSE(platform::SaveDriveTable(table));
    EXPECT_EQ(zeltest::ReadFile(platform::DriveTableFile()), before);
  }
}

TEST_F(DriveTableTest, ATableThatCannotBeReadMapsNothing) {
  // Not the default table: C: would then be a directory the user never chose.
  fs::create_directory(platform::DriveTableFile());
  EXPECT_TRUE(platform::LoadDriveTable().empty());
  // LoadDriveTable gives the same empty list for an unreadable table and for an empty one;
  // ReadDriveTable tells them apart through ok and the error number.
  const platform::DriveTableRead read = platform::ReadDriveTable();
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, EISDIR);
  // Saving must fail too, with the reason in errno, and must not put a file in the directory's
  // place.
  EXPECT_FALSE(platform::SaveDriveTable({{'D', home(), platform::DRIVE_FIXED}}));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory(platform::DriveTableFile()));
}

TEST_F(DriveTableTest, SavingKeepsTheLinesOfUnchangedDrives) {
  MakeDir("d");
  // X has an unpaired quote and yields no drive, so only D: is loaded, yet the X line has to
  // survive the saves below.
  WriteDriveTable("[drives]\r\nd = $HOME/d\r\nX=\"/half\r\n[Types]\r\nd=Network\r\n");
  std::vector<Drive> table = platform::LoadDriveTable();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].type, platform::DRIVE_REMOTE);
  table.push_back({'F', home() / "f", platform::DRIVE_REMOVABLE});
  ASSERT_TRUE(platform::SaveDriveTable(table));
  // D: keeps its own spelling, blanks included. The lines for F: go to the end of their sections,
  // with the root in quotes and the line ends the file already uses.
  EXPECT_EQ(zeltest::ReadFile(platform::DriveTableFile()),
            "[drives]\r\nd = " + home().string() + "/d\r\nX=\"/half\r\nF=\"" +
                (home() / "f").string() + "\"\r\n[Types]\r\nd=Network\r\nF=removable\r\n");
  // Taking D: away takes its lines, and only those.
  ASSERT_TRUE(platform::SaveDriveTable({table[1]}));
  // The X line stays although the saved table never mentioned it.
  EXPECT_EQ(zeltest::ReadFile(platform::DriveTableFile()), "[drives]\r\nX=\"/half\r\nF=\"" +
                                                               (home() / "f").string() +
                                                               "\"\r\n[Types]\r\nF=removable\r\n");
}

TEST(DriveTypeNames, NameAndNumberMatch) {
  // Case does not matter, but the whole name must match: a trailing blank is enough to make it
  // unknown.
  const struct {
    const char* name;
    std::optional<int> type;
  } cases[] = {
      {"fixed", platform::DRIVE_FIXED},
      {"REMOVABLE", platform::DRIVE_REMOVABLE},
      {"Network", platform::DRIVE_REMOTE},
      {"cdrom", std::nullopt},
      {"", std::nullopt},
      {"fixed ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::DriveTypeFromName(c.name), c.type);
    if (c.type) {
      EXPECT_EQ(platform::DriveTypeFromName(platform::DriveTypeName(*c.type)), c.type);
    }
  }
  // A type that cannot be written in the table gives an empty string, not a null pointer.
  EXPECT_STREQ(platform::DriveTypeName(platform::DRIVE_NO_ROOT_DIR), "");
}

}  // namespace
