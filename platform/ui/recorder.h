#pragma once
// The test recorder: while one is installed, message boxes, beeps, sounds and help calls are
// logged in the order they happen, boxes are answered from a script and never shown, beeps and
// sounds are not played. Tests assert on the log instead of looking at the screen.
//
//   platform::ui::Recorder rec;            // installed for its lifetime
//   rec.Answer(IDNO);                      // answers for the next boxes, in order
//   RunTheCodeUnderTest();
//   EXPECT_EQ(rec.Boxes().at(0).text, "Do you wish to save ...");
//   EXPECT_TRUE(rec.Problems().empty());  // no box went unanswered, no answer was left over
//
// A box with no scripted answer left takes its default button; that is recorded as a problem
// (Problems(), Event::unscripted) and reported at once on stderr and to the OnProblem handler,
// which a test may set to fail itself. Recorders nest: the newest one is in charge, and the
// previous one is back when it goes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class Recorder {
 public:
  enum class Kind { kBox, kBeep, kSoundStart, kSoundStop, kHelp };

  struct Event {
    Kind kind = Kind::kBox;
    // Box: caption and text as passed (1252 bytes), flags, the answer given.
    std::string caption;
    std::string text;
    unsigned flags = 0;
    int answer = 0;
    bool unscripted = false;  // answered with the default because the script had run out
    // Beep: the kind passed to MessageBeep.
    unsigned beep = 0;
    // SoundStart: the id the caller gave (a resource name), else "bytes:<size>:<hash>";
    // sound_flags the SND_ flags.
    std::string sound;
    unsigned sound_flags = 0;
    // Help: the file as passed, the command, its number and its key.
    std::string help_file;
    unsigned help_command = 0;
    std::uint32_t help_data = 0;
    std::string help_key;
  };

  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The recorder in charge, or null.
  static Recorder* Current();

  // Queues the answer for the next unanswered box. With expect_text, the box's text must
  // contain that fragment (1252 bytes), else a problem is recorded (the answer is still used).
  void Answer(int id, std::string_view expect_text = {});

  const std::vector<Event>& Events() const { return events_; }
  std::vector<Event> Boxes() const { return Of(Kind::kBox); }
  std::vector<Event> Beeps() const { return Of(Kind::kBeep); }
  std::vector<Event> Sounds() const;  // starts and stops
  std::vector<Event> HelpCalls() const { return Of(Kind::kHelp); }
  // The kinds in order, e.g. {Beep, Box, Beep, Box}: for asserting "a beep before each box".
  std::vector<Kind> Sequence() const;

  // Boxes without an answer, mismatched texts, and (once asked) answers never used.
  std::vector<std::string> Problems() const;
  std::size_t UnusedAnswers() const { return answers_.size(); }

  // Called with each problem as it happens (a test sets it to ADD_FAILURE()).
  std::function<void(const std::string&)> OnProblem;
  // Called with each box as it is recorded, while its caller waits for the answer (a test
  // looks at the windows as they stand when the box appears).
  std::function<void(const Event&)> OnBox;

  void Clear();

  // Used by the services themselves.
  int RecordBox(std::string_view caption, std::string_view text, unsigned flags,
                int default_answer);
  void RecordBeep(unsigned kind);
  void RecordSoundStart(std::string sound, unsigned flags);
  void RecordSoundStop();
  void RecordHelp(std::string_view file, unsigned command, std::uint32_t data,
                  std::string_view key);

 private:
  struct Scripted {
    int id;
    std::string expect;
  };
  std::vector<Event> Of(Kind kind) const;
  void Problem(std::string message);

  Recorder* previous_ = nullptr;
  std::vector<Event> events_;
  std::vector<Scripted> answers_;  // front is next
  std::vector<std::string> problems_;
};

const char* RecorderKindName(Recorder::Kind kind);

}  // namespace platform::ui
