#pragma once
// The command line: up to three arguments with the keywords EXECUTE, PREVIEW, SERVER: and
// PASSWORD:.
//
//   fmkeep [/execute | preview | preview:json] [server:BBSHOST] [password:Secret]
//
// Each of the first three arguments (later ones are ignored) is searched, in capitals, for
// each keyword anywhere inside it. EXECUTE sets unattended mode; PREVIEW sets it too but only
// prints the plan of the run (PREVIEW:JSON as JSON); SERVER: takes the text after
// the first colon, in capitals; PASSWORD: takes the text after the first colon of the argument
// as given, so it keeps its case. A later argument overrides an earlier one's value.
//
// The whole argument is searched (the old 101-character copy was only a buffer). A server
// name longer than kMaxServer or a password longer than kMaxPassword is not cut (a cut name or
// password would reach the wrong partner or be refused for no visible reason): it is reported
// as too long and the program ends with a message.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fmkeep {

inline constexpr std::size_t kMaxServer = 93;
inline constexpr std::size_t kMaxPassword = 89;

struct TCommandLine {
  bool AutoExecute = false;
  bool Preview = false;      // PREVIEW: print the plan of the unattended run, change nothing
  bool PreviewJson = false;  // PREVIEW:JSON: the plan as JSON
  std::string Server;        // capitals; empty: the local Grail
  std::string Password;      // empty: none. Wiped by the link once the password command is sent.
  bool ServerTooLong = false;
  bool PasswordTooLong = false;

  [[nodiscard]] bool Valid() const { return !ServerTooLong && !PasswordTooLong; }
};

// The passwords of the command line, taken out of the process's arguments as the first thing
// main() does: until then /proc/PID/cmdline shows them to every user of the machine, and Qt's
// application object, built next, takes a while.
class TPasswordArguments {
 public:
  // Copies the text after the first colon of every argument of ARGV[1..ARGC-1] that holds
  // PASSWORD: (any case) and overwrites it in ARGV with NULs. Every argument, not only the
  // first three: Qt later takes its own options (-style ...) out of ARGV, which moves later
  // arguments forward.
  static TPasswordArguments Take(int argc, char** argv);

  TPasswordArguments() = default;
  TPasswordArguments(TPasswordArguments&&) = default;
  TPasswordArguments& operator=(TPasswordArguments&&) = delete;
  ~TPasswordArguments();  // wipes the copies

  // The password taken from ARGUMENT, one of the strings of the ARGV given to Take (found by
  // its address, so an ARGV that Qt shortened still finds it); null when none was taken.
  const std::string* Of(const char* argument) const;

 private:
  std::vector<std::pair<const char*, std::string>> taken_;
};

// Reads ARGV[1..3] (ARGC counts the program name, as main() has it). The password of an
// argument whose password TAKEN holds comes from there.
TCommandLine ParseCommandLine(int argc, const char* const* argv,
                              const TPasswordArguments* taken = nullptr);

// Overwrites, in ARGV[1..3] itself, every byte after the first colon of each argument that
// holds PASSWORD: (any case) with NUL, so the password no longer shows in /proc/PID/cmdline,
// ps or top. Call right after ParseCommandLine.
void BlankPasswordArguments(int argc, char** argv);

// Overwrites the bytes of TEXT (up to its capacity) with zeros in a way the compiler keeps,
// then empties it.
void WipeSecret(std::string& text);

}  // namespace fmkeep
