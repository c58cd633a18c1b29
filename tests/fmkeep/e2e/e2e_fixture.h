#pragma once
// A private platform home with a demo message base served by a real grail, and the built
// fmkeep copied into C:\ZEL beside its settings files, as an installed copy lives.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/fmkeep/e2e/fmkeep_child.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace e2etest {

// A base as `grail dump --json` shows it (texts in UTF-8).
struct Message {
  std::uint32_t id = 0;
  std::uint32_t sent = 0;
};
struct Subject {
  std::uint32_t id = 0;
  std::string title;
  std::vector<Message> messages;  // dump order (ascending id)
};
struct Conference {
  std::uint32_t id = 0;
  std::string description;
  std::vector<Subject> subjects;  // ascending id
};
using Base = std::vector<Conference>;  // ascending id

// One conference's entry in FMKEEP.CFG.
struct Setting {
  std::uint32_t id = 0;
  std::string description;  // UTF-8
  bool pack = false;
  std::uint16_t days = 90;
  bool selected = false;
};

class E2eTest : public ::testing::Test {
 public:
  void SetUp() override;

  // `grail ARGS...` on this home's base; fails the test unless it exits with 0.
  std::string Grail(std::vector<std::string> args);
  // A demo base (seed 7 unless told) whose screen directories lie on C:, which is writable.
  void MakeDemoBase(int conferences, int subjects, int messages, const std::string& from,
                    const std::string& to);
  Base Dump();
  void Serve(bool network = false);

  // FMKEEP.CFG with SETTINGS; [Responses] in FMKEEP.INI with MARKERS (UTF-8) in list order.
  void WriteSettings(const std::vector<Setting>& settings);
  void WriteMarkers(const std::vector<std::string>& markers);
  // The settings a sysop would have made: every conference of BASE, as SETTING says.
  std::vector<Setting> SettingsFor(const Base& base,
                                   Setting (*setting)(const Conference&, std::size_t index));

  // The installed fmkeep, run headless.
  FmkeepRun Fmkeep(const std::vector<std::string>& args, const ChildOptions& options = {});

  std::filesystem::path Zel() const { return zel_; }
  std::filesystem::path Program() const { return zel_ / "fmkeep"; }

  zeltest::TempHome home_;
  std::filesystem::path db_;
  std::filesystem::path zel_;
  zeltest::GrailProcess grail_;
};

// The lines of TEXT that are not the platform's chatter about sound and runtime directories.
std::string Messages(const std::string& text);

// How many changes grail's log says it carried out, of the kind WHAT ("messages deleted",
// "subjects deleted", ...), in the lines that end its conversations ("conversation 1 ended:
// 120 messages deleted, 1 subject deleted").
std::uint32_t LoggedDone(const std::string& log, const std::string& what);

// The messages in the base DB, read beside the running server; SIZE_MAX when it cannot say.
std::size_t MessagesIn(const std::filesystem::path& db);

}  // namespace e2etest
