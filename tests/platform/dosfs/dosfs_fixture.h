#pragma once
// A private platform home with a drive table written as a user would write it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_home.h"

namespace dosfstest {

class DosfsTest : public ::testing::Test {
 protected:
  const std::filesystem::path& home() const { return home_.path(); }
  // Writes drives.ini with BODY, after the home itself is substituted for each "$HOME".
  void WriteDriveTable(const std::string& body);
  // Makes a directory (with parents) under the home; returns its path.
  std::filesystem::path MakeDir(const std::string& relative);
  // Makes an empty file (with parent directories) under the home.
  void Touch(const std::string& relative);

 private:
  zeltest::TempHome home_;
};

}  // namespace dosfstest
