// A password on fmkeep's command line, as every user of the machine can read it in
// /proc/PID/cmdline: a probe preloaded into the real program copies what is there at the
// moment the program builds its QApplication.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/fmkeep/e2e/e2e_fixture.h"

namespace e2etest {
namespace {

class CommandLinePrivacy : public E2eTest {};

TEST_F(CommandLinePrivacy, PasswordIsGoneBeforeQtStarts) {
  const std::filesystem::path seen = home_.path() / "cmdline.seen";
  ChildOptions options;
  options.env["LD_PRELOAD"] = ZEL_CMDLINE_PROBE_LIB;
  options.env["ZEL_CMDLINE_PROBE"] = seen.string();
  // A sanitizer runtime would otherwise refuse to come after the probe.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] =
      std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";

  // No Grail runs: the program ends with its message, after Qt started.
  const FmkeepRun run = Fmkeep({"EXECUTE", "-style", "windows", "password:TopSecret99"}, options);
  ASSERT_TRUE(run.ended) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(Messages(run.err).find("Grail must be running!"), std::string::npos) << run.err;

  const std::string shown = zeltest::ReadFile(seen);
  ASSERT_NE(shown.find(std::string("EXECUTE\0-style\0windows\0password:", 32)), std::string::npos)
      << "the probe saw no command line: it did not run";
  EXPECT_EQ(shown.find("TopSecret99"), std::string::npos) << "readable while Qt started";
}

}  // namespace
}  // namespace e2etest
