#pragma once
// The medium the build made (build/medium), a private platform home to install it into, and
// the installed fmkeep run against a real grail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fmkeep/e2e/fmkeep_child.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace setupe2e {

class MediumTest : public ::testing::Test {
 public:
  void SetUp() override;

  // build/medium, as the default build makes it.
  static std::filesystem::path BuiltMedium();
  static std::filesystem::path BinDir();
  // A copy of the medium inside the home (for tests that spoil it).
  std::filesystem::path CopyMedium();

  // The medium's setup, run as cron or a script runs it (no display), with ARGS.
  e2etest::FmkeepRun RunSetup(const std::filesystem::path& medium,
                              const std::vector<std::string>& args,
                              const e2etest::ChildOptions& options = {});

  // A demo base served by a real grail whose BBS directories lie on C:, and the settings a
  // sysop would have made written beside the installed fmkeep in ZEL (a host directory).
  void ServeDemoBase(const std::filesystem::path& zel);
  // The installed fmkeep's unattended run; fails the test unless it did its run.
  void RunInstalledFmkeep(const std::filesystem::path& zel);

  std::filesystem::path DriveC() const { return home_.path() / "drive_c"; }

  zeltest::TempHome home_;
  zeltest::GrailProcess grail_;
};

}  // namespace setupe2e
