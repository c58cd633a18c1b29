// fmkeep's options beside the period keywords: what each command line means, and what is
// refused before anything starts.
#include "fmkeep/app/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fmkeep {
namespace {

// The words live in a static because the result is read after the return, when Period goes through
// PeriodArguments, and the strings behind the argv pointers must still exist then. The next call
// replaces them, so use a result's PeriodArguments before parsing again. The pointers are
// collected only after "fmkeep" is inserted, as the insertion moves the strings.
TCliOptions Parse(std::vector<std::string> words) {
  static std::vector<std::string> kept;
  kept = std::move(words);
  kept.insert(kept.begin(), "fmkeep");
  std::vector<char*> argv;
  for (std::string& w : kept) argv.push_back(w.data());
  // Ends the array as main() receives it; the count passed on does not include it.
  argv.push_back(nullptr);
  return ParseCliOptions(static_cast<int>(kept.size()), argv.data());
}

std::vector<std::string> Period(const TCliOptions& o) {
  std::vector<std::string> out;
  // Starts at 1 to skip the program name, which stays at the front of PeriodArguments.
  for (std::size_t i = 1; i < o.PeriodArguments.size(); ++i) out.emplace_back(o.PeriodArguments[i]);
  return out;
}

TEST(CliOptions, PeriodWordsPassThroughAndOptionsAreTakenOut) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> period;
    bool quiet;
    std::string password_file;
  } const rows[] = {
      {{"EXECUTE"}, {"EXECUTE"}, false, ""},
      {{"/execute", "server:bbs1", "password:x"},
       {"/execute", "server:bbs1", "password:x"},
       false,
       ""},
      // Keywords are found anywhere in an argument, a leading dash included.
      {{"-execute"}, {"-execute"}, false, ""},
      {{"--preview:json"}, {"--preview:json"}, false, ""},
      // The options do not take one of the three places of the keywords.
      {{"--quiet", "--password-file", "/run/pw", "EXECUTE"}, {"EXECUTE"}, true, "/run/pw"},
      {{"EXECUTE", "--version"}, {"EXECUTE"}, false, ""},
      {{}, {}, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args[0]);
    // In the row with --quiet and --password-file, EXECUTE is the fourth word typed but the first
    // one left once the options and the file name are removed. Without that removal it would lie
    // beyond the three arguments the keyword parser looks at.
    const TCliOptions o = Parse(row.args);
    EXPECT_EQ(o.Error, "");
    // Holds for the row with --version behind EXECUTE too: the option is removed without an error
    // and the mode does not change.
    EXPECT_EQ(o.Mode, TCliMode::kPeriod);
    EXPECT_EQ(Period(o), row.period);
    EXPECT_EQ(o.Quiet, row.quiet);
    EXPECT_EQ(o.PasswordFile, row.password_file);
  }
}

TEST(CliOptions, SettingsCommandsTakeConferencesNotKeywords) {
  // Conferences may stand before and behind the options. "30" and "bbs1" are consumed as option
  // values, while "Execute Club" and "PASSWORD:x" remain plain names although they contain
  // keywords of the other mode.
  const TCliOptions set = Parse({"--set", "Execute Club", "7", "--select", "--no-pack", "--days",
                                 "30", "--server", "bbs1", "PASSWORD:x"});
  EXPECT_EQ(set.Error, "");
  EXPECT_EQ(set.Mode, TCliMode::kSet);
  EXPECT_EQ(set.Conferences, (std::vector<std::string>{"Execute Club", "7", "PASSWORD:x"}));
  EXPECT_EQ(set.Change.Select, true);
  EXPECT_EQ(set.Change.Pack, false);
  EXPECT_EQ(set.Change.Days, 30);
  EXPECT_EQ(set.Server, "bbs1");
  EXPECT_TRUE(Period(set).empty());

  const TCliOptions list = Parse({"--list", "--json"});
  EXPECT_EQ(list.Error, "");
  EXPECT_EQ(list.Mode, TCliMode::kList);
  EXPECT_TRUE(list.Json);
  // A change not asked for stays unset, which differs from false: --unselect would be a change of
  // its own.
  EXPECT_FALSE(Parse({"--set", "all", "--days", "0"}).Change.Select.has_value());
  EXPECT_EQ(Parse({"--set", "all", "--days", "999"}).Change.Days, 999);
  // Zero is a real value here, meaning no limit, and must not be mistaken for an option that was
  // left out.
  EXPECT_EQ(Parse({"--set", "all", "--keep", "0"}).Change.KeepNewest, 0u);
  EXPECT_EQ(Parse({"--set", "7", "--keep", "4294967295"}).Change.KeepNewest, 4294967295u);
  EXPECT_TRUE(Parse({"--set", "7", "--keep", "200"}).Change.Any());
}

// Several rows sit just past a limit. 4294967296 is one more than 32 bits hold; cut to that size
// it would become 0, which means no limit, so it has to be refused. "-1" behind --days is read as
// the value and refused for its range, not reported as an unknown option.
TEST(CliOptions, RefusedCommandLines) {
  struct Row {
    std::vector<std::string> args;
    std::string error;
  } const rows[] = {
      {{"--dry-run", "EXECUTE"}, "unknown option --dry-run"},
      {{"EXECUTE", "-v"}, "unknown option -v"},
      {{"-"}, "unknown option -"},
      {{"--x\x1b[2J"}, "unknown option --x?[2J"},
      {{"--json"}, "--json goes with --list only"},
      {{"--set", "all", "--json"}, "--json goes with --list only"},
      {{"--list", "--pack"}, "--pack does not go with --list"},
      {{"--list", "x"}, "--list takes no conferences: \"x\""},
      {{"--list", "-execute"}, "unknown option -execute"},
      {{"--set", "all"},
       "--set needs a change: --select, --unselect, --pack, --no-pack, --days N or --keep N"},
      {{"--set", "all", "--keep"}, "--keep needs a value"},
      {{"--set", "all", "--keep", "4294967296"},
       "--keep takes a number of messages from 0 (no limit) to 4294967295, not \"4294967296\""},
      {{"--set", "all", "--keep", "+5"},
       "--keep takes a number of messages from 0 (no limit) to 4294967295, not \"+5\""},
      {{"--set", "all", "--keep", "1", "--keep", "2"}, "--keep contradicts an option before it"},
      {{"--list", "--keep", "1"}, "--keep does not go with --list"},
      {{"--set", "--pack"}, "--set needs at least one conference: an id, a description or all"},
      {{"--set", "all", "--days"}, "--days needs a value"},
      {{"--set", "all", "--days", "-1"}, "--days takes a number of days from 0 to 999, not \"-1\""},
      {{"--set", "all", "--days", "1000"},
       "--days takes a number of days from 0 to 999, not \"1000\""},
      {{"--set", "all", "--days", "3x"}, "--days takes a number of days from 0 to 999, not \"3x\""},
      {{"--set", "all", "--select", "--unselect"}, "--unselect contradicts an option before it"},
      {{"EXECUTE", "--set"}, "--set must be the first argument"},
      {{"--server", "x"}, "--server goes with --list and --set only"},
      {{"--password-file"}, "--password-file needs a value"},
  };
  for (const Row& row : rows) {
    // Reading args[0] needs no check because every row has at least one word.
    SCOPED_TRACE(row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : ""));
    // The whole message is compared, including how the argument is quoted: the escape character in
    // "--x\x1b[2J" must come back as "?", so that an echoed argument cannot send control sequences
    // to a terminal.
    EXPECT_EQ(Parse(row.args).Error, row.error);
  }
}

}  // namespace
}  // namespace fmkeep
