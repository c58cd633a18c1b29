// The menu files progman writes for the group commands: their contents as a desktop reads
// them, desktop-file-validate on each, the item's Exec actually run, and hostile input.
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <cctype>

#include "platform/codepage/codepage.h"
#include "tests/progman/desktop_reader.h"
#include "tests/progman/progman_fixture.h"

namespace progmantest {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The program of an item: writes its platform home, its working directory and its arguments
// to <itself>.ran.
constexpr const char* kRecorder =
    "#!/bin/sh\nprintf '%s\\n' \"$PLATFORM_HOME\" \"$PWD\" \"$@\" > \"$0.ran\"\n";

// What the tests compare of one submenu; files keeps the order in which the document lists them.
struct Menu {
  std::string name, directory;
  std::vector<std::string> files;
};

// The submenu of a merged .menu file; nothing when it is not the layout progman writes.
std::optional<Menu> ReadMenu(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QXmlStreamReader xml(&f);
  Menu menu;
  // The names of the elements now open, outermost first. Text is assigned by comparing this whole
  // path, so the top-level Name and the submenu's Name are told apart by depth.
  std::vector<QString> path;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      path.push_back(xml.name().toString());
    } else if (xml.isEndElement()) {
      path.pop_back();
    } else if (xml.isCharacters() && !xml.isWhitespace()) {
      std::string text = xml.text().toString().toStdString();
      std::vector<QString> sub{"Menu", "Menu"};
      if (path == std::vector<QString>{"Menu", "Name"} && text != "Applications")
        return std::nullopt;
      if (path == std::vector<QString>{"Menu", "Menu", "Name"}) menu.name = text;
      if (path == std::vector<QString>{"Menu", "Menu", "Directory"}) menu.directory = text;
      if (path == std::vector<QString>{"Menu", "Menu", "Include", "Filename"})
        menu.files.push_back(text);
    }
  }
  // A parse error also ends the loop above, so whatever was collected from a broken or cut-off
  // document is discarded here.
  if (xml.hasError()) return std::nullopt;
  return menu;
}

// Runs ARGV (argv[0] looked up in PATH) in DIR; its exit status.
int RunArgv(const std::vector<std::string>& argv, const fs::path& dir) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit so that it neither flushes output buffers copied from the
    // parent nor runs its exit handlers. As in a shell, 127 stands for a program that could not be
    // started; 126 here means the directory could not be entered.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    // execvp wants pointers to non-const char but does not change the strings. They point into
    // argv, which outlives the call, and the list must end with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended; only that failure is retried.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// zel-progman-<id>[_<id>].<desktop|directory|menu>, an id being words of [a-z0-9] joined by
// single dashes.
bool IsSafeFileName(const std::string& name) {
  // For "zel-progman-tools_editor.desktop" the prefix and the extension are cut off, leaving
  // "tools_editor", which is split into the ids "tools" and "editor". Since the prefix holds no
  // dot, the last dot lies behind it once the prefix matches, and the length computed for ids
  // cannot wrap around.
  const std::string prefix = "zel-progman-";
  size_t dot = name.rfind('.');
  if (name.compare(0, prefix.size(), prefix) != 0 || dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  if (ext != "desktop" && ext != "directory" && ext != "menu") return false;
  std::string ids = name.substr(prefix.size(), dot - prefix.size());
  // Only the first underscore separates. A second one stays in the later id and fails the
  // character check, as does a further dot, because the extension is taken from the last one.
  // Without an underscore, substr takes the whole text as a single id.
  size_t underscore = ids.find('_');
  std::vector<std::string> parts{ids.substr(0, underscore)};
  if (underscore != std::string::npos) parts.push_back(ids.substr(underscore + 1));
  for (const std::string& id : parts) {
    if (id.empty() || id.front() == '-' || id.back() == '-' || id.find("--") != std::string::npos)
      return false;
    for (char c : id) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
  }
  return true;
}

// Joins the independent readers to the fixture. Entry passes a file through both the external
// validator and ReadDesktopEntry, and RunItem takes the resulting keys, splits Exec and starts the
// item. RunItem needs the keys Exec and Path, since at() throws when one is missing.
class ProgmanEntriesTest : public ProgmanTest {
 protected:
  // Checks FILE with desktop-file-validate: no error, no warning.
  void ExpectValid(const fs::path& file) {
    Validation v = ValidateDesktopFile(file);
    EXPECT_EQ(v.status, 0) << file << ": " << v.output;
    EXPECT_EQ(v.output, "") << file;
  }

  // The keys of FILE, which must be a valid desktop entry.
  std::map<std::string, std::string> Entry(const fs::path& file) {
    ExpectValid(file);
    std::optional<std::map<std::string, std::string>> keys = ReadDesktopEntry(file);
    EXPECT_TRUE(keys) << file << ":\n" << zeltest::ReadFile(file);
    // On failure the caller gets an empty map, so its own comparisons still run and report.
    return keys.value_or(std::map<std::string, std::string>{});
  }

  // Runs an item's Exec in its Path; the recorder program's lines.
  std::vector<std::string> RunItem(const std::map<std::string, std::string>& entry,
                                   const fs::path& program) {
    std::optional<std::vector<std::string>> argv = SplitExec(entry.at("Exec"));
    EXPECT_TRUE(argv) << entry.at("Exec");
    if (!argv) return {};
    // RunArgv waits for the child, so the recorder's file is complete before it is read below.
    // Path serves as the working directory, as it would on a desktop.
    EXPECT_EQ(RunArgv(*argv, entry.at("Path")), 0);
    std::vector<std::string> lines;
    // The lines come in the recorder's order: platform home, working directory, then one line for
    // each argument.
    std::istringstream in(zeltest::ReadFile(program.string() + ".ran"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Follows one group and one item from the commands to a running program. The three commands arrive
// as separate executes, so AddItem has to find the group made by an earlier one.
TEST_F(ProgmanEntriesTest, CreateShowAddAsTheInstallerSendsThem) {
  fs::path program = MakeProgram("ZEL/FMKEEP.EXE");
  ASSERT_TRUE(zeltest::WriteFile(program, kRecorder));
  StartProgman();
  ProgmanClient c;
  Connect(c);
  ASSERT_TRUE(c.Execute("[CreateGroup(ZEL Forumkeeper)]\r\n")) << Log();
  ASSERT_TRUE(c.Execute("[ShowGroup(ZEL Forumkeeper,1)]\r\n")) << Log();
  ASSERT_TRUE(c.Execute("[AddItem(C:\\ZEL\\FMKEEP.EXE,ZEL Forumkeeper)]\r\n")) << Log();

  const fs::path directory = Directories() / "zel-progman-zel-forumkeeper.directory";
  const fs::path menu = Menus() / "zel-progman-zel-forumkeeper.menu";
  // The item's file name joins the group's id and the title's id with an underscore. Here both
  // texts are "ZEL Forumkeeper", so the same id appears twice.
  const fs::path desktop = Applications() / "zel-progman-zel-forumkeeper_zel-forumkeeper.desktop";
  std::vector<fs::path> expected{directory, menu, desktop};
  // The comparison of the two vectors depends on order, hence the sort. It also shows that
  // ShowGroup adds no file: the group accounts for two and the item for one.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(MenuFiles(), expected);

  std::map<std::string, std::string> dir = Entry(directory);
  EXPECT_EQ(dir["Type"], "Directory");
  EXPECT_EQ(dir["Name"], "ZEL Forumkeeper");

  std::map<std::string, std::string> item = Entry(desktop);
  EXPECT_EQ(item["Type"], "Application");
  EXPECT_EQ(item["Name"], "ZEL Forumkeeper");
  EXPECT_EQ(item["TryExec"], program.string());
  EXPECT_EQ(item["Path"], program.parent_path().string());
  // The program is started through env, which puts PLATFORM_HOME in its environment. A menu starts
  // the item without the variables of the progman process, so the entry has to carry the home
  // itself.
  EXPECT_EQ(SplitExec(item["Exec"]),
            (std::vector<std::string>{"env", "PLATFORM_HOME=" + home_.path().string(),
                                      program.string()}));
  // Just two lines are expected, as this item passes no arguments to its program.
  EXPECT_EQ(RunItem(item, program),
            (std::vector<std::string>{home_.path().string(), program.parent_path().string()}));

  std::optional<Menu> m = ReadMenu(menu);
  ASSERT_TRUE(m) << zeltest::ReadFile(menu);
  // The submenu's Name is the id and not the title; the title people see is in the .directory file
  // that Directory refers to. Both that reference and the listed items are bare file names, not
  // paths.
  EXPECT_EQ(m->name, "zel-progman-zel-forumkeeper");
  EXPECT_EQ(m->directory, directory.filename().string());
  EXPECT_EQ(m->files, std::vector<std::string>{desktop.filename().string()});
  EXPECT_NE(Log().find("AddItem(C:\\ZEL\\FMKEEP.EXE,ZEL Forumkeeper) in \"ZEL Forumkeeper\": done"),
            std::string::npos)
      << Log();
}

// A program path with blanks: quoted it is one word; unquoted, the words that name the
// existing file are the program and the rest its arguments. The entry starts the program.
TEST_F(ProgmanEntriesTest, AProgramPathWithBlanksStartsThatProgram) {
  const fs::path program = MakeProgram("MY DIR/SUB DIR/PROG.EXE");
  ASSERT_TRUE(zeltest::WriteFile(program, kRecorder));
  fs::permissions(program, fs::perms::owner_all);
  struct Case {
    const char* add;
    std::vector<std::string> args;
  };
  // All three must reach the same program although the commands spell the path in another case
  // than the host does. The two blanks in "/x  y" separate two arguments and do not create an
  // empty one between them.
  const Case cases[] = {
      {"[AddItem(\"C:\\My Dir\\Sub Dir\\prog.exe\",Quoted)]", {}},
      {"[AddItem(C:\\My Dir\\Sub Dir\\prog.exe,Unquoted)]", {}},
      {"[AddItem(C:\\My Dir\\Sub Dir\\prog.exe /x  y,Arguments)]", {"/x", "y"}},
  };
  StartProgman();
  ProgmanClient c;
  Connect(c);
  ASSERT_TRUE(c.Execute("[CreateGroup(Blanks)]")) << Log();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.add);
    // The three cases share one program and so one output file. Without the removal, a case whose
    // program never ran could pass on the lines of the case before.
    fs::remove(program.string() + ".ran");
    ASSERT_TRUE(c.Execute(k.add)) << Log();
    // The title is cut from the command itself: after the last comma stands "Quoted)]", which
    // loses everything from ')' on and is lowercased to "quoted", giving
    // zel-progman-blanks_quoted.desktop. This works because the titles are single words without
    // commas.
    const std::string title = std::string(k.add).substr(std::string(k.add).rfind(',') + 1);
    std::string slug = title.substr(0, title.find(')'));
    for (char& ch : slug) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::map<std::string, std::string> item =
        Entry(Applications() / ("zel-progman-blanks_" + slug + ".desktop"));
    EXPECT_EQ(item["TryExec"], program.string());
    std::vector<std::string> expected{home_.path().string(), program.parent_path().string()};
    expected.insert(expected.end(), k.args.begin(), k.args.end());
    EXPECT_EQ(RunItem(item, program), expected);
  }
}

// A title holds at most 255 bytes, a command line 1024; one byte more is refused whole.
TEST_F(ProgmanEntriesTest, TitlesAndCommandLinesHaveLimits) {
  StartProgman();
  ProgmanClient c;
  Connect(c);
  const std::string program = "C:\\A.EXE ";
  // The program part is 9 bytes with its trailing blank, so 1015 times 'x' brings the line to
  // exactly 1024. The refused case below appends one more.
  const std::string line_at_limit = program + std::string(1024 - program.size(), 'x');
  struct Case {
    std::string command_line, title;
    bool ok;
  };
  // Each limit is tried at its last allowed length and one byte beyond; the 100 KiB title checks
  // that a request far over the limit is refused in the same orderly way.
  const Case cases[] = {
      {"C:\\A.EXE", std::string(255, 't'), true},
      {"C:\\A.EXE", std::string(256, 't'), false},
      {line_at_limit, "Line", true},
      {line_at_limit + "x", "Line2", false},
      {"C:\\A.EXE", std::string(100 * 1024, 't'), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.command_line.size()) + " / " + std::to_string(k.title.size()));
    // Accepted cases leave their files behind, so a refusal is measured against the count just
    // before it and not against zero.
    const size_t files = MenuFiles().size();
    // CreateGroup is repeated in every case, and later cases are still expected to succeed, so
    // creating a group that already exists must not be an error.
    EXPECT_EQ(c.Execute("[CreateGroup(Limits)][AddItem(" + k.command_line + "," + k.title + ")]"),
              k.ok)
        << Log();
    if (!k.ok) {
      EXPECT_EQ(MenuFiles().size(), files);
    }
  }
  // The log must give the reason as well, since a bare refusal could come from some unrelated
  // fault in the command.
  EXPECT_NE(Log().find("title longer than 255 bytes"), std::string::npos) << Log();
  EXPECT_NE(Log().find("command line longer than 1024 bytes"), std::string::npos) << Log();
}

TEST_F(ProgmanEntriesTest, SeveralCommandsInOneExecute) {
  StartProgman();
  ProgmanClient c;
  Connect(c);
  ASSERT_TRUE(
      c.Execute("[CreateGroup(Tools)]\r\n[ShowGroup(Tools,1)]\r\n"
                "[AddItem(C:\\TOOLS\\EDIT.EXE,Editor)]\r\n[AddItem(C:\\TOOLS\\CALC.EXE)]"
                "[AddItem(C:\\TOOLS\\EDIT2.EXE,editor)]\r\n"))
      << Log();
  // The files must be listed in the order the items were first added; the replaced item keeps its
  // first place.
  std::optional<Menu> m = ReadMenu(Menus() / "zel-progman-tools.menu");
  ASSERT_TRUE(m);
  // The item of the same title was replaced, not added twice; a missing title is the
  // program's name.
  EXPECT_EQ(m->files, (std::vector<std::string>{"zel-progman-tools_editor.desktop",
                                                "zel-progman-tools_calc.desktop"}));
  std::map<std::string, std::string> editor = Entry(Applications() / m->files[0]);
  // Titles that differ only in case mean the same item. The name keeps its first spelling,
  // "Editor", while the program comes from the later command, EDIT2.EXE.
  EXPECT_EQ(editor["Name"], "Editor");
  EXPECT_NE(editor["Exec"].find("EDIT2.EXE"), std::string::npos) << editor["Exec"];
  EXPECT_EQ(Entry(Applications() / m->files[1])["Name"], "CALC");
  // Four files: the group's .directory and .menu, and one .desktop for each of the two items.
  EXPECT_EQ(MenuFiles().size(), 4u);
}

TEST_F(ProgmanEntriesTest, RefusedExecutesWriteNothing) {
  // One byte over the 255 that a name may hold.
  const std::string long_name(256, 'x');
  // Some texts break the syntax; others parse but cannot be carried out, such as an unknown group,
  // a relative path or an unmapped drive. Several of these start with a valid CreateGroup(A),
  // which must leave no trace: every command has to be checked before the first one is applied.
  const std::string cases[] = {
      "[CreateGroup(A)][Foo(B)]",
      "[CreateGroup(A)][ExitProgman(0)]",
      "[CreateGroup(A)",
      "[CreateGroup(A)] and more",
      "[CreateGroup(\"A)]",
      "[CreateGroup(A,C:\\A.GRP)]",
      "[CreateGroup(A)][ShowGroup(A,9)]",
      "[CreateGroup(A\r\nB)]",
      "[CreateGroup(A\x01)]",
      "[CreateGroup()]",
      "[CreateGroup(\"\")]",
      "[CreateGroup(" + long_name + ")]",
      "[ShowGroup(Nowhere,1)]",
      "[AddItem(C:\\A.EXE,A)]",
      "[CreateGroup(A)][AddItem(A.EXE,A)]",
      "[CreateGroup(A)][AddItem(\\A.EXE,A)]",
      "[CreateGroup(A)][AddItem(\\\\SERVER\\SHARE\\A.EXE,A)]",
      "[CreateGroup(A)][AddItem(C:\\A.EXE,A,C:\\A.ICO,0)]",
      "[CreateGroup(A)][AddItem(Q:\\A.EXE,A)]",
      "[CreateGroup(A)][AddItem(\"C:\\A.EXE\x7F\",A)]",
  };
  StartProgman();
  ProgmanClient c;
  Connect(c);
  for (const std::string& text : cases) {
    EXPECT_FALSE(c.Execute(text)) << text;
    EXPECT_TRUE(MenuFiles().empty()) << text;
    // The saved state counts as well as the menu files, as a group recorded only there would still
    // have outlived the refusal.
    EXPECT_FALSE(fs::exists(StateFile())) << text;
    // An empty group list is answered with a single NUL. The s suffix keeps that byte; a plain
    // literal converted to std::string would be empty.
    EXPECT_EQ(c.Request(), "\0"s) << text;
  }
  // The length 35 is two commands of 16 bytes, the NUL between them, the written NUL and the
  // literal's own terminator. The text goes on behind the first NUL, so it must be refused and not
  // cut down to its first command.
  EXPECT_FALSE(c.ExecuteRaw(std::string("[CreateGroup(A)]\0[CreateGroup(B)]\0", 35)));
  EXPECT_TRUE(MenuFiles().empty());
  EXPECT_NE(Log().find("unknown command 'Foo'"), std::string::npos) << Log();
  EXPECT_NE(Log().find("drive Q: is not mapped"), std::string::npos) << Log();
  // What came in is logged, its control characters written out.
  EXPECT_NE(Log().find("[CreateGroup(A\\x0D\\x0AB)]"), std::string::npos) << Log();
  // Line feeds may end log lines, but no other control byte from a request may reach the log raw.
  // The cast keeps bytes from 0x80 up from counting as negative.
  for (char ch : Log()) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20);
  // The conversation goes on: a good execute after all that is done.
  EXPECT_TRUE(c.Execute("[CreateGroup(A)]")) << Log();
  EXPECT_EQ(c.Request(), "A\r\n\0"s);
}

TEST_F(ProgmanEntriesTest, UnmappedDriveRefusedMappedDriveTaken) {
  fs::path bbs = home_.path() / "bbs";
  // This mapping names C: alone, so Q: has no directory yet.
  ASSERT_TRUE(zeltest::WriteFile(home_.path() / "drives.ini",
                                 "[Drives]\nC=" + (home_.path() / "drive_c").string() + "\n"));
  StartProgman();
  ProgmanClient c;
  Connect(c);
  EXPECT_FALSE(c.Execute("[CreateGroup(BBS)][AddItem(Q:\\BBS.EXE,BBS)]"));
  EXPECT_FALSE(c.Execute("[CreateGroup(BBS)][AddItem(Z:\\bin\\sh,Shell)]"));  // Z: gone too
  EXPECT_TRUE(MenuFiles().empty());
  // The mapping is rewritten while progman keeps running and the client stays connected. The next
  // execute must see Q: without a restart.
  ASSERT_TRUE(zeltest::WriteFile(
      home_.path() / "drives.ini",
      "[Drives]\nC=" + (home_.path() / "drive_c").string() + "\nQ=" + bbs.string() + "\n"));
  ASSERT_TRUE(c.Execute("[CreateGroup(BBS)][AddItem(Q:\\BBS.EXE,BBS)]")) << Log();
  std::map<std::string, std::string> item = Entry(Applications() / "zel-progman-bbs_bbs.desktop");
  // This test creates no BBS.EXE, so the name is expected as the command spelled it, placed under
  // the mapped directory.
  EXPECT_EQ(item["TryExec"], (bbs / "BBS.EXE").string());
}

TEST_F(ProgmanEntriesTest, QuotedArgumentsWithCommas) {
  fs::path program = MakeProgram("ZEL/FMKEEP.EXE");
  ASSERT_TRUE(zeltest::WriteFile(program, kRecorder));
  StartProgman();
  ProgmanClient c;
  Connect(c);
  // The blanks around the quoted arguments are dropped, and the commas inside them do not
  // separate. The first argument of AddItem is a whole command line: the program and its two
  // arguments.
  ASSERT_TRUE(
      c.Execute("[CreateGroup( \"Tools, Misc\" )]\r\n"
                "[AddItem(\"c:\\zel\\fmkeep.exe EXECUTE server:bbs1\" , "
                "\"Forumkeeper, unattended\")]"))
      << Log();
  // The reply gives the name without the quotes it was sent in.
  EXPECT_EQ(c.Request(), "Tools, Misc\r\n\0"s);
  std::map<std::string, std::string> item =
      Entry(Applications() / "zel-progman-tools-misc_forumkeeper-unattended.desktop");
  EXPECT_EQ(item["Name"], "Forumkeeper, unattended");
  EXPECT_EQ(Entry(Directories() / "zel-progman-tools-misc.directory")["Name"], "Tools, Misc");
  // The DOS path was matched to the host file without regard to case.
  EXPECT_EQ(RunItem(item, program),
            (std::vector<std::string>{home_.path().string(), program.parent_path().string(),
                                      "EXECUTE", "server:bbs1"}));
}

TEST_F(ProgmanEntriesTest, HostPathThatNeedsQuoting) {
  // A drive whose host directory holds every character the Exec quoting must take care of.
  fs::path odd = home_.path() / "odd $HOME `id` %f 100% ;|&<>*?#~ 'q' \\ end";
  fs::path program = odd / "prog.sh";
  ASSERT_TRUE(zeltest::WriteFile(program, kRecorder));
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_TRUE(zeltest::WriteFile(
      home_.path() / "drives.ini",
      "[Drives]\nC=" + (home_.path() / "drive_c").string() + "\nD=\"" + odd.string() + "\"\n"));
  StartProgman();
  ProgmanClient c;
  Connect(c);
  // The arguments need the same care as the path. "%1" must not become a field code, and "$x" and
  // the backquoted y must arrive as they are, with nothing expanded.
  ASSERT_TRUE(c.Execute("[CreateGroup(Odd)][AddItem(\"D:\\PROG.SH %1 $x `y` \\z\",Odd)]")) << Log();
  std::map<std::string, std::string> item = Entry(Applications() / "zel-progman-odd_odd.desktop");
  // TryExec holds the plain path: it gets the file's escapes, but not the quoting that Exec needs.
  EXPECT_EQ(item["TryExec"], program.string());
  // RunArgv uses no shell, so the recorded lines show exactly what SplitExec recovered from the
  // entry.
  EXPECT_EQ(RunItem(item, program), (std::vector<std::string>{home_.path().string(), odd.string(),
                                                              "%1", "$x", "`y`", "\\z"}));
}

TEST_F(ProgmanEntriesTest, HostileGroupNamesAndTitles) {
  // Each text as a group name and as a title (1252 bytes; quoted where the language needs it).
  const std::string cases[] = {
      "../../../../../../tmp/evil",
      "..",
      ".",
      "a/b\\c",
      "/etc/passwd",
      "C:\\WINDOWS\\..\\..",
      "%u %f %% %",
      "$HOME `id` ;|&<>*?",
      "  blanks at both ends  ",
      "Name=Evil\\nExec=rm -rf ~",
      "[Desktop Entry]",
      "<Menu>&amp;</Menu>",
      "-",
      "\xC4rger \x80 \xDF \xFF",
      "\x8A\x9F\xA0",
  };
  fs::path program = MakeProgram("P.EXE");
  StartProgman();
  ProgmanClient c;
  Connect(c);
  std::string reply;
  for (const std::string& text : cases) {
    ASSERT_TRUE(c.Execute("[CreateGroup(\"" + text + "\")][AddItem(C:\\P.EXE,\"" + text + "\")]"))
        << text << "\n"
        << Log();
    // The expected reply lists the groups in the order of creation, each ended by CR LF, with one
    // NUL after the last.
    reply += text + "\r\n";
  }
  reply.push_back('\0');
  EXPECT_EQ(c.Request(), reply);

  std::vector<fs::path> files = MenuFiles();
  // Each of the 15 texts makes a .directory, a .menu and a .desktop file, 45 in all. The count
  // holds only if no two texts share a file name, even "..", "." and "-", which have no letter or
  // digit to build an id from.
  EXPECT_EQ(files.size(), 3 * std::size(cases));
  std::vector<std::string> names, titles;
  for (const fs::path& f : files) {
    const fs::path dir = f.parent_path();
    EXPECT_TRUE(dir == Applications() || dir == Directories() || dir == Menus()) << f;
    EXPECT_TRUE(IsSafeFileName(f.filename().string())) << f;
    if (dir == Menus()) {
      EXPECT_TRUE(ReadMenu(f)) << f;
      continue;
    }
    std::map<std::string, std::string> entry = Entry(f);
    std::vector<std::string> keys;
    for (const auto& [k, v] : entry) keys.push_back(k);
    if (dir == Directories()) {
      // The full key list is compared, so a key slipped in through a name would show up. The map
      // iterates in sorted order, which is why the expected keys are alphabetical.
      EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Type", "Version"})) << f;
      names.push_back(entry["Name"]);
    } else {
      EXPECT_EQ(keys, (std::vector<std::string>{"Exec", "Name", "Path", "Terminal", "TryExec",
                                                "Type", "Version"}))
          << f;
      EXPECT_EQ(SplitExec(entry["Exec"]),
                (std::vector<std::string>{"env", "PLATFORM_HOME=" + home_.path().string(),
                                          program.string()}));
      titles.push_back(entry["Name"]);
    }
  }
  std::vector<std::string> expected;
  // Commands carry code page 1252, but the entries hold UTF-8: the byte 0xC4 must come back as the
  // two bytes C3 84, and 0x80 as the three bytes of the euro sign.
  for (const std::string& text : cases) expected.push_back(platform::Cp1252ToUtf8(text));
  // Files are not visited in the order of the cases, so all three lists are sorted before they are
  // compared. A lost, doubled or altered name still makes them differ.
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(titles, expected);
  EXPECT_FALSE(fs::exists("/tmp/evil.desktop"));
}

}  // namespace
}  // namespace progmantest
