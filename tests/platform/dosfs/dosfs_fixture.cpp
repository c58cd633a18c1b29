/*
 * Builds the drive table and the directory tree that the DOS path and drive tests run on, all
 * inside the private home.
 */
#include "tests/platform/dosfs/dosfs_fixture.h"

#include "platform/dosfs/drive_table.h"

namespace dosfstest {

void DosfsTest::WriteDriveTable(const std::string& body) {
  std::string text = body;
  // Each round searches from the start again, so the loop ends only if the home's own path holds
  // no "$HOME".
  for (size_t pos; (pos = text.find("$HOME")) != std::string::npos;)
    text.replace(pos, 5, home().string());
  // A failed assertion leaves only this function; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(zeltest::WriteFile(platform::DriveTableFile(), text));
}

std::filesystem::path DosfsTest::MakeDir(const std::string& relative) {
  std::filesystem::create_directories(home() / relative);
  return home() / relative;
}

void DosfsTest::Touch(const std::string& relative) {
  ASSERT_TRUE(zeltest::WriteFile(home() / relative, ""));
}

}  // namespace dosfstest
