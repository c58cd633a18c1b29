#pragma once
// --help and --version: answered before anything starts (no window, no DDE, no settings).
// They are whole first arguments only, so the old keywords (EXECUTE, SERVER:, PASSWORD:),
// found anywhere inside an argument, keep their meaning.

#include <optional>

namespace fmkeep {

// When ARGV[1] is --help, -h or --version: prints the answer on standard output and returns
// the exit status (0). Otherwise nothing.
[[nodiscard]] std::optional<int> AnswerInfoOption(int argc, const char* const* argv);

}  // namespace fmkeep
