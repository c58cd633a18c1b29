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
  const std::size_t colon = text.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(text.substr(colon + 1));
}

bool HoldsPassword(std::string_view argument) {
  return Capitals(argument).find("PASSWORD:") != std::string::npos;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  const int last = std::min(argc - 1, kArgumentsLooked);
  for (int i = 1; i <= last; ++i) {
    if (!argv[i]) continue;
    const std::string_view argument(argv[i]);
    const std::string copy = Capitals(argument);
    if (copy.find("EXECUTE") != std::string::npos) line.AutoExecute = true;
    if (copy.find("SERVER:") != std::string::npos) {
      line.Server = AfterFirstColon(copy);
      line.ServerTooLong = line.Server.size() > kMaxServer;
    }
    if (copy.find("PASSWORD:") != std::string::npos) {
      WipeSecret(line.Password);
      // Reserved first so the text never moves to a bigger block and leaves a copy behind.
      const std::size_t colon = argument.find(':');
      line.Password.reserve(argument.size());
      line.Password.assign(argument.substr(colon + 1));
      line.PasswordTooLong = line.Password.size() > kMaxPassword;
    }
  }
  return line;
}

void BlankPasswordArguments(int argc, char** argv) {
  const int last = std::min(argc - 1, kArgumentsLooked);
  for (int i = 1; i <= last; ++i) {
    if (!argv[i] || !HoldsPassword(argv[i])) continue;
    char* colon = std::strchr(argv[i], ':');
    if (colon) sodium_memzero(colon + 1, std::strlen(colon + 1));
  }
}

void WipeSecret(std::string& text) {
  if (text.capacity() > 0) sodium_memzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace fmkeep
