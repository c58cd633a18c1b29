/*
 * Checks whether standard error is the journal's stream and writes text to it as one block, with a
 * priority prefix on each line if so. The two-argument WriteLine only adds that check; the other
 * does the work.
 */
#include "platform/log/journal_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::log {

namespace {

bool StreamIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // A value that is not two numbers with a colon between them counts as no journal.
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace

bool StderrIsJournal() {
  static const bool journal = StreamIsJournal();
  return journal;
}

void WriteLine(Priority priority, std::string_view text) {
  WriteLine(priority, text, StderrIsJournal());
}

void WriteLine(Priority priority, std::string_view text, bool journal) {
  const std::string prefix =
      journal ? "<" + std::to_string(static_cast<int>(priority)) + ">" : std::string();
  std::string out;
  out.reserve(text.size() + prefix.size() + 1);
  std::string_view rest = text;
  // The loop ends each line itself, so a final newline left here would add an empty line.
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  for (;;) {
    const std::size_t end = rest.find('\n');
    out += prefix;
    out += rest.substr(0, end);
    out += '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::log
