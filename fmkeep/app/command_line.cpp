/*
 * Finds the keywords and moves the password from the process's arguments into strings that can be
 * wiped. TPasswordArguments::Take runs first and leaves "PASSWORD:" with nothing after it;
 * ParseCommandLine still finds the keyword there and asks Of for the text; BlankPasswordArguments
 * then clears what was not taken.
 */
#include "fmkeep/app/command_line.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace fmkeep {

namespace {

constexpr int kArgumentsLooked = 3;

std::string Capitals(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return copy;
}

// The text after the first colon (there is one: the keyword holds it).
std::string AfterFirstColon(std::string_view text) {
  // "SERVER:HOST:1" gives "HOST:1", since later colons belong to the value.
  const std::size_t colon = text.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(text.substr(colon + 1));
}

// Without a copy of the argument, which would leave the password in freed memory.
bool HoldsPassword(std::string_view argument) {
  constexpr std::string_view kKeyword = "PASSWORD:";
  // Adding on the left keeps the test right for an argument shorter than the keyword, where a
  // subtraction from size() would wrap around.
  for (std::size_t at = 0; at + kKeyword.size() <= argument.size(); ++at) {
    std::size_t i = 0;
    while (i < kKeyword.size()) {
      char c = argument[at + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != kKeyword[i]) break;
      ++i;
    }
    if (i == kKeyword.size()) return true;
  }
  return false;
}

}  // namespace

TPasswordArguments TPasswordArguments::Take(int argc, char** argv) {
  TPasswordArguments taken;
  // Room for all at once: a growing vector would move the copies and leave them behind.
  taken.taken_.reserve(static_cast<std::size_t>(std::max(argc, 0)));
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || !HoldsPassword(argv[i])) continue;
    char* colon = std::strchr(argv[i], ':');
    if (!colon) continue;
    // Measured before the wipe, after which strlen would give 0.
    const std::size_t size = std::strlen(colon + 1);
    std::string password;
    password.reserve(size);
    password.assign(colon + 1, size);
    sodium_memzero(colon + 1, size);
    taken.taken_.emplace_back(argv[i], std::move(password));
  }
  return taken;
}

TPasswordArguments::~TPasswordArguments() {
  for (auto& entry : taken_) WipeSecret(entry.second);
}

const std::string* TPasswordArguments::Of(const char* argument) const {
  for (const auto& entry : taken_)
    if (entry.first == argument) return &entry.second;
  return nullptr;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv, const TPasswordArguments* taken) {
  TCommandLine line;
  // With an ARGC of 0, last is -1 and the loop does not run.
  const int last = std::min(argc - 1, kArgumentsLooked);
  for (int i = 1; i <= last; ++i) {
    if (!argv[i]) continue;
    const std::string_view argument(argv[i]);
    std::string copy = Capitals(argument);
    if (copy.find("EXECUTE") != std::string::npos) line.AutoExecute = true;
    if (copy.find("PREVIEW") != std::string::npos) {
      line.Preview = true;
      // Set anew by each argument with PREVIEW: "preview:json preview" ends with the plain plan.
      line.PreviewJson = copy.find("PREVIEW:JSON") != std::string::npos;
    }
    if (copy.find("SERVER:") != std::string::npos) {
      line.Server = AfterFirstColon(copy);
      line.ServerTooLong = line.Server.size() > kMaxServer;
    }
    if (copy.find("PASSWORD:") != std::string::npos) {
      // The old text is wiped before reserve, which may give its block back to the heap with the
      // bytes still in it.
      WipeSecret(line.Password);
      // Reserved first so the text never moves to a bigger block and leaves a copy behind.
      const std::string* password = taken ? taken->Of(argv[i]) : nullptr;
      const std::string_view text =
          password ? std::string_view(*password) : argument.substr(argument.find(':') + 1);
      line.Password.reserve(text.size());
      line.Password.assign(text);
      // 89 bytes pass, 90 are too long.
      line.PasswordTooLong = line.Password.size() > kMaxPassword;
    }
    WipeSecret(copy);  // it holds the password in capitals
  }
  return line;
}

void BlankPasswordArguments(int argc, char** argv) {
  const int last = std::min(argc - 1, kArgumentsLooked);
  for (int i = 1; i <= last; ++i) {
    // An argument that Take has emptied still holds the keyword, but has length 0 after the colon,
    // so this pass changes nothing in it.
    if (!argv[i] || !HoldsPassword(argv[i])) continue;
    char* colon = std::strchr(argv[i], ':');
    if (colon) sodium_memzero(colon + 1, std::strlen(colon + 1));
  }
}

void WipeSecret(std::string& text) {
  // The whole capacity is zeroed, not just the current size, because a longer text may have stood
  // there before.
  if (text.capacity() > 0) sodium_memzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace fmkeep
