// fmkeep run from a directory that is not the user's: the bin directory of an installed tree
// (as a package puts it into /usr/bin) or a read-only directory. Its FMKEEP.INI and FMKEEP.CFG
// go to C:\ZEL of the platform home, nothing is written beside the program, and an unattended
// run reads its settings from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/fmkeep/e2e/e2e_fixture.h"

namespace e2etest {
namespace {

namespace fs = std::filesystem;

Setting FirstSelected(const Conference& c, std::size_t index) {
  return {c.id, c.description, true, 365, index == 0};
}

fs::path BuiltHelpFile() {
  return zeltest::GrailProgram().parent_path() / "FMKEEP.HLP";
}

// How a row puts the program in place: returns the program and the words that start it.
struct Placed {
  fs::path program;
  ChildOptions options;
  std::string skip;  // not empty: this machine cannot make the directory read-only
};

struct Layout {
  const char* name;
  std::function<Placed(const fs::path& home)> place;
};

void PrintTo(const Layout& row, std::ostream* out) {
  *out << row.name;
}

// bin/fmkeep with the help file in share/zel-forumkeeper, as `cmake --install` lays it out.
Placed InstalledTree(const fs::path& home) {
  const fs::path bin = home / "tree" / "usr" / "bin";
  const fs::path data = home / "tree" / "usr" / "share" / "zel-forumkeeper";
  fs::create_directories(bin);
  fs::create_directories(data);
  fs::copy_file(zeltest::GrailProgram().parent_path() / "fmkeep", bin / "fmkeep");
  fs::copy_file(BuiltHelpFile(), data / "FMKEEP.HLP");
  return {bin / "fmkeep", {}, {}};
}

// A directory with the program and its help file that this user cannot write. Root writes
// through any permissions, so for root it is a read-only bind mount in a mount namespace of
// the program's own.
Placed ReadOnlyDirectory(const fs::path& home) {
  const fs::path dir = home / "readonly";
  fs::create_directories(dir);
  fs::copy_file(zeltest::GrailProgram().parent_path() / "fmkeep", dir / "fmkeep");
  fs::copy_file(BuiltHelpFile(), dir / "FMKEEP.HLP");
  Placed placed{dir / "fmkeep", {}, {}};
  if (::geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    return placed;
  }
  const int probe = std::system(
      ("unshare -m sh -c 'mount --bind -o ro \"$0\" \"$0\"' '" + dir.string() + "' 2>/dev/null")
          .c_str());
  if (probe != 0) {
    placed.skip = "running as root without the right to make a read-only bind mount";
    return placed;
  }
  placed.options.prefix = {
      "unshare", "-m", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"", dir.string()};
  return placed;
}

class InstalledProgram : public E2eTest, public ::testing::WithParamInterface<Layout> {
 public:
  void TearDown() override {
    // The read-only directory must be removable again by the home's clean-up.
    std::error_code ec;
    fs::permissions(home_.path() / "readonly", fs::perms::owner_all, ec);
  }
};

TEST_P(InstalledProgram, KeepsItsSettingsInTheHomesZelDirectory) {
  const Placed placed = GetParam().place(home_.path());
  if (!placed.skip.empty()) GTEST_SKIP() << placed.skip;
  // Only the placed program runs; no copy in C:\ZEL.
  fs::remove(Program());
  const fs::path program_dir = placed.program.parent_path();
  MakeDemoBase(3, 12, 3, "2019-01-01", "2021-06-30");
  Serve();

  // The first start finds every conference new and saves their settings: in C:\ZEL.
  const FmkeepRun first = RunFmkeep(placed.program, {"EXECUTE"}, placed.options);
  ASSERT_TRUE(first.ended);
  EXPECT_EQ(first.status, 2) << first.err;
  EXPECT_NE(first.err.find("New Conferences have been added !"), std::string::npos) << first.err;
  EXPECT_TRUE(fs::exists(Zel() / "FMKEEP.CFG"));
  EXPECT_TRUE(fs::exists(Zel() / "FMKEEP.INI"));
  EXPECT_FALSE(fs::exists(program_dir / "FMKEEP.CFG"));
  EXPECT_FALSE(fs::exists(program_dir / "FMKEEP.INI"));

  // The sysop's settings, made in C:\ZEL, are the ones the unattended run works by.
  const Base before = Dump();
  WriteSettings(SettingsFor(before, &FirstSelected));
  WriteMarkers({"Re:", "AW:"});
  const FmkeepRun run = RunFmkeep(placed.program, {"EXECUTE"}, placed.options);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("maintenance run done"), std::string::npos) << run.err;
  // The first conference alone was selected: it lost its old messages, the others kept all.
  const Base after = Dump();
  ASSERT_EQ(after.size(), before.size());
  const auto messages = [](const Conference& c) {
    std::size_t n = 0;
    for (const Subject& s : c.subjects) n += s.messages.size();
    return n;
  };
  EXPECT_LT(messages(after[0]), messages(before[0]));
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(messages(after[i]), messages(before[i]));
  EXPECT_FALSE(fs::exists(program_dir / "FMKEEP.CFG"));
  EXPECT_FALSE(fs::exists(program_dir / "FMKEEP.INI"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstalledProgram,
                         ::testing::Values(Layout{"InstalledTree", &InstalledTree},
                                           Layout{"ReadOnlyDirectory", &ReadOnlyDirectory}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2etest
