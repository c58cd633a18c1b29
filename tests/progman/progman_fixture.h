/*
 * Base for tests that run progman as a child process and examine the files it leaves. SetUp points
 * the XDG variables into the temporary home, so they must be set before StartProgman, whose child
 * inherits them. Connect then opens a client's conversation, and the path helpers name the places
 * where progman's files are expected.
 */
#pragma once
// A private platform home with its own XDG data and config directories, and a real progman on
// them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/progman/progman_client.h"
#include "tests/progman/progman_process.h"
#include "tests/support/temp_home.h"

namespace progmantest {

class ProgmanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = home_.path() / "xdg-data";
    config_ = home_.path() / "xdg-config";
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    log_ = home_.path() / "progman.log";
  }
  void TearDown() override {
    // A progman still running here has to exit with status 0, so an unclean end fails a test whose
    // body passed. A test that stopped it already skips this.
    if (progman_.Running()) {
      EXPECT_TRUE(progman_.Stop()) << Log();
    }
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
  }

  void StartProgman() { ASSERT_TRUE(progman_.Start(log_)) << Log(); }
  void Connect(ProgmanClient& client) { ASSERT_TRUE(client.Connect()) << Log(); }
  std::string Log() const { return zeltest::ReadFile(log_); }

  std::filesystem::path Applications() const { return data_ / "applications"; }
  std::filesystem::path Directories() const { return data_ / "desktop-directories"; }
  std::filesystem::path Menus() const { return config_ / "menus" / "applications-merged"; }
  std::filesystem::path StateFile() const { return data_ / "zel-progman" / "groups.json"; }

  // Every file under the XDG directories but progman's own state directory, sorted.
  std::vector<std::filesystem::path> MenuFiles() const {
    std::vector<std::filesystem::path> out;
    for (const auto& root : {data_, config_}) {
      std::error_code ec;
      // A directory progman has not created yet simply adds nothing to the list.
      if (!std::filesystem::exists(root, ec)) continue;
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().parent_path() == data_ / "zel-progman") continue;
        if (!it->is_directory()) out.push_back(it->path());
      }
    }
    // Directory iteration has no fixed order; sorted lists can be compared with ==.
    std::sort(out.begin(), out.end());
    return out;
  }

  // C:\<name> as a host file (the drive C: of the test's home), made executable.
  std::filesystem::path MakeProgram(const std::string& dos_relative) {
    std::filesystem::path file = home_.path() / "drive_c" / dos_relative;
    EXPECT_TRUE(zeltest::WriteFile(file, "#!/bin/sh\nexit 0\n"));
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
  }

  // Members are destroyed in reverse order, so progman_ stops its child while home_ still exists.
  zeltest::TempHome home_;
  std::filesystem::path data_, config_, log_;
  ProgmanProcess progman_;
};

}  // namespace progmantest
