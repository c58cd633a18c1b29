// setup run from the bin directory of an installed tree (as the package puts it into /usr/bin):
// no script beside it, so it installs from the medium the tree keeps in its library directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/setup/e2e/medium_fixture.h"

namespace setupe2e {
namespace {

namespace fs = std::filesystem;

class InstalledSetup : public MediumTest {
 protected:
  // tree/usr/bin/setup, and with WITH_MEDIUM the build's medium where the tree keeps it.
  fs::path PlaceTree(bool with_medium) {
    const fs::path bin = home_.path() / "tree" / "usr" / "bin";
    fs::create_directories(bin);
    fs::copy_file(BinDir() / "setup", bin / "setup");
    if (with_medium) {
      const fs::path medium = (bin / SETUP_INSTALLED_MEDIUM_DIR).lexically_normal();
      fs::create_directories(medium.parent_path());
      fs::copy(BuiltMedium(), medium, fs::copy_options::recursive);
      fs::remove(medium / "setup");  // the medium's own copy is not what runs
    }
    return bin / "setup";
  }
};

TEST_F(InstalledSetup, InstallsFromTheTreesMedium) {
  const fs::path setup = PlaceTree(true);
  const e2etest::FmkeepRun run = e2etest::RunFmkeep(setup, {"--silent"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path zel = DriveC() / "ZEL";
  EXPECT_EQ(zeltest::ReadFile(zel / "fmkeep"), zeltest::ReadFile(BinDir() / "fmkeep"));
  EXPECT_EQ(zeltest::ReadFile(zel / "FMKEEP.HLP"), zeltest::ReadFile(BinDir() / "FMKEEP.HLP"));
  EXPECT_EQ(::access((zel / "fmkeep").c_str(), X_OK), 0);
  // Nothing is written into the tree.
  EXPECT_FALSE(fs::exists(setup.parent_path() / "SETUP.INF"));
}

TEST_F(InstalledSetup, WithoutAMediumItSaysTheFileIsMissing) {
  const fs::path setup = PlaceTree(false);
  const e2etest::FmkeepRun run = e2etest::RunFmkeep(setup, {"--silent"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("Missing File"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(DriveC() / "ZEL" / "fmkeep"));
}

}  // namespace
}  // namespace setupe2e
