/*
 * Checks the translation between DOS paths and host paths in both directions, against drive tables
 * and directory trees built in a private home. Most tests walk a list of cases; each DOS path
 * obtained from a host path in the main list is also translated back, which ties the two functions
 * together. The later tests cover relative host paths, a drive root that is a symbolic link, and
 * the drives that apply when no table has been written.
 */
#include "platform/dosfs/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "tests/platform/dosfs/dosfs_fixture.h"

namespace {

namespace fs = std::filesystem;

// Brings a host path to the form the way back yields: dots and links are resolved as far as the
// path exists, and a trailing slash, which shows as an empty file name, is dropped.
fs::path Normal(const fs::path& p) {
  fs::path n = fs::weakly_canonical(p);
  return n.filename().empty() ? n.parent_path() : n;
}

// C:, D: (network) and F: under the home; "foobar" beside F:'s "foo" is on no drive, and G:
// lies inside F:.
class DosPathTest : public dosfstest::DosfsTest {
 protected:
  void SetUp() override {
    WriteDriveTable(
        "[Drives]\nC=$HOME/c\nD=$HOME/data/\nF=$HOME/foo\nG=$HOME/foo/inner\n"
        "[Types]\nD=network\n");
    Touch("c/Zel/FmKeep.ini");
    // Three names that differ only in case: an exact spelling must win, and dUP, which equals none
    // of them, must give DUP.
    MakeDir("c/DUP");
    MakeDir("c/Dup");
    MakeDir("c/dup");
    MakeDir("c/only/MIXED");
    MakeDir("c/\xC3\x84rger");  // "Ärger" in UTF-8
    MakeDir("data/BBS/files");
    MakeDir("foo/inner");
    // Starts with the name of G:'s root but lies outside it, so a plain prefix comparison of the
    // text would wrongly give it to G:.
    MakeDir("foo/innerx");
    MakeDir("foobar");
  }
};

struct HostCase {
  const char* dos;
  std::optional<std::string> host;  // relative to the home
};

TEST_F(DosPathTest, MapsDosPathsToHostPaths) {
  // Parts that exist take the host's spelling, and parts that do not keep the one given:
  // C:\ZEL\NEW\Sub.Txt becomes c/Zel/NEW/Sub.Txt. A path without a drive starts at C:'s root, and
  // ".." stops at the root of the drive. The single bytes C4 and E4 are the two cases of one
  // letter in code page 1252, so both must find the directory named in UTF-8.
  const HostCase cases[] = {
      {"C:\\ZEL\\FMKEEP.INI", "c/Zel/FmKeep.ini"},
      {"c:/zel/fmkeep.ini", "c/Zel/FmKeep.ini"},
      {"C:\\zel/FmKeep.INI", "c/Zel/FmKeep.ini"},
      {"C:\\ZEL\\NEW\\Sub.Txt", "c/Zel/NEW/Sub.Txt"},
      {"C:\\New\\zel", "c/New/zel"},
      {"C:\\", "c"},
      {"C:", "c"},
      {"\\ZEL", "c/Zel"},
      {"zel\\fmkeep.ini", "c/Zel/FmKeep.ini"},
      {"C:ZEL", "c/Zel"},
      {"C:\\..\\..\\ZEL", "c/Zel"},
      {"C:\\ZEL\\.\\..\\.\\ZEL\\FMKEEP.INI", "c/Zel/FmKeep.ini"},
      {"C:\\ZEL\\..\\..", "c"},
      {"C:\\DUP", "c/DUP"},
      {"C:\\Dup", "c/Dup"},
      {"C:\\dup", "c/dup"},
      {"C:\\dUP", "c/DUP"},
      {"C:\\ONLY\\mixed\\x", "c/only/MIXED/x"},
      {"C:\\\xC4RGER\\Neu", "c/\xC3\x84rger/Neu"},
      {"C:\\\xE4rger", "c/\xC3\x84rger"},
      {"C:\\\xE4rgerlich", "c/\xC3\xA4rgerlich"},
      {"D:\\bbs\\FILES", "data/BBS/files"},
      {"d:\\BBS\\\\FILES\\", "data/BBS/files"},
      {"F:\\INNER", "foo/inner"},
      {"G:\\", "foo/inner"},
      {"E:\\X", std::nullopt},
      {"Z:\\", std::nullopt},
      {"\\\\HOST\\SHARE\\X", std::nullopt},
      {"//HOST/SHARE", std::nullopt},
      {"1:\\X", std::nullopt},
      {":\\X", std::nullopt},
      {"C:\\A:B", std::nullopt},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.dos);
    std::optional<fs::path> host = platform::ToHostPath(c.dos);
    ASSERT_EQ(host.has_value(), c.host.has_value());
    if (c.host) {
      EXPECT_EQ(*host, home() / *c.host);
    }
  }
  // The explicit length keeps the NUL inside the string: six characters, the NUL and three more
  // make ten. The path must be refused, not cut short at the NUL.
  EXPECT_FALSE(platform::ToHostPath(std::string("C:\\ZEL\0\\..", 10)));
}

struct DosCase {
  std::string host;  // relative to the home unless absolute
  std::optional<std::string> dos;
};

TEST_F(DosPathTest, MapsHostPathsThroughTheLongestDriveRoot) {
  // A path need not exist to have a DOS form. A host name that holds a backslash or a colon has
  // none, because a\b would read back as two parts.
  const DosCase cases[] = {
      {"c/Zel/FmKeep.ini", "C:\\Zel\\FmKeep.ini"},
      {"c", "C:\\"},
      {"c/", "C:\\"},
      {"c/Zel/../Zel/./FmKeep.ini", "C:\\Zel\\FmKeep.ini"},
      {"c/not/there/yet.txt", "C:\\not\\there\\yet.txt"},
      {"data/BBS/files", "D:\\BBS\\files"},
      {"foo/innerx", "F:\\innerx"},
      {"foo/inner/y", "G:\\y"},
      {"foo/inner", "G:\\"},
      {"foobar", std::nullopt},
      {"foobar/x", std::nullopt},
      {"c2", std::nullopt},
      {"c/\xC3\x84rger", "C:\\\xC4rger"},
      {"c/\xE6\x97\xA5\xE6\x9C\xAC", std::nullopt},  // no 1252 form
      {"c/a\\b", std::nullopt},
      {"c/a:b", std::nullopt},
      {"/", std::nullopt},
  };
  for (const DosCase& c : cases) {
    SCOPED_TRACE(c.host);
    const fs::path host = fs::path(c.host).is_absolute() ? fs::path(c.host) : home() / c.host;
    std::optional<std::string> dos = platform::ToDosPath(host);
    ASSERT_EQ(dos.has_value(), c.dos.has_value()) << dos.value_or("");
    if (!c.dos) continue;
    EXPECT_EQ(*dos, *c.dos);
    // Back again to the same place.
    EXPECT_EQ(platform::ToHostPath(*dos), Normal(host));
  }
}

TEST_F(DosPathTest, RelativeHostPathsStartAtTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is put back before the check for the
  // sake of later tests.
  const fs::path old = fs::current_path();
  fs::current_path(home() / "c/Zel");
  std::optional<std::string> dos = platform::ToDosPath("FmKeep.ini");
  fs::current_path(old);
  EXPECT_EQ(dos, "C:\\Zel\\FmKeep.ini");
}

TEST_F(DosPathTest, SymbolicLinkedRootsStillMatch) {
  fs::create_directory_symlink(home() / "data", home() / "link");
  WriteDriveTable("[Drives]\nL=$HOME/link\n");
  // The root is given through the link and the path through the real directory, so they match only
  // once links are resolved.
  EXPECT_EQ(platform::ToDosPath(home() / "data/BBS"), "L:\\BBS");
}

// Writes no drive table, so the default drives apply.
class DefaultTableTest : public dosfstest::DosfsTest {
 protected:
  static std::string ViaZ(const fs::path& host) {
    std::string dos = "Z:" + host.string();
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return dos;
  }
};

TEST_F(DefaultTableTest, ZHoldsEverythingAndCWinsInsideItsRoot) {
  const DosCase cases[] = {
      {"/etc/passwd", "Z:\\etc\\passwd"},
      {"/", "Z:\\"},
      {"drive_c/ZEL/FMKEEP.EXE", "C:\\ZEL\\FMKEEP.EXE"},
      {"drive_c", "C:\\"},
      {"drive_cx", ViaZ(home() / "drive_cx")},  // beside C:'s root, not in it
  };
  for (const DosCase& c : cases) {
    SCOPED_TRACE(c.host);
    const fs::path host = fs::path(c.host).is_absolute() ? fs::path(c.host) : home() / c.host;
    std::optional<std::string> dos = platform::ToDosPath(host);
    EXPECT_EQ(dos, c.dos);
  }
}

}  // namespace
