// The source tree keeps its layers, and the checker finds each kind of broken rule.
#include "tests/layering/layering.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Puts each violation on its own line, so a failure message shows the whole list. An empty list
// gives an empty string, which lets a test compare the result with "" and have the leftovers
// printed when it fails.
std::string Join(const std::vector<layering::Violation>& v) {
  std::string s;
  for (const auto& line : v) s += line + "\n";
  return s;
}

// Both paths come from the build, so they are checked first. An empty list of violations proves
// something only when the folder of Qt headers and the source tree are really there. ASSERT ends
// the test at a wrong path, before an empty result can pass for a tree that keeps its rules.
TEST(LayeringTest, TheSourceTreeKeepsItsLayers) {
  ASSERT_TRUE(fs::exists(fs::path(ZEL_QT_WIDGETS_DIR) / "QWidget")) << ZEL_QT_WIDGETS_DIR;
  ASSERT_TRUE(fs::exists(fs::path(ZEL_SOURCE_DIR) / "fmkeep/model/model.h"));
  const auto violations = layering::Check(ZEL_SOURCE_DIR, ZEL_QT_WIDGETS_DIR);
  EXPECT_TRUE(violations.empty()) << Join(violations);
}

TEST(BuildTest, EveryFolderWithACMakeListsIsBuilt) {
  // Gathers the names into one string rather than failing at the first, so a single run shows
  // every folder left out.
  std::string left_out;
  for (const std::string& dir : layering::UnbuiltFolders(ZEL_SOURCE_DIR)) left_out += dir + "\n";
  EXPECT_EQ(left_out, "") << "folders no add_subdirectory() names";
}

TEST(BuildTest, EverySourceIsInASourceList) {
  std::string left_out;
  // The paths are relative to the root and arrive sorted, so the message reads the same from run
  // to run.
  for (const std::string& file : layering::UnlistedSources(ZEL_SOURCE_DIR)) left_out += file + "\n";
  EXPECT_EQ(left_out, "") << "sources no CMakeLists.txt names";
}

TEST(BuildTest, EveryLibraryLinksWhatItIncludes) {
  // Comparing the joined text with "" makes a failure print each line of the form "file:line:
  // includes header (links no library)".
  EXPECT_EQ(Join(layering::UnlinkedIncludes(ZEL_SOURCE_DIR)), "");
}

// Builds a small tree in which a stands alone, b links a, and the folder c holds two libraries, c
// and d, where d links b. Exactly two includes go beyond what their library links; the others
// cover a library's own header, a direct link and a link through another library.
TEST(BuildTest, FindsAnIncludeOfALibraryNotLinked) {
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  ASSERT_TRUE(zeltest::WriteFile(root / "a/CMakeLists.txt", "add_library(a STATIC a.cpp)\n"));
  // The source stands on a second line of its call, so a list has to be read across line breaks.
  // Qt6::Core is no library of this tree and must not lead to a report.
  ASSERT_TRUE(zeltest::WriteFile(root / "b/CMakeLists.txt",
                                 "add_library(b STATIC\n  b.cpp)\n"
                                 "target_link_libraries(b PUBLIC a Qt6::Core)\n"));
  // With two libraries in one folder, the folder alone does not tell whose header c.h is. There is
  // no c.cpp either; what ties the header to c is that c's own list names it.
  ASSERT_TRUE(zeltest::WriteFile(root / "c/CMakeLists.txt",
                                 "add_library(c INTERFACE c.h)\n"
                                 "add_library(d STATIC d.cpp)\n"
                                 "target_link_libraries(d PRIVATE b)\n"));
  for (const char* file : {"a/a.h", "a/a.cpp", "b/b.h"})
    ASSERT_TRUE(zeltest::WriteFile(root / file, "#include <string>\n"));
  // Neither include is reported: b/b.h is the library's own header, and a/a.h belongs to a, which
  // b links directly.
  ASSERT_TRUE(zeltest::WriteFile(root / "b/b.cpp", "#include \"b/b.h\"\n#include \"a/a.h\"\n"));
  // c.h is c's; d reaches a through b, but not c.
  ASSERT_TRUE(zeltest::WriteFile(root / "c/c.h", "#include \"a/a.h\"\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "c/d.cpp", "#include \"a/a.h\"\n#include \"c/c.h\"\n"));
  // The order counts, as the result is sorted: "c/c.h:1" comes before "c/d.cpp:2". The first entry
  // is there because c links nothing at all, yet its header includes a/a.h.
  EXPECT_EQ(layering::UnlinkedIncludes(root),
            (std::vector<std::string>{"c/c.h:1: includes a/a.h (links no a)",
                                      "c/d.cpp:2: includes c/c.h (links no c)"}));
}

// Carrying out a plan needs only the model's ports: the runs and their own test program are
// built without Qt Widgets, directly or through anything they link.
TEST(BuildTest, TheRunsAndTheirTestsLinkNoWidgets) {
  // An empty string means the target exists and no chain leads to Qt Widgets. A renamed or
  // misspelt target gives "no target ..." instead, so it fails here and does not pass unnoticed.
  for (const char* target : {"fmkeep_runs", "fmkeep_runs_test"})
    EXPECT_EQ(layering::WidgetsLink(ZEL_SOURCE_DIR, target), "") << target;
  // The check sees widgets where they are linked.
  EXPECT_EQ(layering::WidgetsLink(ZEL_SOURCE_DIR, "fmkeep_run_dialogs"),
            "fmkeep_run_dialogs -> Qt6::Widgets");
}

// The libraries are a without widgets, w with them, and b linking both. The expected text is the
// chain itself, so the test also fixes which libraries are named on the way and in what order.
TEST(BuildTest, FindsWidgetsLinkedThroughAnotherLibrary) {
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  // w names a before Qt6::Widgets, so the search has to go on past a dependency that leads
  // nowhere. The dead end must not show up in the chain.
  ASSERT_TRUE(zeltest::WriteFile(root / "a/CMakeLists.txt",
                                 "add_library(a STATIC a.cpp)\n"
                                 "target_link_libraries(a PUBLIC Qt6::Core)\n"
                                 "add_library(w STATIC w.cpp)\n"
                                 "target_link_libraries(w PRIVATE a Qt6::Widgets)\n"));
  // b reaches widgets only through its second library, which stands on a line of its own. A search
  // that stopped after a, or at the line break, would answer "".
  ASSERT_TRUE(zeltest::WriteFile(root / "b/CMakeLists.txt",
                                 "add_library(b STATIC b.cpp)\n"
                                 "target_link_libraries(b PUBLIC a\n  w)\n"));
  // Test programs are defined by zel_test, with their libraries after LIBS, so these calls must
  // count as targets too. zel_test_support links nothing yet, which is why a_test is still
  // expected to be without widgets below.
  ASSERT_TRUE(zeltest::WriteFile(root / "tests/CMakeLists.txt",
                                 "zel_test(b_test\n  SOURCES b_test.cpp\n  LIBS b Qt6::Test)\n"
                                 "zel_test(a_test SOURCES a_test.cpp LIBS a)\n"
                                 "add_library(zel_test_support STATIC s.cpp)\n"));
  EXPECT_EQ(layering::WidgetsLink(root, "a"), "");
  EXPECT_EQ(layering::WidgetsLink(root, "a_test"), "");
  EXPECT_EQ(layering::WidgetsLink(root, "b"), "b -> w -> Qt6::Widgets");
  EXPECT_EQ(layering::WidgetsLink(root, "b_test"), "b_test -> b -> w -> Qt6::Widgets");
  // The test support library every test program links counts too.
  ASSERT_TRUE(zeltest::WriteFile(root / "tests/support/CMakeLists.txt",
                                 "target_link_libraries(zel_test_support PUBLIC Qt6::Widgets)\n"));
  // The same question about a_test gave "" a few lines above. The answer changes because a new
  // list was written in between, so WidgetsLink has to read the lists afresh on each call. It also
  // has to accept a target_link_libraries call in another folder than the library's add_library.
  EXPECT_EQ(layering::WidgetsLink(root, "a_test"), "a_test -> zel_test_support -> Qt6::Widgets");
  // An unknown target gets a message of its own, so it can't be mistaken for one that links no
  // widgets.
  EXPECT_EQ(layering::WidgetsLink(root, "gone_test"), "no target gone_test");
}

// Two lists name three sources: the root's list names tools/x.cpp by its path from the root, and
// a's list names a.cpp and b.cpp by file name, the second on a continuation line.
TEST(BuildTest, FindsASourceNobodyNames) {
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  ASSERT_TRUE(zeltest::WriteFile(root / "CMakeLists.txt", "add_executable(x tools/x.cpp)\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "a/CMakeLists.txt", "add_library(a a.cpp\n  b.cpp)\n"));
  for (const char* file : {"tools/x.cpp", "tools/y.cpp", "a/a.cpp", "a/b.cpp", "a/old_a.cpp",
                           "a/a.cpp.in", "a/sub/c.cpp"})
    ASSERT_TRUE(zeltest::WriteFile(root / file, "\n"));
  // a/old_a.cpp is reported although its name ends in the listed "a.cpp", so names must match
  // whole. a/sub/c.cpp has no list in its folder, and the enclosing a does not name sub/c.cpp.
  // a/a.cpp.in is absent because it does not end in .cpp.
  EXPECT_EQ(layering::UnlistedSources(root),
            (std::vector<std::string>{"a/old_a.cpp", "a/sub/c.cpp", "tools/y.cpp"}));
}

// Folders are followed from the root's list: a directly, b/deep from inside an if block and with
// an extra argument, and d by way of a. What has a CMakeLists.txt but is not reached this way is
// expected in the result.
TEST(BuildTest, FindsAFolderNobodyNames) {
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  ASSERT_TRUE(zeltest::WriteFile(root / "CMakeLists.txt",
                                 "project(x)\n  add_subdirectory(a)\n"
                                 "# add_subdirectory(c) is only a comment\n"
                                 "if(ON)\n  add_subdirectory(b/deep EXCLUDE_FROM_ALL)\nendif()\n"));
  // The path counts from the folder of the list that holds it, so "../d" in a means d below the
  // root. This is the only call that reaches d.
  ASSERT_TRUE(zeltest::WriteFile(root / "a/CMakeLists.txt", "add_subdirectory(../d)\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "b/deep/CMakeLists.txt", "\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "c/CMakeLists.txt", "\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "d/CMakeLists.txt", "\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "e/f/CMakeLists.txt", "\n"));
  // The CMakeCache.txt marks build as a build tree, which is skipped whole. Without it build/g,
  // which no list names, would be reported as well.
  ASSERT_TRUE(zeltest::WriteFile(root / "build/CMakeCache.txt", "\n"));
  ASSERT_TRUE(zeltest::WriteFile(root / "build/g/CMakeLists.txt", "\n"));
  // c is named only in a comment, and e/f nowhere. The folders b and e are not listed themselves,
  // since neither has a CMakeLists.txt of its own.
  EXPECT_EQ(layering::UnbuiltFolders(root), (std::vector<std::string>{"c", "e/f"}));
}

// One row of the rule table: a single source line placed in a single file, and whether the checker
// must object to it.
struct Case {
  // Path below the temporary root. It decides which rules apply, so the same line may be allowed
  // in one row and broken in another.
  const char* file;
  const char* include;  // the whole directive, or a line of code
  // True asks for exactly one violation, at the line that was written; false asks for none.
  bool broken;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << ": " << ::testing::PrintToString(c.include)
      << (c.broken ? " breaks a rule" : " keeps the rules");
}

class LayeringRuleTest : public ::testing::TestWithParam<Case> {};

// Each row gets a fresh tree with one source in it, so a violation can come only from that row's
// line. The headers named in the rows are not created: a rule has to be decided from the text of
// the include and the place of the file.
TEST_P(LayeringRuleTest, OneFileOneInclude) {
  const Case& c = GetParam();
  zeltest::TempHome home;
  const fs::path root = home.path() / "src";
  // Every top-level folder the rules name exists, as in the real tree.
  for (const char* dir : {"platform/ui", "platform/codepage", "platform/msgbox", "fmkeep/model",
                          "fmkeep/app", "fmkeep/runs/dialogs", "fmkeep/main", "grail", "progman",
                          "setup/core", "setup/ui", "protocol/grail", "tests"})
    fs::create_directories(root / dir);
  ASSERT_TRUE(zeltest::WriteFile(root / c.file, std::string("// x\n") + c.include + "\n"));

  const auto violations = layering::Check(root, ZEL_QT_WIDGETS_DIR);
  if (c.broken) {
    // ASSERT, because the next line reads violations[0], which does not exist in an empty list.
    // The exact count also catches a line that is reported twice.
    ASSERT_EQ(violations.size(), 1u) << Join(violations);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test,
    // for example for "grail/a.cpp:2: ". The explanation after the prefix may be reworded without
    // breaking the test.
    EXPECT_EQ(violations[0].rfind(std::string(c.file) + ":2: ", 0), 0u) << violations[0];
  } else {
    EXPECT_TRUE(violations.empty()) << Join(violations);
  }
}

// Broken rows stand beside kept ones, so a rule that is too wide fails as surely as one that is
// too narrow: <QWidget> is broken in fmkeep/model but kept in platform/ui. Among the rows for
// Grail's texts, a text quoted inside a comment does not count. The row with the character '"'
// checks that it opens no string; otherwise the next quote would close it, and "message all" would
// seem to stand outside a literal.
INSTANTIATE_TEST_SUITE_P(
    Rules, LayeringRuleTest,
    ::testing::Values(
        Case{"platform/ui/a.cpp", "#include \"fmkeep/model/model.h\"", true},
        Case{"platform/ui/a.h", "#include \"grail/store.h\"", true},
        Case{"platform/ui/a.cpp", "#include \"tests/support/temp_home.h\"", true},
        Case{"platform/ui/a.cpp", "#include \"platform/codepage/codepage.h\"", false},
        Case{"platform/ui/a.cpp", "#include <QWidget>", false},
        Case{"fmkeep/model/a.cpp", "#include <QWidget>", true},
        Case{"fmkeep/model/a.cpp", "#  include <QtWidgets/QDialog>", true},
        Case{"fmkeep/model/a.h", "#include <QtWidgets>", true},
        Case{"fmkeep/model/a.cpp", "#include <QString>", false},
        Case{"fmkeep/model/a.cpp", "#include <string>", false},
        Case{"fmkeep/model/a.cpp", "#include \"fmkeep/app/grail_link.h\"", true},
        Case{"fmkeep/model/a.cpp", "#include \"fmkeep/runs/runs.h\"", true},
        Case{"fmkeep/model/a.cpp", "#include \"fmkeep/main/curator_dlg.h\"", true},
        Case{"fmkeep/model/a.cpp", "#include \"../app/grail_link.h\"", true},
        Case{"fmkeep/model/a.cpp", "#include \"platform/ui/message_box.h\"", true},
        Case{"fmkeep/model/a.cpp", "#include \"platform/profile/profile.h\"", false},
        Case{"fmkeep/model/a.cpp", "#include \"fmkeep/model/records.h\"", false},
        Case{"fmkeep/app/a.cpp", "#include \"fmkeep/model/model.h\"", false},
        Case{"fmkeep/main/a.cpp", "#include \"grail/store.h\"", true},
        Case{"grail/a.cpp", "#include \"fmkeep/model/model.h\"", true},
        Case{"progman/a.cpp", "#include \"grail/item.h\"", true},
        Case{"grail/a.cpp", "#include \"platform/dde/dde_server.h\"", false},
        Case{"tests/a.cpp", "#include \"fmkeep/main/curator_dlg.h\"", false},
        // No widgets in the installer's logic nor in the group shell.
        Case{"setup/core/a.cpp", "#include <QWidget>", true},
        Case{"setup/core/a.h", "#include <QtWidgets/QDialog>", true},
        Case{"setup/core/a.cpp", "#include \"platform/ui/dialog.h\"", true},
        Case{"setup/core/a.cpp", "#include \"setup/ui/setup_win.h\"", true},
        Case{"setup/core/a.cpp", "#include \"platform/msgbox/message_box_flags.h\"", false},
        Case{"setup/core/a.cpp", "#include <QString>", false},
        Case{"setup/ui/a.cpp", "#include <QWidget>", false},
        Case{"progman/a.cpp", "#include <QDialog>", true},
        Case{"progman/a.cpp", "#include \"platform/ui/menu.h\"", true},
        Case{"progman/a.cpp", "#include <QJsonDocument>", false},
        // Carrying out a plan needs only the model's ports.
        Case{"fmkeep/runs/a.cpp", "#include <QDialog>", true},
        Case{"fmkeep/runs/a.cpp", "#include \"platform/ui/message_box.h\"", true},
        Case{"fmkeep/runs/a.cpp", "#include \"fmkeep/app/grail_link.h\"", true},
        Case{"fmkeep/runs/a.cpp", "#include \"fmkeep/runs/dialogs/confirm_dlg.h\"", true},
        Case{"fmkeep/runs/a.cpp", "#include \"fmkeep/model/model.h\"", false},
        Case{"fmkeep/runs/dialogs/a.cpp", "#include <QDialog>", false},
        Case{"fmkeep/runs/dialogs/a.cpp", "#include \"fmkeep/runs/runs.h\"", false},
        // The runs' own tests carry out plans without widgets; their dialogs' tests use them.
        Case{"tests/fmkeep/runs/a.cpp", "#include <QDialog>", true},
        Case{"tests/fmkeep/runs/a.h", "#include <QApplication>", true},
        Case{"tests/fmkeep/runs/a.cpp", "#include \"platform/ui/recorder.h\"", true},
        Case{"tests/fmkeep/runs/a.cpp", "#include \"fmkeep/runs/dialogs/run_commands.h\"", true},
        Case{"tests/fmkeep/runs/a.cpp", "#include \"tests/support/modal_dialog.h\"", true},
        Case{"tests/fmkeep/runs/a.cpp", "#include \"fmkeep/runs/runs.h\"", false},
        Case{"tests/fmkeep/runs/a.cpp", "#include <QCoreApplication>", false},
        Case{"tests/fmkeep/runs/a.cpp", "#include \"tests/support/grail_process.h\"", false},
        Case{"tests/fmkeep/runs/dialogs/a.cpp", "#include <QDialog>", false},
        Case{"tests/fmkeep/runs/dialogs/a.cpp", "#include \"platform/ui/recorder.h\"", false},
        // The formats stand on the standard library; both ends build on them.
        Case{"protocol/grail/a.cpp", "#include <QString>", true},
        Case{"protocol/grail/a.h", "#include \"platform/codepage/codepage.h\"", true},
        Case{"protocol/grail/a.cpp", "#include \"grail/store.h\"", true},
        Case{"protocol/grail/a.cpp", "#include \"protocol/grail/records.h\"", false},
        Case{"protocol/grail/a.cpp", "#include <string_view>", false},
        Case{"grail/a.cpp", "#include \"protocol/grail/records.h\"", false},
        Case{"fmkeep/model/a.cpp", "#include \"protocol/grail/items.h\"", false},
        Case{"platform/ui/a.cpp", "#include \"protocol/grail/items.h\"", true},
        // Grail's format written by hand outside its home.
        Case{"fmkeep/runs/a.cpp", "  constexpr std::size_t kAuthorAt = 20;", true},
        Case{"grail/a.cpp", "  auto title = record.substr(8, kTitleField);", true},
        Case{"fmkeep/runs/a.cpp", "  return FieldText(data.data() + 20, 36);", true},
        Case{"fmkeep/model/a.cpp", "  Request(\"subject all id==\" + id);", true},
        Case{"fmkeep/app/a.cpp", "  out.append(\"[password(\");", true},
        Case{"progman/a.cpp", "  Execute(\"[delete(message,1)]\");", true},
        Case{"platform/dde/a.cpp", "  f(\"settings screendir\");", true},
        Case{"fmkeep/model/a.cpp", "  x = 1;  // asks \"subject all id==N\"", false},
        Case{"fmkeep/model/a.cpp", "  char q = '\"'; f(\"message all id==\");", true},
        Case{"fmkeep/model/a.cpp", "  WriteU32(out, at + 22, id);", false},
        Case{"setup/core/a.cpp", "  auto s = text.substr(8, kNameSize);", false},
        Case{"protocol/grail/a.cpp", "constexpr std::size_t kTitleAt = 8;", false},
        Case{"protocol/grail/a.cpp", "  f(\"subject all \");", false},
        Case{"tests/a.cpp", "  Request(\"subject all id==1\");", false}),
    [](const auto& info) {
      // The index keeps names unique, since many rows share a file and GoogleTest rejects
      // duplicates. The first row becomes "0_platform_ui_a_cpp_broken". Inserting a row renumbers
      // those after it, so a test filter that uses the full name has to follow.
      std::string name = std::to_string(info.index) + "_" + info.param.file;
      // Slashes and dots are not allowed in GoogleTest names, so they become underscores. The cast
      // is needed because isalnum is undefined for a negative char.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name + (info.param.broken ? "_broken" : "_kept");
    });

}  // namespace
