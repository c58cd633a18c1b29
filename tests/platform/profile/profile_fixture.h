/*
 * Gives a test fixture raw byte access to one profile file and a directory listing that shows
 * files left beside it.
 */
#pragma once
// One profile file, TEST.INI, in a private platform home.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace zeltest {

class ProfileFile : public testing::Test {
 protected:
  std::string Path() const { return (home_.path() / "TEST.INI").string(); }
  // A failed assertion here returns from this helper alone, so the calling test carries on.
  void Write(const std::string& bytes) { ASSERT_TRUE(WriteFile(Path(), bytes)); }
  std::string Read() const { return ReadFile(Path()); }
  static std::vector<std::string> DirectoryEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    return names;
  }

  TempHome home_;
};

}  // namespace zeltest
