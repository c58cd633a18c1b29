#pragma once
// A TRunHost for the run tests: Grail is a real `grail serve` on the test's private home,
// reached through the real DDE client; a few request items may be scripted to give replies
// Grail never gives. Display operations, progress texts and the boxes the user is shown are
// logged; the boxes are answered from the test's script of answers, or, in the program of the
// dialog tests, by the platform's services (which a ui::Recorder in the test answers and logs).

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/model/maintenance.h"
#include "fmkeep/model/plan.h"
#include "fmkeep/runs/run_host.h"
#include "tests/grail/grail_client.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace runstest {

struct Poke {
  std::string item;
  std::string bytes;
};

struct Progress {
  std::string title, conference, subject;
};

// A box the user was shown: its beep, text (1252 bytes) and flags.
struct Told {
  unsigned beep = 0;
  std::string text;
  unsigned flags = 0;
};

// A scripted answer: the result, and a part of the text the box must show ("" any).
struct ScriptedAnswer {
  int id = 0;
  std::string expect_text;
};

// Where the dialog tests' program sends the boxes: the platform's, with their beep. Unset (the
// runs' own program, which has no widgets), the host answers from its script.
using BoxService = int (*)(unsigned beep, const std::string& text, unsigned flags);
inline BoxService platform_boxes = nullptr;

// The run host with the model's two ports: Grail through the test's own DDE client; the user
// as a fake that logs the boxes (answered from the script, or by platform_boxes), the progress
// texts and the wait cursor.
class GrailRunHost : public fmkeep::TRunHost, public fmkeep::TGrailPort, public fmkeep::TUserPort {
 public:
  GrailRunHost() : TRunHost(model_), model_(*this, *this, program), main(model_.View) {
    // As the main window does: a failure the model reports ends the program.
    model_.OnFailure = [this] { quit = true; };
    model_.OnListsChanged = [this] { ++fills; };
    model_.OnSubjectsChanged = [this] { ++subject_shows; };
    model_.OnSettingsChanged = [this] { ++settings_shows; };
  }

  bool Connect() { return client.Connect(); }

  // ---- TGrailPort ----
  fmkeep::TGrailReply GrailRequest(std::string_view item) override;
  fmkeep::TGrailResult GrailExecute(std::string_view command) override;
  fmkeep::TGrailResult GrailPoke(std::string_view item, std::string_view bytes) override;

  // ---- TUserPort ----
  int MessageBox(unsigned beep, const std::string& text, unsigned flags,
                 bool owned_by_main) override;
  bool OpenProgress(bool owned_by_main) override;
  void ShowProgress(const std::string& title, const std::string& conference,
                    const std::string& subject) override;
  void CloseProgress() override;
  void BeginWaitCursor() override { ++wait_depth; }
  void EndWaitCursor() override { --wait_depth; }
  bool QuitRequested() const override { return quit; }
  void EndProgram(int status) override {
    ended = true;
    end_status = status;
  }

  // The answer to the next box not answered yet; EXPECT_TEXT a part of its text. A box beyond
  // the script, or of another text, fails the test (the one beyond is answered IDCANCEL).
  void Answer(int id, std::string expect_text = {});

  int RequestsOf(const std::string& prefix) const;
  std::vector<std::string> ProgressTitles() const;

  grailtest::GrailClient client;
  // Item -> reply (none: "no data"), answered instead of Grail.
  std::map<std::string, std::optional<std::string>> scripted;
  std::vector<std::string> requests;
  std::vector<std::string> executes;
  std::vector<runstest::Poke> pokes;
  std::vector<Progress> progress;
  std::vector<Told> told;              // every box, in order
  std::deque<ScriptedAnswer> answers;  // not used yet
  bool progress_open = false;
  int progress_opens = 0;
  int wait_depth = 0;
  bool quit = false;
  bool ended = false;
  int end_status = -1;
  int fills = 0, settings_shows = 0, subject_shows = 0;
  fmkeep::TProgramState program;

 private:
  fmkeep::TModel model_;

 public:
  fmkeep::TViewState& main;  // the model's
};

// A private home, a message base built with grail's admin commands, the server on it and the
// host connected to it.
class RunsTest : public ::testing::Test {
 protected:
  // What Grail confirmed of the runs the test starts.
  fmkeep::TRunCounters counters;

  void SetUp() override;
  void TearDown() override;

  // grail admin commands on the test's base; fail the test when they fail.
  std::uint32_t AddConference(const std::string& description);
  std::uint32_t Post(std::uint32_t conference, const std::string& title, std::uint32_t sent = 0);
  void Serve();
  // Through a second conversation of the test's own: renames a subject, deletes a message.
  void RenameOnGrail(std::uint32_t subject, const std::string& title);
  void DeleteOnGrail(std::uint32_t message);

  // The conferences from Grail and one setting each (selected, PACK, DAYS).
  void LoadConferences(bool pack = true, std::uint16_t days = 90);
  fmkeep::TConfSetting& Setting(std::uint32_t conference);
  void AddMarkers(const std::vector<std::string>& markers_oldest_first);

  // The base as `grail dump --json` gives it, shortened: one line per subject,
  // "conference/subject 'title' messages...".
  std::string Dump();

  zeltest::TempHome home;
  std::filesystem::path db;
  zeltest::GrailProcess server;
  GrailRunHost host;
  grailtest::GrailClient side;
};

// The send time of a local date and minute of the day.
std::uint32_t Sent(int year, int month, int day, int hour = 0, int minute = 0);
// The send time AGE days before today, at noon.
std::uint32_t DaysAgo(int age);

// The plan in short: "R3'Foo'" a rename of subject 3, "M3>1(2)" a merge of subject 3 into 1
// moving 2 messages, "D5@1" message 5 deleted from subject 1 for its age ("K5@1": beyond the
// newest the conference keeps), "Xp3"/"Xd3" subject 3 removed after packing / after deletion;
// conferences separated by "|".
std::string Short(const fmkeep::TPlan& plan);

}  // namespace runstest
