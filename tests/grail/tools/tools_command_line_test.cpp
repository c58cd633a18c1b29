// What demo, dump and import-mbox share on their command line: --help, and unknown options.

#include <gtest/gtest.h>

#include "tests/grail/tools/tools_support.h"
#include "tests/support/temp_home.h"

namespace grailtools {
namespace {

TEST(SubcommandOptionsTest, HelpAndUnknownOptions) {
  zeltest::TempHome home;
  const struct Case {
    const char* command;
    const char* usage;  // the help's first line
  } cases[] = {
      {"demo", "Usage: grail demo [options]\n"},
      {"dump", "Usage: grail dump [options]\n"},
      {"import-mbox", "Usage: grail import-mbox [options] MBOX...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const GrailRun help = RunGrail({c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(c.usage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--db <FILE>"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const GrailRun bad = RunGrail({c.command, "--bogus"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "grail " + std::string(c.command) + ": Unknown option 'bogus'.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "grail.db"));  // neither opens a base
}

}  // namespace
}  // namespace grailtools
