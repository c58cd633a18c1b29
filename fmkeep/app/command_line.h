#pragma once
// The command line: up to three arguments with the keywords EXECUTE, SERVER: and PASSWORD:.
//
//   fmkeep [/execute] [server:BBSHOST] [password:Secret]
//
// Each of the first three arguments (later ones are ignored) is searched, in capitals, for
// each keyword anywhere inside it. EXECUTE sets unattended mode; SERVER: takes the text after
// the first colon, in capitals; PASSWORD: takes the text after the first colon of the argument
// as given, so it keeps its case. A later argument overrides an earlier one's value.
//
// The whole argument is searched (the old 101-character copy was only a buffer). A server
// name longer than kMaxServer or a password longer than kMaxPassword is not cut (a cut name or
// password would reach the wrong partner or be refused for no visible reason): it is reported
// as too long and the program ends with a message.

#include <string>
#include <string_view>

namespace fmkeep {

inline constexpr std::size_t kMaxServer = 93;
inline constexpr std::size_t kMaxPassword = 89;

struct TCommandLine {
  bool AutoExecute = false;
  std::string Server;    // capitals; empty: the local Grail
  std::string Password;  // empty: none. Wiped by the link once the password command is sent.
  bool ServerTooLong = false;
  bool PasswordTooLong = false;

  bool Valid() const { return !ServerTooLong && !PasswordTooLong; }
};

// Reads ARGV[1..3] (ARGC counts the program name, as main() has it).
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// Overwrites, in ARGV[1..3] itself, every byte after the first colon of each argument that
// holds PASSWORD: (any case) with NUL, so the password no longer shows in /proc/PID/cmdline,
// ps or top. Call right after ParseCommandLine.
void BlankPasswordArguments(int argc, char** argv);

// Overwrites the bytes of TEXT (up to its capacity) with zeros in a way the compiler keeps,
// then empties it.
void WipeSecret(std::string& text);

}  // namespace fmkeep
