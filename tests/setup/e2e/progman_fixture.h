#pragma once
// The medium's tests with a real progman on private XDG directories, and the menu entry it
// wrote for the installed fmkeep.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/progman/desktop_reader.h"
#include "tests/progman/progman_process.h"
#include "tests/setup/e2e/medium_fixture.h"

namespace setupe2e {

class ProgmanMediumTest : public MediumTest {
 public:
  void SetUp() override {
    MediumTest::SetUp();
    data_ = home_.path() / "xdg-data";
    config_ = home_.path() / "xdg-config";
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    log_ = home_.path() / "progman.log";
    ASSERT_TRUE(progman_.Start(log_)) << zeltest::ReadFile(log_);
  }
  void TearDown() override {
    if (progman_.Running()) {
      EXPECT_TRUE(progman_.Stop()) << zeltest::ReadFile(log_);
    }
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }

  // The desktop entries progman wrote whose Name is NAME.
  std::vector<std::filesystem::path> EntriesNamed(const std::string& name) const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_ / "applications", ec)) {
      const auto keys = progmantest::ReadDesktopEntry(e.path());
      if (keys && keys->count("Name") && keys->at("Name") == name) found.push_back(e.path());
    }
    return found;
  }

  // The submenu directory files progman wrote whose Name is NAME.
  std::vector<std::filesystem::path> DirectoriesNamed(const std::string& name) const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_ / "desktop-directories", ec)) {
      const auto keys = progmantest::ReadDesktopEntry(e.path());
      if (keys && keys->count("Name") && keys->at("Name") == name) found.push_back(e.path());
    }
    return found;
  }

  // Checks the one entry "ZEL Forumkeeper": valid, starting the fmkeep installed at PROGRAM in
  // this platform home; then starts it as a desktop would, with no display (and a grail
  // serving): fmkeep says it has nothing to do without a user (status 2), which it can only
  // say once it has run its start-up.
  void CheckMenuEntry(const std::filesystem::path& program) {
    const std::vector<std::filesystem::path> entries = EntriesNamed("ZEL Forumkeeper");
    ASSERT_EQ(entries.size(), 1u) << zeltest::ReadFile(log_);
    const progmantest::Validation v = progmantest::ValidateDesktopFile(entries[0]);
    EXPECT_EQ(v.status, 0) << v.output;
    const auto keys = progmantest::ReadDesktopEntry(entries[0]);
    ASSERT_TRUE(keys);
    const auto exec = progmantest::SplitExec(keys->at("Exec"));
    ASSERT_TRUE(exec);
    ASSERT_FALSE(exec->empty());
    EXPECT_EQ(std::filesystem::path(exec->back()), program);
    EXPECT_NE(std::find(exec->begin(), exec->end(), "PLATFORM_HOME=" + home_.path().string()),
              exec->end());
    std::vector<std::string> args(exec->begin() + 1, exec->end());
    const std::string first = (*exec)[0];
    const e2etest::FmkeepRun run = e2etest::RunFmkeep(
        first.find('/') == std::string::npos ? "/usr/bin/" + first : first, args);
    ASSERT_TRUE(run.ended) << run.err;
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("No display and no EXECUTE"), std::string::npos) << run.err;
  }

  std::filesystem::path data_, config_, log_;
  progmantest::ProgmanProcess progman_;
};

}  // namespace setupe2e
