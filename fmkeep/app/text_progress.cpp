#include "fmkeep/app/text_progress.h"

#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/log/journal_line.h"

namespace fmkeep {

namespace {

// A terminal line is rewritten at most this often; a new conference shows at once.
constexpr auto kTerminalPeriod = std::chrono::milliseconds(100);
// Longer lines would wrap and leave their first part behind when rewritten.
constexpr std::size_t kTerminalWidth = 79;

// 1252 text from the base for a terminal or a log: its controls cannot move the cursor.
std::string Printable(const std::string& ansi) {
  std::string text = platform::Cp1252ToUtf8(ansi);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// TEXT cut to WIDTH characters (UTF-8 sequences kept whole).
std::string Cut(const std::string& text, std::size_t width) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++chars > width) return text.substr(0, i);
  }
  return text;
}

}  // namespace

bool TTextProgress::German() const {
  return german_ && *german_;
}

TTextProgress& TTextProgress::Instance() {
  static TTextProgress instance;
  return instance;
}

void TTextProgress::Configure(bool enabled, bool terminal, const bool* german, std::FILE* out) {
  enabled_ = enabled;
  terminal_ = terminal;
  german_ = german;
  out_ = out;
}

void TTextProgress::Open() {
  if (!enabled_) return;
  done_ = 0;
  step_.clear();
  conference_.clear();
}

void TTextProgress::Show(const std::string& step, const std::string& conference,
                         const std::string& subject) {
  if (!enabled_) return;
  const bool next = conference != conference_;
  if (next && !conference_.empty()) Finished();
  // A conference's line names the step it began with (the pass), not the reads within it.
  if (next || step_.empty()) step_ = step;
  conference_ = conference;
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!next && shown_ && now - last_ < kTerminalPeriod) return;
  last_ = now;
  std::string line = Printable(step.empty() ? step_ : step);
  if (!conference.empty()) {
    line += ": " + Printable(conference);
    if (total_ > 0)
      line +=
          " (" + std::to_string(std::min(done_ + 1, total_)) + "/" + std::to_string(total_) + ")";
  }
  if (!subject.empty()) line += " - " + Printable(subject);
  Line(line);
}

void TTextProgress::Close(bool finished) {
  if (!enabled_) return;
  if (finished && !conference_.empty()) Finished();
  conference_.clear();
  Clear();
}

void TTextProgress::CountDown(int seconds) {
  if (!enabled_) return;
  if (seconds < 0) {
    counting_ = false;
    Clear();
    return;
  }
  // Without a terminal, one line when the count-down begins: the log shows when the run was
  // due to start, and a caller sees that it may stop it now.
  const bool begins = !counting_;
  counting_ = true;
  if (!terminal_) {
    if (begins)
      platform::log::WriteLine(platform::log::Priority::kInfo,
                               Printable(Text(TText::kReportProgram, German()) +
                                         FormatText(Text(TText::kProgressCountStart, German()),
                                                    std::to_string(seconds))));
    return;
  }
  Line(platform::Cp1252ToUtf8(
      FormatText(Text(TText::kProgressCountDown, German()), std::to_string(seconds))));
}

void TTextProgress::Finished() {
  ++done_;
  if (terminal_) return;
  const std::string line =
      Text(TText::kReportProgram, German()) +
      FormatText(Text(TText::kProgressDone, German()), {step_, conference_, std::to_string(done_),
                                                        std::to_string(std::max(done_, total_))});
  std::fflush(out_);
  platform::log::WriteLine(platform::log::Priority::kInfo, Printable(line));
}

void TTextProgress::Line(const std::string& text) {
  std::fprintf(out_, "\r\033[K%s", Cut(text, kTerminalWidth).c_str());
  std::fflush(out_);
  shown_ = true;
}

void TTextProgress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace fmkeep
