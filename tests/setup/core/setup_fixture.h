#pragma once
// A private platform home with a distribution medium in C:\MEDIUM: the script and the files
// a test puts there, and the installer's paths for a program started from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "setup/core/setup_paths.h"
#include "setup/core/setup_script.h"
#include "tests/support/temp_home.h"

namespace setuptest {

class SetupTest : public ::testing::Test {
 public:
  void SetUp() override;

  // The host directory of drive C: and of the medium.
  std::filesystem::path DriveC() const { return home_.path() / "drive_c"; }
  std::filesystem::path Medium() const { return DriveC() / "MEDIUM"; }
  std::string ScriptFile() const { return (Medium() / "SETUP.INF").string(); }

  // SETUP.INF with TEXT (code page 1252 bytes).
  void WriteScript(const std::string& text);
  // A file on the medium; with COMPRESS it is stored as SZDD under its DOS compressed name
  // (the name with its last character replaced by '_'), and that name is returned.
  std::string PutOnMedium(const std::string& name, const std::string& bytes, bool compress);
  // WIN.INI [intl] sLanguage.
  void SetLanguage(const std::string& s_language);

  // The paths of a setup started as C:\MEDIUM\SETUP.
  setup::TSetupPaths Paths() const;
  // The script read for LANGUAGE; fails the test when the read stops.
  setup::SetupScript Load(setup::SetupLanguage language = setup::SetupLanguage::kEnglish);

  zeltest::TempHome home_;
};

}  // namespace setuptest
