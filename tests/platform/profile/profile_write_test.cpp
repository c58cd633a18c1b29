// Writing profile files: edits keep the rest of the file, bad input is refused, and a
// failed write leaves the old file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "tests/platform/profile/profile_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using platform::WritePrivateProfileSection;
using platform::WritePrivateProfileString;

using zeltest::ProfileFile;

// --- edits -------------------------------------------------------------------------------

struct EditCase {
  const char* name;
  const char* before;  // null: no file
  // Gets the profile path and returns the result of the write call.
  std::function<bool(const std::string&)> edit;
  const char* after;  // null: still no file
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileEdit : public ProfileFile, public testing::WithParamInterface<EditCase> {};

// Compares the whole file byte by byte, so a stray change to spacing, comments or line ends fails
// the row. The edit must report success even when there was nothing to do, as in deleting a key
// from a file that does not exist.
TEST_P(ProfileEdit, ChangesOnlyWhatItMust) {
  const EditCase& c = GetParam();
  if (c.before) Write(c.before);
  EXPECT_TRUE(c.edit(Path()));
  if (c.after)
    EXPECT_EQ(Read(), c.after);
  else
    EXPECT_FALSE(fs::exists(Path()));
}

auto Set(const char* s, const char* k, const char* v) {
  // The lambda copies the pointers and not the text, so the arguments must outlive the table.
  // String literals do.
  return [=](const std::string& f) { return WritePrivateProfileString(s, k, v, f); };
}
auto Section(const char* s, std::string lines) {
  // An empty string stands for null lines, which delete the section. A string holding one NUL is
  // not empty and passes an empty list, which keeps the header and drops the lines. The string is
  // held by value, so c_str() stays valid during the call and adds the NUL that ends the list.
  return [=](const std::string& f) {
    return WritePrivateProfileSection(s, lines.empty() ? nullptr : lines.c_str(), f);
  };
}

// Uses bare LF line ends, odd blanks, comments and a line that is no key, so that an edit which
// normalises the file shows up.
const char* const kCommented =
    "; kept comment\n"
    "early=line\n"
    "\n"
    "[Settings]\n"
    "  Language = 1  \n"
    "; inside\n"
    "WinX=10\n"
    "junk without equals\n"
    "\n"
    "; about the next one\n"
    "[Preferences]\n"
    "Days=90\n";

// New text takes the line ends the file already has, and CRLF when there is no file. A new key
// goes right after the last key of its section, before junk and blank lines; a new section goes to
// the end after a blank line. Deleting a section removes all up to the next header, including a
// comment placed above that header. The literal with 001 and 002 is split because "\0" followed by
// "002" would be read as a longer octal escape; its length is 6 + 6 = 12.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileEdit,
    testing::Values(
        EditCase{"NewFileIsCrlf", nullptr, Set("Settings", "Language", "2"),
                 "[Settings]\r\nLanguage=2\r\n"},
        EditCase{"ChangeValueKeepsEverythingElse", kCommented, Set("SETTINGS", "language", "2"),
                 "; kept comment\nearly=line\n\n[Settings]\nLanguage=2\n; inside\nWinX=10\n"
                 "junk without equals\n\n; about the next one\n[Preferences]\nDays=90\n"},
        EditCase{"NewKeyAfterLastKeyOfSection", kCommented, Set("Settings", "WinY", "-5"),
                 "; kept comment\nearly=line\n\n[Settings]\n  Language = 1  \n; inside\n"
                 "WinX=10\nWinY=-5\njunk without equals\n\n; about the next one\n"
                 "[Preferences]\nDays=90\n"},
        EditCase{"NewSectionAtEnd", kCommented, Set("Responses", "001", "Re:"),
                 "; kept comment\nearly=line\n\n[Settings]\n  Language = 1  \n; inside\n"
                 "WinX=10\njunk without equals\n\n; about the next one\n[Preferences]\n"
                 "Days=90\n\n[Responses]\n001=Re:\n"},
        EditCase{"CrlfKept", "[A]\r\nk=1\r\n\r\n[B]\r\nb=2\r\n", Set("a", "new", "x"),
                 "[A]\r\nk=1\r\nnew=x\r\n\r\n[B]\r\nb=2\r\n"},
        EditCase{"KeyIntoEmptySection", "[A]\r\n[B]\r\n", Set("A", "k", "v"),
                 "[A]\r\nk=v\r\n[B]\r\n"},
        EditCase{"NoFinalLineBreak", "[A]\nk=1", Set("A", "j", "2"), "[A]\nk=1\nj=2\n"},
        EditCase{"NewSectionAfterUnterminatedLine", "[A]\r\nk=1", Set("B", "j", "2"),
                 "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
        EditCase{"FileSpellingOfKeyKept", "[A]\r\nWinX=1\r\n", Set("a", "WINX", "2"),
                 "[A]\r\nWinX=2\r\n"},
        EditCase{"FirstDuplicateChanged", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", Set("A", "k", "3"),
                 "[A]\r\nk=3\r\n[a]\r\nk=2\r\n"},
        EditCase{"SameValueLeavesLineAlone", "[A]\r\nk = \"v\"\r\n", Set("A", "k", "v"),
                 "[A]\r\nk = \"v\"\r\n"},
        EditCase{"AnsiBytesWritten", nullptr, Set("A", "k", "Gr\xFC\xDF"),
                 "[A]\r\nk=Gr\xFC\xDF\r\n"},
        EditCase{"DeleteKeyAndItsDuplicates", "[A]\r\nk=1\r\nj=2\r\nK=3\r\n[B]\r\nk=4\r\n",
                 Set("A", "k", nullptr), "[A]\r\nj=2\r\n[B]\r\nk=4\r\n"},
        EditCase{"DeleteLastLine", "[A]\nj=2\nk=1", Set("A", "k", nullptr), "[A]\nj=2\n"},
        EditCase{"DeleteMissingKey", "[A]\r\nk=1\r\n", Set("A", "x", nullptr), "[A]\r\nk=1\r\n"},
        EditCase{"DeleteKeyWithoutFile", nullptr, Set("A", "x", nullptr), nullptr},
        EditCase{"DeleteSection", kCommented, Set("Settings", nullptr, nullptr),
                 "; kept comment\nearly=line\n\n[Preferences]\nDays=90\n"},
        EditCase{"DeleteEveryCopyOfSection", "[R]\r\n1=a\r\n[X]\r\nx=1\r\n[r]\r\n2=b\r\n",
                 Set("r", nullptr, nullptr), "[X]\r\nx=1\r\n"},
        EditCase{"DeleteSectionWithoutFile", nullptr, Set("R", nullptr, nullptr), nullptr},
        EditCase{"ReplaceSection", "[R]\r\n1=a\r\n; note\r\n2=b\r\n\r\n[X]\r\nx=1\r\n",
                 Section("r", std::string("001=P\0"
                                          "002=Q\0",
                                          12)),
                 "[R]\r\n001=P\r\n002=Q\r\n\r\n[X]\r\nx=1\r\n"},
        EditCase{"ReplaceLastSection", "[X]\nx=1\n[R]\n1=a", Section("R", std::string("n=1\0", 4)),
                 "[X]\nx=1\n[R]\nn=1"},
        EditCase{"ReplaceMissingSection", "[X]\r\nx=1\r\n", Section("R", std::string("n=1\0", 4)),
                 "[X]\r\nx=1\r\n\r\n[R]\r\nn=1\r\n"},
        EditCase{"ReplaceSectionWithNothing", "[R]\r\nn=1\r\n[X]\r\n",
                 Section("R", std::string(1, '\0')), "[R]\r\n[X]\r\n"},
        EditCase{"NullLinesDeleteSection", "[R]\r\nn=1\r\n[X]\r\n", Section("R", ""), "[X]\r\n"},
        // The responses are saved by deleting the section and writing it key by key.
        EditCase{"ResponsesRewritten", "[Responses]\r\n001=P\r\n002=Q\r\n[Z]\r\nz=1\r\n",
                 [](const std::string& f) {
                   // After the delete the section no longer exists, so writing 001 creates it anew
                   // at the end of the file, behind [Z]. 002 then follows 001, and the chain stops
                   // at the first write that fails.
                   return WritePrivateProfileString("Responses", nullptr, nullptr, f) &&
                          WritePrivateProfileString("Responses", "001", "Q", f) &&
                          WritePrivateProfileString("Responses", "002", "P", f);
                 },
                 "[Z]\r\nz=1\r\n\r\n[Responses]\r\n001=Q\r\n002=P\r\n"},
        EditCase{"AllNullDoesNothing", "[A]\r\n", Set(nullptr, nullptr, nullptr), "[A]\r\n"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The 26 letters and their NUL fill the buffer of 27 exactly, so nothing may be cut. The second
// write must leave the first key in place, and the negative number must come back with its sign.
TEST_F(ProfileFile, WrittenValuesReadBack) {
  ASSERT_TRUE(
      WritePrivateProfileString("Settings", "DriveMap", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", Path()));
  ASSERT_TRUE(WritePrivateProfileString("Settings", "WinX", "-12", Path()));
  char buf[27];
  EXPECT_EQ(platform::GetPrivateProfileString("settings", "drivemap", "", buf, sizeof buf, Path()),
            26);
  EXPECT_STREQ(buf, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(platform::GetPrivateProfileInt("Settings", "WinX", 10, Path()), -12);
}

// --- refused input -----------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  std::function<bool(const std::string&)> edit;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileRefused : public ProfileFile, public testing::WithParamInterface<RefusedCase> {};

// Refusal has to come before the file is touched, so both the result and the bytes are checked.
TEST_P(ProfileRefused, LeavesFileUnchanged) {
  const std::string before = "[A]\r\nk=1\r\n";
  Write(before);
  EXPECT_FALSE(GetParam().edit(Path()));
  EXPECT_EQ(Read(), before);
}

// These inputs would change the structure of the file if written as they are. For example, the
// first value would end its own line, open a section [Evil] and add a second k there. A name with
// blanks alone counts as empty, and the blank before [B] in the section line must not hide the
// bracket.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRefused,
    testing::Values(
        RefusedCase{"ValueWithLineBreak", Set("A", "k", "x\r\n[Evil]\r\nk=2")},
        RefusedCase{"ValueWithLf", Set("A", "k", "x\nj=2")},
        RefusedCase{"KeyWithLineBreak", Set("A", "k\n[Evil]", "v")},
        RefusedCase{"KeyWithEquals", Set("A", "k=j", "v")},
        RefusedCase{"EmptyKey", Set("A", "", "v")}, RefusedCase{"BlankKey", Set("A", "  ", "v")},
        RefusedCase{"CommentKey", Set("A", ";k", "v")},
        RefusedCase{"SectionLikeKey", Set("A", "[B]", "v")},
        RefusedCase{"SectionWithBracket", Set("A]x", "k", "v")},
        RefusedCase{"SectionWithLineBreak", Set("A\r\n[B", "k", "v")},
        RefusedCase{"DeleteSectionWithLineBreak", Set("A\nB", nullptr, nullptr)},
        RefusedCase{"NullSection", Set(nullptr, "k", "v")},
        RefusedCase{"SectionLineStartingSection", Section("A", std::string("k=2\0 [B]\0", 10))},
        RefusedCase{"SectionLineWithLineBreak", Section("A", std::string("k=2\nj=3\0", 8))},
        RefusedCase{
            "EmptyFileName",
            [](const std::string&) { return WritePrivateProfileString("A", "k", "v", ""); }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// --- failed writes -----------------------------------------------------------------------

// Takes the file-permission overrides out of this process's effective capabilities (they
// come back in the destructor), so a read-only directory holds even for root.
class WithoutFileCapabilities {
 public:
  WithoutFileCapabilities() {
    // This version of the interface passes each capability set as two 32-bit halves, which is why
    // the arrays have two elements.
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    // Zero means the calling thread.
    header_.pid = 0;
    ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // All three capabilities have numbers below 32, so their bits lie in the first element. The
    // permitted set stays as it was; without it the destructor could not raise the effective bits
    // again.
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    ok_ = ok_ && ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutFileCapabilities() { ::syscall(SYS_capset, &header_, saved_); }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

// Keeps this process from growing any file past LIMIT bytes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    // Going past the limit raises SIGXFSZ, which kills the process by default. When it is ignored,
    // the write call fails with an error instead, and the code under test can handle it.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit reduced = saved_;
    // Lowers just the soft limit. An unprivileged process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    reduced.rlim_cur = limit;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &reduced) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Comes after the limit is restored, so the default action is not back in force while the
    // small limit still holds.
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

// These 22 bytes are the starting content of the failure tests; several tests below spell out the
// result of changing k by hand, so keep them in step.
const std::string kOld = "; old file\r\n[A]\r\nk=1\r\n";

// Changing a file through a replacement needs a new entry in its directory. Where that is refused,
// the writer must fail, not fall back to writing over the old file.
TEST_F(ProfileFile, ReadOnlyDirectoryFailsCleanly) {
  const fs::path dir = home_.path() / "ro";
  const std::string file = (dir / "TEST.INI").string();
  ASSERT_TRUE(zeltest::WriteFile(file, kOld));
  // The file itself is writable by everyone, so a failure can come from the directory alone.
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  {
    WithoutFileCapabilities caps;
    ASSERT_TRUE(caps.ok());
    // The directory must really refuse new entries, or this test proves nothing.
    const std::string probe = (dir / "probe").string();
    // O_EXCL makes the open succeed only by creating the file, which is just what the directory
    // must refuse.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) ::close(fd);
    ASSERT_LT(fd, 0) << "the directory accepts new files";

    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file));
    EXPECT_FALSE(WritePrivateProfileString("A", nullptr, nullptr, file));
    EXPECT_FALSE(WritePrivateProfileSection("A", std::string("x=1\0", 4).c_str(), file));
  }
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(zeltest::ReadFile(file), kOld);
  // Besides the old content, the listing must be unchanged: no temporary file may stay behind.
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"TEST.INI"});
}

TEST_F(ProfileFile, DiskFullFailsCleanly) {
  Write(kOld);
  {
    // The old file fits; the new one, a long value longer, does not.
    FileSizeLimit limit(kOld.size() + 8);
    ASSERT_TRUE(limit.ok());
    // The limit is 22 + 8 = 30 bytes. Replacing the one-character value by 64 characters needs 22
    // - 1 + 64 = 85, so the write breaks off partway.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", std::string(64, 'x').c_str(), Path()));
  }
  EXPECT_EQ(Read(), kOld);
  EXPECT_EQ(DirectoryEntries(home_.path()), std::vector<std::string>{"TEST.INI"});
}

// The writer has to read the old file to keep its other lines. If it took an unreadable file for
// an empty one, it would replace everything with the one new key.
TEST_F(ProfileFile, UnreadableFileIsNotOverwritten) {
  Write(kOld);
  // Write permission without read permission: opening for writing would work, and just the reading
  // fails.
  ASSERT_EQ(::chmod(Path().c_str(), 0200), 0);
  {
    WithoutFileCapabilities caps;
    ASSERT_TRUE(caps.ok());
    ASSERT_LT(::open(Path().c_str(), O_RDONLY), 0) << "the file can still be read";
    EXPECT_FALSE(WritePrivateProfileString("A", "j", "2", Path()));
  }
  // Read permission has to come back before the content can be compared.
  ASSERT_EQ(::chmod(Path().c_str(), 0600), 0);
  EXPECT_EQ(Read(), kOld);
}

struct BadPathCase {
  const char* name;
  std::function<std::string(const fs::path& home)> make;  // returns the profile path
};

void PrintTo(const BadPathCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileBadPath : public ProfileFile, public testing::WithParamInterface<BadPathCase> {};

// A path that cannot hold a file makes the write fail, but reading through it acts like a missing
// file and returns the default "d", one character long.
TEST_P(ProfileBadPath, WriteFails) {
  const std::string file = GetParam().make(home_.path());
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", file));
  char buf[8];
  EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "d", buf, sizeof buf, file), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileBadPath,
    testing::Values(BadPathCase{"ParentIsAFile",
                                [](const fs::path& home) {
                                  // A regular file stands where the path needs a directory.
                                  zeltest::WriteFile(home / "plain", "x");
                                  return (home / "plain" / "TEST.INI").string();
                                }},
                    BadPathCase{"ParentMissing",
                                [](const fs::path& home) {
                                  // The writer does not create missing parent directories.
                                  return (home / "no" / "such" / "TEST.INI").string();
                                }},
                    BadPathCase{"TargetIsADirectory",
                                [](const fs::path& home) {
                                  // The target name is taken by a directory that is not empty,
                                  // which a file cannot replace.
                                  fs::create_directories(home / "dir.ini" / "inner");
                                  return (home / "dir.ini").string();
                                }}),
    [](const testing::TestParamInfo<BadPathCase>& info) { return std::string(info.param.name); });

// --- what the replacement keeps ----------------------------------------------------------

TEST_F(ProfileFile, PermissionsKept) {
  Write(kOld);
  // The usual umask of 022 would give a new file 0644, so 0640 shows that the mode was carried
  // over from the old file to its replacement.
  ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  struct stat st;
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  // The mask removes the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileFile, NewFileFollowsUmask) {
  // With no old file to copy a mode from, the result is 0666 without the bits of 027, which is
  // 0640. The umask belongs to the whole process, so it is put back before an assertion can leave
  // the test.
  const mode_t old = ::umask(027);
  const bool written = WritePrivateProfileString("A", "k", "1", Path());
  ::umask(old);
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Renaming a new file onto the link's own path would replace the link and leave the real file
// stale. The writer must resolve the link first and replace its target.
TEST_F(ProfileFile, SymbolicLinkFollowed) {
  const fs::path real = home_.path() / "real.ini";
  ASSERT_TRUE(zeltest::WriteFile(real, kOld));
  fs::create_symlink(real, Path());
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(zeltest::ReadFile(real), "; old file\r\n[A]\r\nk=2\r\n");
}

// The inode number tells whether the path still names the same file. The old file still exists
// while its replacement is being written, so the two cannot share a number.
TEST_F(ProfileFile, ReplacedNotRewrittenInPlace) {
  Write(kOld);
  struct stat before, after;
  ASSERT_EQ(::stat(Path().c_str(), &before), 0);
  // A write that changes nothing leaves the very same file.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "1", Path()));
  ASSERT_EQ(::stat(Path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A real change puts a new file in place, so a reader never sees half of one.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  ASSERT_EQ(::stat(Path().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(DirectoryEntries(home_.path()), std::vector<std::string>{"TEST.INI"});
}

// --- a real full disk, a writer killed in the middle ---------------------------------------

std::vector<std::string> Sorted(std::vector<std::string> names) {
  // A directory iterator returns entries in no set order, so a list of two or more names is sorted
  // before it is compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Unlike the size limit above, this runs on a file system that is really out of space, and checks
// that the reason reaches the caller in errno.
TEST_F(ProfileFile, FullDiskFailsWithItsReason) {
  zeltest::SmallDisk disk(home_.path() / "disk");
  // Where the small disk cannot be mounted, the test is skipped with the reason and does not fail.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string file = (disk.path() / "WIN.INI").string();
  // The old file must be written before the disk is filled, since there is no room for it
  // afterwards.
  ASSERT_TRUE(zeltest::WriteFile(file, kOld));
  ASSERT_TRUE(disk.Fill());
  // Cleared first, so that a value left by an earlier call cannot pass for the result of this
  // write. The same is done before the second write.
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("A", "k", std::string(64, 'x').c_str(), file));
  // Cleaning up after the failure makes further system calls, and these must not overwrite the
  // error the caller needs to see.
  EXPECT_EQ(errno, ENOSPC);
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileSection("A", std::string("x=1\0", 4).c_str(), file));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(zeltest::ReadFile(file), kOld);
  // The filler entry comes from filling the disk. Anything more would be a leftover of the failed
  // writes.
  EXPECT_EQ(Sorted(DirectoryEntries(disk.path())), (std::vector<std::string>{"WIN.INI", "filler"}));
}

// Bad input is told apart from a failing disk by EINVAL.
TEST_F(ProfileFile, RefusedNameSaysInvalid) {
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("A", "k=j", "v", Path()));
  EXPECT_EQ(errno, EINVAL);
}

// Runs a write of a value far over LIMIT bytes in a child process whose files may not grow
// past LIMIT: the kernel kills it (SIGXFSZ) in the middle of writing its temporary file.
int KilledWrite(const std::string& file, rlim_t limit) {
  // The limit and the signal action are changed in the child alone, so the test process keeps its
  // own. The result is the raw wait status, or -1 when the fork or the wait fails. A child that
  // survives the write exits with 0, which the caller sees as not killed.
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);  // no core file for the expected death
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    // A child inherits ignored signals. If SIGXFSZ were ignored, the write would just fail and the
    // writer could clean up, so the default action is set explicitly.
    std::signal(SIGXFSZ, SIG_DFL);
    (void)WritePrivateProfileString("A", "big", std::string(limit * 4, 'y').c_str(), file);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

// A killed process cannot remove its own temporary file, so the next writer of the same profile
// has to do it.
TEST_F(ProfileFile, KilledWritersTemporaryFileGoesWithTheNextWrite) {
  Write(kOld);
  for (int kill = 0; kill < 2; ++kill) {
    // The value is 4 * 4096 = 16384 bytes long, well past the limit, while the old file of 22
    // bytes is far below it.
    const int status = KilledWrite(Path(), 4096);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  }
  const std::vector<std::string> left = DirectoryEntries(home_.path());
  // Each killed writer leaves its temporary file; the second removed the first's.
  ASSERT_EQ(left.size(), 2u);
  for (const std::string& name : left)
    if (name != "TEST.INI") {
      // Searching backwards from position 0 can match at the start alone, so this checks the
      // prefix of the name.
      EXPECT_EQ(name.rfind(".TEST.INI.", 0), 0u) << name;
    }
  EXPECT_EQ(Read(), kOld);

  // A write that succeeds removes the last leftover too, and the half-written key big has not
  // reached the profile.
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  EXPECT_EQ(Read(), "; old file\r\n[A]\r\nk=2\r\n");
  EXPECT_EQ(DirectoryEntries(home_.path()), std::vector<std::string>{"TEST.INI"});
}

// The name alone does not tell a leftover from a file in use. The lock does: the kernel drops it
// when its holder dies, so a file that is still locked has a live writer.
TEST_F(ProfileFile, LiveWritersTemporaryFileStays) {
  // The temporary name below must keep the form the writer cleans up, with eight small letters
  // before .tmp. With another form the file would survive for the wrong reason.
  Write(kOld);
  // A writer of another process in the middle of its write: its file, locked as ours are.
  const std::string temp = (home_.path() / ".TEST.INI.abcdefgh.tmp").string();
  // The pipe makes the order certain: the parent waits for one byte, which the child sends after
  // it holds the lock.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    // Keeps the descriptor open, and with it the lock, until the parent kills the child.
    for (;;) ::pause();
  }
  ASSERT_GT(writer, 0);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');

  // The other writer must not block or fail this one: the write succeeds beside the locked file.
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  EXPECT_TRUE(fs::exists(temp)) << "a live writer's file was removed";

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The child has been waited for, so its lock is gone by now, and this write must clear the file
  // away.
  EXPECT_TRUE(WritePrivateProfileString("A", "k", "3", Path()));
  EXPECT_FALSE(fs::exists(temp)) << "the killed writer's file stays";
  EXPECT_EQ(Read(), "; old file\r\n[A]\r\nk=3\r\n");
}

struct ForeignCase {
  const char* name;
  std::function<void(const fs::path& home)> make;  // puts something beside TEST.INI
  const char* entry;                               // its name
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileForeignFile : public ProfileFile, public testing::WithParamInterface<ForeignCase> {};

// Cleaning up must not delete what the writer did not make. The write itself has to succeed with
// the foreign entry present.
TEST_P(ProfileForeignFile, IsNotCleanedUp) {
  Write(kOld);
  GetParam().make(home_.path());
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", Path()));
  // symlink_status looks at the entry itself. A plain exists would follow a link and report on its
  // target.
  EXPECT_TRUE(fs::exists(fs::symlink_status(home_.path() / GetParam().entry)));
  EXPECT_EQ(Read(), "; old file\r\n[A]\r\nk=2\r\n");
}

// The returned lambda yields nothing, as ASSERT_TRUE needs a void function to return from.
auto File(const char* name) {
  return [name](const fs::path& home) { ASSERT_TRUE(zeltest::WriteFile(home / name, "x")); };
}

// The file rows each miss the pattern .TEST.INI.abcdefgh.tmp in one respect: 7 or 9 letters
// instead of 8, capitals, another profile's name, no leading dot or another extension. The last
// two rows match the name exactly and differ in type, so the writer must check that the entry is a
// regular file.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileForeignFile,
    testing::Values(
        ForeignCase{"SuffixTooShort", File(".TEST.INI.abcdefg.tmp"), ".TEST.INI.abcdefg.tmp"},
        ForeignCase{"SuffixTooLong", File(".TEST.INI.abcdefghi.tmp"), ".TEST.INI.abcdefghi.tmp"},
        ForeignCase{"CapitalsInSuffix", File(".TEST.INI.ABCDEFGH.tmp"), ".TEST.INI.ABCDEFGH.tmp"},
        ForeignCase{"OtherFilesTemporary", File(".OTHER.INI.abcdefgh.tmp"),
                    ".OTHER.INI.abcdefgh.tmp"},
        ForeignCase{"NoLeadingDot", File("TEST.INI.abcdefgh.tmp"), "TEST.INI.abcdefgh.tmp"},
        ForeignCase{"OtherExtension", File(".TEST.INI.abcdefgh.bak"), ".TEST.INI.abcdefgh.bak"},
        ForeignCase{"Directory",
                    [](const fs::path& home) {
                      fs::create_directories(home / ".TEST.INI.abcdefgh.tmp" / "inner");
                    },
                    ".TEST.INI.abcdefgh.tmp"},
        ForeignCase{"SymbolicLink",
                    [](const fs::path& home) {
                      // The link needs an existing target, or it would dangle; the test then
                      // checks that the link is still there.
                      ASSERT_TRUE(zeltest::WriteFile(home / "elsewhere", "keep"));
                      fs::create_symlink(home / "elsewhere", home / ".TEST.INI.abcdefgh.tmp");
                    },
                    ".TEST.INI.abcdefgh.tmp"}),
    [](const testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

}  // namespace
