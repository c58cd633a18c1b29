/*
 * Checks how the running test program's own path becomes a DOS name through the drive table. Of
 * the drives whose root contains the program, the one with the longest root supplies the name;
 * when none does, there is no name. The cases rewrite the table within one process, so a call has
 * to see the table just written.
 */
#include "platform/dosfs/module_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

class ModuleFileTest : public dosfstest::DosfsTest {
 protected:
  const fs::path bin = fs::weakly_canonical(ZEL_BIN_DIR);
  const fs::path exe = fs::read_symlink("/proc/self/exe");
};

TEST_F(ModuleFileTest, ThroughTheLongestDriveRoot) {
  // The expected names are built from bin, so the program must lie directly in it.
  ASSERT_EQ(exe.parent_path(), bin);
  std::string via_z = "Z:" + exe.string();
  std::replace(via_z.begin(), via_z.end(), '/', '\\');
  const struct {
    std::string table;
    std::string name;
  } cases[] = {
      {"", via_z},  // the default table
      {"[Drives]\nZ=/\nB=" + bin.string() + "\n", "B:\\" + exe.filename().string()},
      {"[Drives]\nZ=/\nP=" + bin.parent_path().string() + "\nM=" + bin.string() + "\n",
       "M:\\" + exe.filename().string()},
      {"[Drives]\nP=" + bin.parent_path().string() + "\n",
       "P:\\" + bin.filename().string() + "\\" + exe.filename().string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // The default case has to run first: nothing in the loop removes a table once written.
    if (!c.table.empty()) WriteDriveTable(c.table);
    EXPECT_EQ(platform::GetModuleFileName(), c.name);
  }
}

TEST_F(ModuleFileTest, NoDriveHoldsTheProgram) {
  WriteDriveTable("[Drives]\nC=$HOME/c\n");
  EXPECT_FALSE(platform::GetModuleFileName());
}

}  // namespace
