/*
 * Builds the medium that a test installs from and reads it back through the installer's own path
 * and script code. SetUp creates the directory that the writers fill; script and files must be in
 * place before Load, which checks the listed files.
 */
#include "tests/setup/core/setup_fixture.h"

#include "platform/dosfs/windows_dir.h"
#include "platform/lz/lz.h"

namespace setuptest {

void SetupTest::SetUp() {
  std::filesystem::create_directories(Medium());
}

void SetupTest::WriteScript(const std::string& text) {
  ASSERT_TRUE(zeltest::WriteFile(ScriptFile(), text));
}

std::string SetupTest::PutOnMedium(const std::string& name, const std::string& bytes,
                                   bool compress) {
  if (!compress) {
    EXPECT_TRUE(zeltest::WriteFile(Medium() / name, bytes));
    return name;
  }
  const std::string stored = platform::lz::CompressedName(name);
  // The stored name loses its last character, so the compressed file has to carry it: FMKEEP.EXE
  // becomes FMKEEP.EX_ with 'E' inside. back() on an empty name would be undefined.
  const char last = name.empty() ? '\0' : name.back();
  EXPECT_TRUE(zeltest::WriteFile(Medium() / stored, platform::lz::CompressBytes(bytes, last)));
  return stored;
}

void SetupTest::SetLanguage(const std::string& s_language) {
  ASSERT_TRUE(platform::WriteProfileString("intl", "sLanguage", s_language.c_str()));
}

setup::TSetupPaths SetupTest::Paths() const {
  const std::optional<setup::TSetupPaths> p = setup::MakeSetupPaths("C:\\MEDIUM\\SETUP");
  EXPECT_TRUE(p.has_value());
  // The failure is already recorded; empty paths let the test go on without reading an optional
  // that has no value.
  return p.value_or(setup::TSetupPaths{});
}

setup::SetupScript SetupTest::Load(setup::SetupLanguage language) {
  setup::SetupScript s;
  const setup::TScriptLoad load = setup::LoadSetupScript(ScriptFile(), Paths(), language, s);
  EXPECT_TRUE(load.Ok) << "missing " << load.Missing;
  return s;
}

}  // namespace setuptest
