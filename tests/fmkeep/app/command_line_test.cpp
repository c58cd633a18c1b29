/*
 * Checks how fmkeep's keywords are read from the command line and how passwords are removed from
 * the arguments other processes can see. The parsing tests build argument arrays in memory and
 * compare the resulting TCommandLine. Blanking is tested twice: in a separate probe process, whose
 * own /proc entry shows the effect, and on writable buffers passed to TPasswordArguments::Take.
 * Take has to run before the parser, which then gets the saved passwords as a third parameter,
 * because the arguments themselves no longer hold them.
 */
#include "fmkeep/app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace fmkeep {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;  // after the program name
  bool execute;
  std::string server;
  std::string password;
};

// No null pointer follows the last argument, so ParseCommandLine has to go by the count alone.
TCommandLine Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"FMKEEP.EXE"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, KeywordsAnywhereWithoutRegardToCase) {
  // Values of exactly the permitted length, which must still be valid; one character more is tried
  // in ValuesOverTheirLimitAreRefusedNotCut.
  const std::string long_server(kMaxServer, 's');
  const std::string long_password(kMaxPassword, 'P');
  const Case cases[] = {
      {"none", {}, false, "", ""},
      {"execute", {"EXECUTE"}, true, "", ""},
      {"small letters", {"execute"}, true, "", ""},
      {"behind a slash", {"/Execute"}, true, "", ""},
      {"inside a word", {"xxEXECUTExx"}, true, "", ""},
      {"server in capitals", {"server:bbs-host"}, false, "BBS-HOST", ""},
      {"password keeps case", {"/password:SeCrEt"}, false, "", "SeCrEt"},
      {"all three", {"/execute", "server:Host", "password:Pw"}, true, "HOST", "Pw"},
      {"fourth ignored", {"a", "b", "c", "EXECUTE"}, false, "", ""},
      {"fourth server ignored", {"server:one", "b", "c", "server:four"}, false, "ONE", ""},
      {"second server wins", {"server:first", "server:second"}, false, "SECOND", ""},
      {"second password wins", {"password:a", "password:B"}, false, "", "B"},
      {"two keywords in one", {"server:x/password:y"}, false, "X/PASSWORD:Y", "x/password:y"},
      {"empty server", {"server:"}, false, "", ""},
      {"colon in password", {"password:a:b"}, false, "", "a:b"},
      {"server at its limit", {"server:" + long_server}, false, std::string(kMaxServer, 'S'), ""},
      {"password at its limit", {"password:" + long_password}, false, "", long_password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each keyword takes the rest of its argument as its value. "server:x/password:y" therefore
    // gives the server X/PASSWORD:Y in capitals and, from the same text, the password y... with
    // its case kept, as the row spells out.
    const TCommandLine line = Parse(c.args);
    EXPECT_EQ(line.AutoExecute, c.execute);
    EXPECT_EQ(line.Server, c.server);
    EXPECT_EQ(line.Password, c.password);
    EXPECT_TRUE(line.Valid());
  }
}

TEST(CommandLineTest, PreviewInAnyCaseAndAsJson) {
  struct PreviewCase {
    const char* name;
    std::vector<std::string> args;
    bool execute, preview, json;
  };
  const PreviewCase cases[] = {
      {"preview", {"PREVIEW"}, false, true, false},
      {"small letters", {"/preview"}, false, true, false},
      {"json", {"preview:json"}, false, true, true},
      {"json in capitals", {"PREVIEW:JSON"}, false, true, true},
      {"json is not a keyword alone", {"json"}, false, false, false},
      {"with execute", {"execute", "preview"}, true, true, false},
      {"fourth ignored", {"a", "b", "c", "preview"}, false, false, false},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandLine line = Parse(c.args);
    EXPECT_EQ(line.AutoExecute, c.execute);
    // Preview and AutoExecute are independent: "execute" with "preview" sets both, and the parser
    // does not choose between them.
    EXPECT_EQ(line.Preview, c.preview);
    EXPECT_EQ(line.PreviewJson, c.json);
  }
}

TEST(CommandLineTest, ValuesOverTheirLimitAreRefusedNotCut) {
  const TCommandLine server = Parse({"server:" + std::string(kMaxServer + 1, 'h')});
  EXPECT_TRUE(server.ServerTooLong);
  EXPECT_FALSE(server.Valid());
  // The text is stored at its full length, so a value over the limit is never passed on as a
  // shorter one that looks valid.
  EXPECT_EQ(server.Server.size(), kMaxServer + 1);

  const TCommandLine password = Parse({"password:" + std::string(kMaxPassword + 1, 'p')});
  EXPECT_TRUE(password.PasswordTooLong);
  EXPECT_FALSE(password.Valid());

  // A later argument replaces the value, and with it the verdict.
  const TCommandLine later = Parse({"server:" + std::string(200, 'h'), "server:ok"});
  EXPECT_EQ(later.Server, "OK");
  EXPECT_FALSE(later.ServerTooLong);
}

TEST(CommandLineTest, WipeSecretEmptiesTheText) {
  // Long enough to be stored outside the string object itself, so that the buffer on the heap is
  // what gets checked.
  std::string secret = "a rather long password that is not kept in place";
  // Taken before the wipe to look at the old buffer afterwards. This relies on WipeSecret clearing
  // the string without releasing its memory; if it did release it, the loop below would read freed
  // storage.
  const char* bytes = secret.data();
  const std::size_t size = secret.size();
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], '\0') << i;
}

// The arguments go through a shell unquoted, so spaces separate them. A process of its own is
// needed because /proc/self/cmdline shows what a program was started with, not arrays built inside
// a test.
std::string RunProbe(const std::string& args) {
  const std::string command = std::string(ZEL_BIN_DIR) + "/fmkeep_argv_probe " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  // The status tells a normal exit from an end by signal, and only a normal exit with code 0
  // counts as success.
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

TEST(CommandLineTest, PasswordIsBlankedInTheVisibleArguments) {
  const std::string out = RunProbe("/execute server:host /Password:TopSecret99 password:Fourth");
  // Only the first line is searched for the secret; the second prints the parsed password on
  // purpose.
  const std::string shown = out.substr(0, out.find('\n'));
  EXPECT_EQ(shown.find("TopSecret99"), std::string::npos) << shown;
  // The fourth argument is not looked at, so it is not touched either.
  EXPECT_NE(shown.find("password:Fourth"), std::string::npos) << shown;
  // The probe prints NULs as bars, so a bar directly behind the colon shows that the value now
  // begins with a NUL.
  EXPECT_NE(shown.find("/execute|server:host|/Password:|"), std::string::npos) << shown;
  // The password survives because the probe parses its arguments before blanking them.
  EXPECT_NE(out.find("password=TopSecret99\n"), std::string::npos) << out;
}

// Arguments in writable buffers, as main() receives them.
struct Arguments {
  // The pointers are taken once all strings are in place. They refer to this object's own text, so
  // adding strings later or copying the object would leave argv pointing at the wrong buffers.
  explicit Arguments(const std::vector<std::string>& args) : text(args) {
    for (std::string& t : text) argv.push_back(t.data());
  }
  int argc() const { return static_cast<int>(argv.size()); }
  std::vector<std::string> text;
  std::vector<char*> argv;
};

TEST(CommandLineTest, TakeBlanksEveryPasswordAndKeepsItsText) {
  Arguments a({"fmkeep", "-style", "windows", "/execute", "/Password:TopSecret99",
               "PASSWORD:Fourth:Colon"});
  // Of() is asked with the argument's address, not its position or text, so the pointers are noted
  // here.
  char* const second = a.argv[4];
  char* const fifth = a.argv[5];
  // Unlike the keyword parser, Take is not limited to three arguments: both passwords here lie
  // behind the third one.
  const TPasswordArguments taken = TPasswordArguments::Take(a.argc(), a.argv.data());
  EXPECT_EQ(std::string(a.argv[3]), "/execute");
  EXPECT_EQ(std::string(a.argv[4]), "/Password:");
  // Compared through the std::string because a char pointer would end at the first NUL.
  // "TopSecret99" has 11 characters and all 11 must be overwritten, with the length unchanged.
  EXPECT_EQ(a.text[4], std::string("/Password:") + std::string(11, '\0'));
  EXPECT_EQ(a.text[5], std::string("PASSWORD:") + std::string(12, '\0'));
  ASSERT_NE(taken.Of(second), nullptr);
  EXPECT_EQ(*taken.Of(second), "TopSecret99");
  ASSERT_NE(taken.Of(fifth), nullptr);
  // Only the colon of the keyword separates; the later one belongs to the password.
  EXPECT_EQ(*taken.Of(fifth), "Fourth:Colon");
  EXPECT_EQ(taken.Of(a.argv[3]), nullptr);
}

TEST(CommandLineTest, PasswordIsFoundWhereQtLeftItsArgument) {
  Arguments a({"fmkeep", "-style", "windows", "/execute", "server:host", "password:Secret"});
  const TPasswordArguments taken = TPasswordArguments::Take(a.argc(), a.argv.data());
  // QApplication takes "-style windows" out of the array; the strings stay where they were.
  std::vector<char*> left = {a.argv[0], a.argv[3], a.argv[4], a.argv[5]};
  // The password was argument 5 when it was taken and is argument 3 now, just within the parser's
  // reach. It is still found since its address has not changed.
  const TCommandLine line = ParseCommandLine(static_cast<int>(left.size()), left.data(), &taken);
  EXPECT_TRUE(line.AutoExecute);
  EXPECT_EQ(line.Server, "HOST");
  EXPECT_EQ(line.Password, "Secret");
  // Without what was taken, only the blanked argument is left.
  EXPECT_EQ(ParseCommandLine(static_cast<int>(left.size()), left.data()).Password, "");
}

}  // namespace
}  // namespace fmkeep
