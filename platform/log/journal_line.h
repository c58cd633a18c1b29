#pragma once
// Lines on standard error that the systemd journal files under the right priority.
//
// A service's standard error connected to the journal carries no level of its own; a line
// that begins "<N>" (a syslog priority) is filed under N instead, so `journalctl -p err`
// finds a failed run. systemd names that stream in JOURNAL_STREAM ("DEVICE:INODE"); only when
// standard error is that very stream (not a file or pipe a child of the service inherited
// the variable with) do lines get the prefix. Elsewhere they are written as they are.

#include <string_view>

namespace platform::log {

enum class Priority { kError = 3, kWarning = 4, kInfo = 6 };

// Whether standard error is the journal stream JOURNAL_STREAM names. Decided on the first
// call and kept.
[[nodiscard]] bool StderrIsJournal();

// Writes TEXT and a newline to standard error in one write and flushes it; every line of
// TEXT gets the priority prefix when StderrIsJournal(). Safe from several threads.
void WriteLine(Priority priority, std::string_view text);

// The same with the prefix decided by JOURNAL (tests).
void WriteLine(Priority priority, std::string_view text, bool journal);

}  // namespace platform::log
