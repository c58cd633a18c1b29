// The test recorder: scripted answers, the log of boxes, beeps, sounds and help calls, and
// loud failure when the script runs out.
#include "platform/ui/recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <thread>

#include "platform/ui/beep.h"
#include "platform/ui/help_viewer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_title.h"
#include "platform/ui/sound.h"
#include "platform/ui/sound_player.h"
#include "platform/ui/wav.h"
#include "tests/support/temp_home.h"

using namespace platform::ui;
using Kind = Recorder::Kind;

namespace {

// Each test runs with a watchdog for real boxes: a modal widget that the timer finds is closed, so
// that its own event loop ends and the test cannot hang, and TearDown turns the sighting into a
// failure.
class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramTitle("ZEL Forumkeeper");
    // Any real box would show up as the active modal widget; it must never appear.
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        real_box_ = true;
        w->close();
      }
    });
    // Timeouts are delivered only while an event loop runs, which is just what a real modal box
    // would start.
    watch_.start(5);
  }
  void TearDown() override { EXPECT_FALSE(real_box_) << "a real box was shown"; }

  zeltest::TempHome home_;
  QTimer watch_;
  bool real_box_ = false;
};

TEST_F(RecorderTest, AnswersInOrderAndLogsEveryBox) {
  Recorder rec;
  rec.Answer(IDCANCEL);
  // The second argument is text the box has to contain; "speichern" occurs in the second box
  // below, so this answer raises no problem.
  rec.Answer(IDNO, "speichern");
  // No caption is passed here, so the log must show the program title set in SetUp.
  EXPECT_EQ(MessageBox(nullptr, "Do you wish to save the current configuration ?",
                       MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  // The literal is split after \xF6 because a hex escape takes in every hex digit that follows,
  // and the c of "chten" is one.
  EXPECT_EQ(MessageBox(nullptr,
                       "M\xF6"
                       "chten Sie speichern ?",
                       "Setup", MB_YESNOCANCEL | MB_ICONQUESTION),
            IDNO);
  auto boxes = rec.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "ZEL Forumkeeper");
  EXPECT_EQ(boxes[0].text, "Do you wish to save the current configuration ?");
  EXPECT_EQ(boxes[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].answer, IDCANCEL);
  EXPECT_EQ(boxes[1].caption, "Setup");
  EXPECT_EQ(boxes[1].text,
            "M\xF6"
            "chten Sie speichern ?");  // the bytes as passed
  EXPECT_TRUE(rec.Problems().empty());
}

TEST_F(RecorderTest, MissingAnswerTakesDefaultAndIsReported) {
  Recorder rec;
  std::vector<std::string> reported;
  rec.OnProblem = [&](const std::string& m) { reported.push_back(m); };
  // With no script the default button answers: the second of a yes/no box is No, and a lone OK
  // gives IDOK. Each such box is reported through OnProblem and also kept for Problems().
  EXPECT_EQ(MessageBox(nullptr, "Grail must be running!", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Second", MB_OK), IDOK);
  ASSERT_EQ(rec.Boxes().size(), 2u);
  EXPECT_TRUE(rec.Boxes()[0].unscripted);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("Grail must be running!"), std::string::npos);
  EXPECT_EQ(rec.Problems().size(), 2u);
}

TEST_F(RecorderTest, WrongTextAndUnusedAnswersAreProblems) {
  Recorder rec;
  rec.Answer(IDYES, "Apply Preferences");
  rec.Answer(IDOK);
  // A text that does not match still uses up the answer and returns it, so the caller goes on with
  // IDYES while the mismatch is logged. The IDOK behind it stays unused and makes the second
  // problem.
  EXPECT_EQ(MessageBox(nullptr, "Something else", MB_YESNO), IDYES);
  auto problems = rec.Problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("Apply Preferences"), std::string::npos);
  EXPECT_NE(problems[1].find("never used"), std::string::npos);
  EXPECT_EQ(rec.UnusedAnswers(), 1u);
  // Clear has to drop the unused answer as well as the logged mismatch, or Problems() would still
  // list one.
  rec.Clear();
  EXPECT_TRUE(rec.Problems().empty());
}

TEST_F(RecorderTest, BeepsSoundsAndHelpInOrderWithoutPlaying) {
  // The socket does not exist, so a sound that slipped past the recorder would raise
  // connect_failures, which is compared at the end.
  setenv("PULSE_SERVER", "unix:/nonexistent/zel-test-socket", 1);
  const SoundDiagnostics before = GetSoundDiagnostics();
  Recorder rec;
  // Three answers for three boxes: the Grail message and one "not found" box for each WinHelp
  // call.
  rec.Answer(IDOK);
  rec.Answer(IDOK, "NOWHERE.HLP");
  rec.Answer(IDOK, "NOWHERE.HLP");
  // 800 bytes at 8000 per second are 0.1 s of silence, as 0x80 is the middle of unsigned 8 bit
  // samples.
  const std::string wav = MakeWav(1, 8000, 8, std::string(800, '\x80'));

  MessageBeep(MB_ICONSTOP);
  MessageBox(nullptr, "Grail must be running!", MB_OK | MB_ICONSTOP);
  EXPECT_TRUE(PlaySound(wav, SND_ASYNC | SND_MEMORY, "ALERT"));
  EXPECT_TRUE(PlaySound(wav, SND_ASYNC | SND_MEMORY | SND_LOOP));
  EXPECT_FALSE(PlaySound("RIFF junk", SND_ASYNC | SND_MEMORY, "BROKEN"));  // refused: not logged
  StopSound();
  MessageBeep(MB_SIMPLEBEEP);
  WinHelp(nullptr, "NOWHERE.HLP", HELP_CONTEXT, 1u);  // not found: beep and box
  WinHelp(nullptr, "NOWHERE.HLP", HELP_PARTIALKEY, "");

  // A help file that is not found leaves three entries: the help call, its beep and its box. The
  // refused sound leaves none, so the stop follows the two starts directly.
  const std::vector<Kind> expected = {
      Kind::kBeep, Kind::kBox,  Kind::kSoundStart, Kind::kSoundStart, Kind::kSoundStop, Kind::kBeep,
      Kind::kHelp, Kind::kBeep, Kind::kBox,        Kind::kHelp,       Kind::kBeep,      Kind::kBox};
  EXPECT_EQ(rec.Sequence(), expected);
  const auto& e = rec.Events();
  EXPECT_EQ(e[0].beep, MB_ICONSTOP);
  EXPECT_EQ(e[2].sound, "ALERT");
  EXPECT_EQ(e[2].sound_flags, SND_ASYNC | SND_MEMORY);
  // A sound played without a name is logged by its size and content instead; rfind from position 0
  // tests for that prefix.
  EXPECT_EQ(e[3].sound.rfind("bytes:" + std::to_string(wav.size()) + ":", 0), 0u) << e[3].sound;
  EXPECT_EQ(e[5].beep, MB_SIMPLEBEEP);
  EXPECT_EQ(e[6].help_file, "NOWHERE.HLP");
  EXPECT_EQ(e[6].help_command, HELP_CONTEXT);
  EXPECT_EQ(e[6].help_data, 1u);
  EXPECT_EQ(e[9].help_command, HELP_PARTIALKEY);
  EXPECT_EQ(e[9].help_key, "");
  EXPECT_FALSE(SoundIsPlaying());
  EXPECT_TRUE(rec.Problems().empty());

  // Nothing reached the sound server's client.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The pause above gives a play started in the background time to fail, so an unchanged count
  // means that none was tried.
  EXPECT_EQ(GetSoundDiagnostics().connect_failures, before.connect_failures);
  EXPECT_EQ(GetSoundDiagnostics().streams_opened, before.streams_opened);
}

TEST_F(RecorderTest, NestedRecordersHandBack) {
  Recorder outer;
  outer.Answer(IDYES);
  {
    // Construction makes a recorder the current one and its destruction gives the place back, so
    // recorders must end in reverse order, as scopes do.
    Recorder inner;
    inner.Answer(IDNO);
    EXPECT_EQ(Recorder::Current(), &inner);
    EXPECT_EQ(MessageBox(nullptr, "inner", MB_YESNO), IDNO);
  }
  EXPECT_EQ(Recorder::Current(), &outer);
  EXPECT_EQ(MessageBox(nullptr, "outer", MB_YESNO), IDYES);
  // The inner box was logged by the inner recorder alone, hence one entry and not two.
  EXPECT_EQ(outer.Boxes().size(), 1u);
}

}  // namespace
