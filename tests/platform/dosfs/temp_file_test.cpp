/*
 * Checks the names made for temporary files in C:\TEMP. Without a number, the call picks an unused
 * name and leaves its file in place to reserve it; with a number, it just composes the name. The
 * fixture's drive table decides where drive C lies, and without that drive there is neither a
 * directory nor a name.
 */
#include "platform/dosfs/temp_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_path.h"
#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

class TempFileTest : public dosfstest::DosfsTest {};

// C:\TEMP\~ + PREFIX + four upper-case hex digits + .TMP
bool IsTempName(const std::string& name, const std::string& prefix) {
  // The size is compared first, so the fixed offsets below stay in range; 8 is four digits plus
  // ".TMP".
  const std::string head = "C:\\TEMP\\~" + prefix;
  if (name.size() != head.size() + 8 || name.compare(0, head.size(), head) != 0 ||
      name.compare(head.size() + 4, 4, ".TMP") != 0)
    return false;
  for (size_t i = head.size(); i < head.size() + 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'A' || name[i] > 'F'))
      return false;
  return true;
}

TEST_F(TempFileTest, NamesAreUniqueAndReserved) {
  std::set<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::optional<std::string> name = platform::GetTempFileName("zel");
    ASSERT_TRUE(name);
    EXPECT_TRUE(IsTempName(*name, "zel")) << *name;
    EXPECT_TRUE(platform::DosFileExists(*name));
    EXPECT_TRUE(names.insert(*name).second) << *name;
  }
  EXPECT_TRUE(fs::is_directory(home() / "drive_c/TEMP"));
}

TEST_F(TempFileTest, PrefixAndGivenNumber) {
  // The prefix is cut to three characters and the number to its low 16 bits: "inst" with 0x10001
  // gives "ins" and "0001". A prefix holding a path separator or a colon yields no name.
  const struct {
    const char* prefix;
    unsigned unique;
    std::optional<std::string> name;
  } cases[] = {
      {"", 0x1A2B, "C:\\TEMP\\~1A2B.TMP"},
      {"inst", 0x10001, "C:\\TEMP\\~ins0001.TMP"},
      {"AB", 0xFFFF, "C:\\TEMP\\~ABFFFF.TMP"},
      {"..\\", 1, std::nullopt},
      {"a/b", 1, std::nullopt},
      {"c:x", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::optional<std::string> name = platform::GetTempFileName(c.prefix, c.unique);
    EXPECT_EQ(name, c.name);
    if (name) {
      EXPECT_FALSE(platform::DosFileExists(*name));  // a given number reserves nothing
    }
  }
}

TEST_F(TempFileTest, EmptyPrefixCreatesAFileWhoseDirectoryIsTheTempDirectory) {
  std::optional<std::string> name = platform::GetTempFileName("");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->substr(0, name->rfind('\\') + 1), "C:\\TEMP\\");
  EXPECT_TRUE(platform::DeleteDosFile(*name));
  EXPECT_EQ(platform::GetTempDirectory(), "C:\\TEMP");
}

TEST_F(TempFileTest, NoDriveCNoTempName) {
  // Z reaches the whole host tree, yet it does not stand in for C.
  WriteDriveTable("[Drives]\nZ=/\n");
  EXPECT_FALSE(platform::GetTempDirectory());
  EXPECT_FALSE(platform::GetTempFileName("x"));
}

}  // namespace
