/*
 * Logs user interface calls as events and answers message boxes from a queue of scripted replies.
 * Constructing a recorder puts it in charge and links it to the one before; destroying it restores
 * that one, so lifetimes must nest. RecordBox joins the parts: it calls the box handler, takes the
 * front answer or the default, logs the event and passes any mismatch to Problem.
 */
#include "platform/ui/recorder.h"

#include <cstdio>
#include <utility>

#include "platform/codepage/codepage.h"

namespace platform::ui {

namespace {
Recorder* g_current = nullptr;
}

// The initializer saves the old recorder before the body overwrites g_current; the other way round
// the link would point to this object itself.
Recorder::Recorder() : previous_(g_current) {
  g_current = this;
}

Recorder::~Recorder() {
  if (!answers_.empty())
    std::fprintf(stderr, "ui::Recorder: %zu scripted answer(s) never used\n", answers_.size());
  // Recorders are scoped objects, so the newest one goes first.
  g_current = previous_;
}

Recorder* Recorder::Current() {
  return g_current;
}

void Recorder::Answer(int id, std::string_view expect_text) {
  answers_.push_back({id, std::string(expect_text)});
}

std::vector<Recorder::Event> Recorder::Of(Kind kind) const {
  std::vector<Event> out;
  for (const Event& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::vector<Recorder::Event> Recorder::Sounds() const {
  std::vector<Event> out;
  for (const Event& e : events_)
    if (e.kind == Kind::kSoundStart || e.kind == Kind::kSoundStop) out.push_back(e);
  return out;
}

std::vector<Recorder::Kind> Recorder::Sequence() const {
  std::vector<Kind> out;
  out.reserve(events_.size());
  for (const Event& e : events_) out.push_back(e.kind);
  return out;
}

std::vector<std::string> Recorder::Problems() const {
  std::vector<std::string> out = problems_;
  // The note on leftover answers goes into the returned copy only, so asking in the middle of a
  // test leaves no lasting problem behind.
  if (!answers_.empty())
    out.push_back(std::to_string(answers_.size()) + " scripted answer(s) never used");
  return out;
}

// Drops unused answers without reporting them; the two handlers stay set.
void Recorder::Clear() {
  events_.clear();
  answers_.clear();
  problems_.clear();
}

void Recorder::Problem(std::string message) {
  std::fprintf(stderr, "ui::Recorder: %s\n", message.c_str());
  problems_.push_back(message);
  if (OnProblem) OnProblem(message);
}

int Recorder::RecordBox(std::string_view caption, std::string_view text, unsigned flags,
                        int default_answer) {
  Event e;
  e.kind = Kind::kBox;
  e.caption = caption;
  e.text = text;
  e.flags = flags;
  // The handler runs before the queue is looked at, so it may still call Answer for this very box.
  // The event it sees has no answer yet.
  if (OnBox) OnBox(e);
  if (answers_.empty()) {
    e.answer = default_answer;
    e.unscripted = true;
    // Logged before Problem is called, so an OnProblem handler already finds the box in Events().
    events_.push_back(e);
    Problem("no scripted answer for message box \"" + Cp1252ToUtf8(text) + "\"");
    return default_answer;
  }
  Scripted next = std::move(answers_.front());
  answers_.erase(answers_.begin());
  e.answer = next.id;
  events_.push_back(e);
  // An empty expectation accepts any text. On a mismatch the scripted answer has been used up and
  // is still returned.
  if (!next.expect.empty() && text.find(next.expect) == std::string_view::npos)
    Problem("message box \"" + Cp1252ToUtf8(text) + "\" was expected to contain \"" +
            Cp1252ToUtf8(next.expect) + "\"");
  return next.id;
}

void Recorder::RecordBeep(unsigned kind) {
  Event e;
  e.kind = Kind::kBeep;
  e.beep = kind;
  events_.push_back(std::move(e));
}

void Recorder::RecordSoundStart(std::string sound, unsigned flags) {
  Event e;
  e.kind = Kind::kSoundStart;
  e.sound = std::move(sound);
  e.sound_flags = flags;
  events_.push_back(std::move(e));
}

void Recorder::RecordSoundStop() {
  Event e;
  e.kind = Kind::kSoundStop;
  events_.push_back(std::move(e));
}

void Recorder::RecordHelp(std::string_view file, unsigned command, std::uint32_t data,
                          std::string_view key) {
  Event e;
  e.kind = Kind::kHelp;
  e.help_file = file;
  e.help_command = command;
  e.help_data = data;
  e.help_key = key;
  events_.push_back(std::move(e));
}

const char* RecorderKindName(Recorder::Kind kind) {
  switch (kind) {
    case Recorder::Kind::kBox:
      return "Box";
    case Recorder::Kind::kBeep:
      return "Beep";
    case Recorder::Kind::kSoundStart:
      return "SoundStart";
    case Recorder::Kind::kSoundStop:
      return "SoundStop";
    case Recorder::Kind::kHelp:
      return "Help";
  }
  return "?";
}

}  // namespace platform::ui
