// The medium installed with --silent while a real progman runs: the group and the menu entry
// it makes, valid, starting the installed fmkeep, which then does an unattended run against a
// real grail.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/profile/profile.h"
#include "tests/progman/progman_client.h"
#include "tests/setup/e2e/progman_fixture.h"

namespace setupe2e {
namespace {

namespace fs = std::filesystem;

TEST_F(ProgmanMediumTest, ASilentInstallPutsFmkeepIntoTheMenu) {
  const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {"--silent"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("DDE"), std::string::npos) << run.err;
  const fs::path program = DriveC() / "ZEL" / "fmkeep";
  ASSERT_EQ(::access(program.c_str(), X_OK), 0);
  ServeDemoBase(DriveC() / "ZEL");
  CheckMenuEntry(program);
  {
    progmantest::ProgmanClient client;
    ASSERT_TRUE(client.Connect());
    const std::optional<std::string> groups = client.Request();
    ASSERT_TRUE(groups);
    EXPECT_NE(groups->find("ZEL Forumkeeper\r\n"), std::string::npos);
  }
  RunInstalledFmkeep(DriveC() / "ZEL");
}

// A destination with a blank and two levels, none of them there yet: everything is made, and
// the menu entry starts the fmkeep installed there.
TEST_F(ProgmanMediumTest, ADestinationWithABlankGivesAnEntryThatStarts) {
  const fs::path medium = CopyMedium();
  ASSERT_TRUE(platform::WritePrivateProfileString("Defaults", "DestDir(w/o drive)", "My Apps\\ZEL",
                                                  (medium / "SETUP.INF").string()));
  const e2etest::FmkeepRun run = RunSetup(medium, {"--silent"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path program = DriveC() / "MY APPS" / "ZEL" / "fmkeep";
  ASSERT_EQ(::access(program.c_str(), X_OK), 0) << run.err;
  ServeDemoBase(DriveC() / "MY APPS" / "ZEL");
  CheckMenuEntry(program);
}

TEST_F(ProgmanMediumTest, ASecondInstallReplacesTheItemInsteadOfAddingOne) {
  for (int i = 0; i < 2; ++i) {
    const e2etest::FmkeepRun run = RunSetup(BuiltMedium(), {"--silent"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(EntriesNamed("ZEL Forumkeeper").size(), 1u);
}

}  // namespace
}  // namespace setupe2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);  // the DDE client of the Groups check runs on it
  return RUN_ALL_TESTS();
}
