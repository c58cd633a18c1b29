/*
 * Runs the setup program of a built medium and the fmkeep it installs as child processes, and
 * checks how they end. ServeDemoBase fills a message base in the test's temporary home, writes
 * FMKEEP.CFG and FMKEEP.INI into the given directory and leaves the fixture's grail process
 * serving that base. RunInstalledFmkeep then starts the fmkeep in the same directory, so it comes
 * after the installation and after ServeDemoBase.
 */
#include "tests/setup/e2e/medium_fixture.h"

namespace setupe2e {

namespace fs = std::filesystem;

void MediumTest::SetUp() {
  ASSERT_TRUE(fs::exists(BuiltMedium() / "SETUP.INF")) << "the build makes " << BuiltMedium();
}

fs::path MediumTest::BinDir() {
  return ZEL_BIN_DIR;
}

fs::path MediumTest::BuiltMedium() {
  return BinDir().parent_path() / "medium";
}

fs::path MediumTest::CopyMedium() {
  const fs::path copy = home_.path() / "medium_copy";
  fs::copy(BuiltMedium(), copy, fs::copy_options::recursive);
  return copy;
}

e2etest::FmkeepRun MediumTest::RunSetup(const fs::path& medium,
                                        const std::vector<std::string>& args,
                                        const e2etest::ChildOptions& options) {
  return e2etest::RunFmkeep(medium / "setup", args, options);
}

void MediumTest::ServeDemoBase(const fs::path& zel) {
  const fs::path db = home_.path() / "grail.db";
  const auto grail = [&db](std::vector<std::string> args) {
    // The option goes in behind the subcommand: {"init"} becomes init --db <path>. ARGS must
    // therefore hold at least one element.
    args.insert(args.begin() + 1, {"--db", db.string()});
    const zeltest::GrailRun run = zeltest::RunGrail(args);
    // A lambda that returns a value cannot use ASSERT, so a failed command is recorded and the
    // later steps still run.
    EXPECT_EQ(run.status, 0) << "grail " << args[0] << ": " << run.err;
    return run.out;
  };
  grail({"init"});
  grail({"demo", "--seed", "7", "--conferences", "4", "--subjects", "6", "--messages", "5"});
  fs::create_directories(DriveC() / "BBS" / "FILES");
  grail({"set", "screendir", "C:\\BBS\\;C:\\BBS\\FILES"});
  ASSERT_TRUE(zeltest::WriteFile(home_.path() / "dump.json", grail({"dump", "--json"})));
  const e2etest::FmkeepRun settings =
      e2etest::RunFmkeep(BinDir() / "fmkeep_demo_settings",
                         {"--dump", (home_.path() / "dump.json").string(), "--out",
                          (zel / "FMKEEP.CFG").string(), "--ini", (zel / "FMKEEP.INI").string()});
  ASSERT_EQ(settings.status, 0) << settings.err;
  // ASSERT returns only from this helper; a caller carries on after a failure here.
  ASSERT_TRUE(grail_.Start(db)) << grail_.Log();
}

void MediumTest::RunInstalledFmkeep(const fs::path& zel) {
  const e2etest::FmkeepRun run = e2etest::RunFmkeep(zel / "fmkeep", {"EXECUTE"});
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("maintenance run done"), std::string::npos) << run.err;
}

}  // namespace setupe2e
