#pragma once
// The progress of an unattended run on standard error, beside (or instead of) the progress
// window nobody sees. On a terminal: one line, rewritten in place (step, conference, done of
// total, subject), the count-down before the run, cleared when the step ends. Without one
// (cron, the journal): one line when the count-down begins, one per conference when a step is
// done with it. Off with --quiet and for a run with a user at the window.
//
// The runs report through the user port (OpenProgress / ShowProgress / CloseProgress) and the
// confirmation through CountDown; each pass over the conferences is one Open..Close.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fmkeep {

class TTextProgress {
 public:
  // The program's one instance.
  static TTextProgress& Instance();

  // ENABLED: show anything at all; TERMINAL: rewrite one line in place (else lines per
  // conference); GERMAN: the language of the moment (read at each line); OUT: where.
  void Configure(bool enabled, bool terminal, const bool* german, std::FILE* out = stderr);
  [[nodiscard]] bool Enabled() const { return enabled_; }
  // The number of conferences a pass goes over (the selected ones).
  void SetTotal(std::uint32_t conferences) { total_ = conferences; }

  // A pass begins / goes on / ends. Texts are 1252 bytes.
  void Open();
  void Show(const std::string& step, const std::string& conference, const std::string& subject);
  // FINISHED: the pass went through (else it was cut off: its last conference is not done).
  void Close(bool finished = true);
  // SECONDS left before an unattended run starts; a negative value ends the count-down.
  void CountDown(int seconds);

 private:
  [[nodiscard]] bool German() const;
  void Finished();  // the current conference is done
  void Line(const std::string& text);
  void Clear();

  bool enabled_ = false;
  bool terminal_ = false;
  const bool* german_ = nullptr;
  std::FILE* out_ = stderr;
  std::uint32_t total_ = 0;
  std::uint32_t done_ = 0;
  std::string step_;
  std::string conference_;
  bool shown_ = false;     // a line stands on the terminal
  bool counting_ = false;  // a count-down is under way
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace fmkeep
