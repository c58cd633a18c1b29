// The command language of an execute, case by case.
#include "progman/command.h"

#include <gtest/gtest.h>

namespace progmantest {
namespace {

using progman::CommandKind;
using progman::ParseExecute;

// One execute text and the arguments expected from it, after unquoted blanks are trimmed and
// surrounding quotes are removed.
struct Accepted {
  std::string text;
  std::vector<std::vector<std::string>> args;  // per command
};

TEST(ProgmanCommandTest, Accepted) {
  // Blanks and tabs around an argument are dropped, while blanks inside quotes stay. Quotes also
  // let commas, parentheses and brackets pass as plain text. A trailing comma counts: "C:\X.EXE,"
  // gives two arguments, the second empty, while the same path without the comma gives one.
  const Accepted cases[] = {
      {"[CreateGroup(ZEL Forumkeeper)]", {{"ZEL Forumkeeper"}}},
      {"[CreateGroup(ZEL)]\r\n", {{"ZEL"}}},
      {"\r\n [createGROUP(ZEL)]", {{"ZEL"}}},
      {"[CreateGroup(  spaced out \t)]", {{"spaced out"}}},
      {"[CreateGroup(\"Tools, Misc\")]", {{"Tools, Misc"}}},
      {"[CreateGroup( \"  kept  \" )]", {{"  kept  "}}},
      {"[CreateGroup(\"a(b)[c]\")]", {{"a(b)[c]"}}},
      {"[CreateGroup(\"\")]", {{""}}},
      {"[ShowGroup(ZEL,1)]", {{"ZEL", "1"}}},
      {"[ShowGroup(ZEL, 8 )]", {{"ZEL", "8"}}},
      {"[AddItem(C:\\ZEL\\FMKEEP.EXE,ZEL Forumkeeper)]",
       {{"C:\\ZEL\\FMKEEP.EXE", "ZEL Forumkeeper"}}},
      {"[AddItem(C:\\ZEL\\FMKEEP.EXE)]", {{"C:\\ZEL\\FMKEEP.EXE"}}},
      {"[AddItem(C:\\X.EXE,)]", {{"C:\\X.EXE", ""}}},
      {"[CreateGroup(A)]\r\n[ShowGroup(A,1)]\r\n[AddItem(C:\\A.EXE,\"Hello, World\")]\r\n",
       {{"A"}, {"A", "1"}, {"C:\\A.EXE", "Hello, World"}}},
      {"[CreateGroup(A)][CreateGroup(B)]", {{"A"}, {"B"}}},
      {"[CreateGroup(../../etc/x)]", {{"../../etc/x"}}},
      {"[CreateGroup(\xC4rger \x80 \xFF)]", {{"\xC4rger \x80 \xFF"}}},
  };
  for (const Accepted& c : cases) {
    progman::ParseResult r = ParseExecute(c.text);
    ASSERT_TRUE(r.ok) << progman::Printable(c.text) << ": " << r.error;
    // This has to be an ASSERT, because the loop below indexes r.commands by the expected count
    // and would run past its end if fewer commands came back.
    ASSERT_EQ(r.commands.size(), c.args.size()) << progman::Printable(c.text);
    for (size_t i = 0; i < c.args.size(); ++i)
      EXPECT_EQ(r.commands[i].args, c.args[i]) << progman::Printable(c.text);
  }
  // The table above compares arguments only, so the kind given to each command name is checked
  // here.
  progman::ParseResult kinds = ParseExecute("[CreateGroup(A)][ShowGroup(A,1)][AddItem(C:\\A)]");
  ASSERT_TRUE(kinds.ok);
  EXPECT_EQ(kinds.commands[0].kind, CommandKind::kCreateGroup);
  EXPECT_EQ(kinds.commands[1].kind, CommandKind::kShowGroup);
  EXPECT_EQ(kinds.commands[2].kind, CommandKind::kAddItem);
}

TEST(ProgmanCommandTest, Refused) {
  // The last three texts hold NUL bytes and need an explicit length, since a std::string built
  // from a bare literal would stop at the first NUL and become a different case. The 18 counts
  // "[CreateGroup(A" (14), the NUL, and "B)]" (3). Bytes 0x81 and 0x9D have no character in code
  // page 1252, unlike the accepted 0x80 and 0xFF.
  const std::string cases[] = {
      "",
      " \r\n",
      "CreateGroup(A)",
      "[CreateGroup(A)",
      "[CreateGroup(A]",
      "[CreateGroup A]",
      "[CreateGroup]",
      "[(A)]",
      "[ CreateGroup(A)]",
      "[CreateGroup(A) ]",
      "[CreateGroup(A)] junk",
      "[CreateGroup(A)];[CreateGroup(B)]",
      "[CreateGroup(A)][Foo(B)]",
      "[DeleteGroup(A)]",
      "[ExitProgman(1)]",
      "[CreateGroup(A,C:\\A.GRP)]",
      "[ShowGroup(A)]",
      "[ShowGroup(A,0)]",
      "[ShowGroup(A,9)]",
      "[ShowGroup(A,12)]",
      "[ShowGroup(A,x)]",
      "[AddItem()]x",
      "[AddItem(C:\\A.EXE,T,C:\\A.ICO,0)]",
      "[CreateGroup(\"A)]",
      "[CreateGroup(\"A\"B)]",
      "[CreateGroup(A\"B\")]",
      "[CreateGroup(A(B))]",
      "[CreateGroup(A[B])]",
      "[CreateGroup(A\nB)]",
      "[CreateGroup(\"A\nB\")]",
      "[CreateGroup(A\rB)]",
      "[CreateGroup(A\tB)]",
      "[CreateGroup(A\x01)]",
      "[CreateGroup(A\x7F)]",
      "[CreateGroup(A\x81)]",
      "[CreateGroup(\"A\x9D\")]",
      std::string("[CreateGroup(A\0B)]", 18),
      std::string("[CreateGroup(A)]\0", 17),
      std::string("[CreateGroup(A)]\0[CreateGroup(B)]", 34),
  };
  for (const std::string& text : cases) {
    progman::ParseResult r = ParseExecute(text);
    EXPECT_FALSE(r.ok) << progman::Printable(text);
    // A refusal is total: for "[CreateGroup(A)][Foo(B)]" the good first command must not be handed
    // back either.
    EXPECT_TRUE(r.commands.empty()) << progman::Printable(text);
    EXPECT_FALSE(r.error.empty()) << progman::Printable(text);
  }
}

}  // namespace
}  // namespace progmantest
