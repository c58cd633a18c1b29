/*
 * Turns the argument vector into a TCliOptions, or into the text of a refusal in its Error field.
 * TParser settles the mode from the first argument, then walks the rest once: Option consumes what
 * begins with "-", along with a following value, and Word files the remainder by mode. The shared
 * index i_ moves on when a value is taken, and a set Error ends the walk. Check runs last, when
 * the conferences and changes given are known.
 */
#include "fmkeep/app/cli_options.h"

#include <cstring>
#include <string_view>

namespace fmkeep {

const char kUsageLine[] =
    "usage: fmkeep [--quiet] [--password-file FILE] [EXECUTE | PREVIEW | PREVIEW:JSON] "
    "[SERVER:HOST] [PASSWORD:SECRET]\n"
    "       fmkeep --list [--json] | --set CONF... [--select|--unselect] [--pack|--no-pack] "
    "[--days N] [--keep N]   (see fmkeep --help)";

namespace {

// A period keyword inside ARGUMENT, in any case: such an argument is a keyword argument even
// when it begins with "-".
bool HoldsKeyword(std::string_view argument) {
  std::string capitals(argument);
  for (char& c : capitals)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // PREVIEW:JSON needs no entry of its own because it holds PREVIEW. The keywords must match those
  // ParseCommandLine searches for.
  for (const char* keyword : {"EXECUTE", "PREVIEW", "SERVER:", "PASSWORD:"})
    if (capitals.find(keyword) != std::string::npos) return true;
  return false;
}

// ARGUMENT as the error message shows it: its controls cannot move a terminal's cursor.
std::string Shown(std::string_view argument) {
  std::string text(argument);
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
  // below 0x20 and turn into "?".
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

std::optional<std::uint16_t> ParseDays(std::string_view text) {
  // Three characters at most, so the value stays within 999, and "0007" is refused although it
  // would mean 7.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kMaxDaysOption) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A message count from 0 to 4294967295, digits only.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
  // Ten digits reach 9999999999, which 64 bits hold; the range test below then refuses 4294967296
  // instead of letting the cast wrap it to 0.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

class TParser {
 public:
  TParser(int argc, char** argv) : argc_(argc), argv_(argv) {}

  TCliOptions Parse() {
    // ParseCommandLine starts reading at index 1, so the program name has to hold place 0.
    if (argc_ > 0) o_.PeriodArguments.push_back(argv_[0]);
    // The mode must be fixed before the walk, since Option and Word both choose by it.
    if (argc_ > 1 && argv_[1]) {
      if (std::strcmp(argv_[1], "--list") == 0) o_.Mode = TCliMode::kList;
      if (std::strcmp(argv_[1], "--set") == 0) o_.Mode = TCliMode::kSet;
    }
    for (i_ = o_.SettingsCommand() ? 2 : 1; i_ < argc_ && o_.Error.empty(); ++i_) {
      if (!argv_[i_]) continue;
      const std::string_view arg(argv_[i_]);
      if (Option(arg)) continue;
      // A missing value can make Option return false with Error set; without this test Word would
      // file the option's own name as an argument.
      if (!o_.Error.empty()) break;
      Word(arg);
    }
    if (o_.Error.empty()) Check();
    return o_;
  }

 private:
  // True when ARG was one of the options (or a refused one: Error set).
  bool Option(std::string_view arg) {
    if (arg.empty() || arg.front() != '-') return false;
    const bool settings = o_.SettingsCommand();
    if (arg == "--quiet") return o_.Quiet = true;
    // Answered as the first argument only (info_options.h); later, as ever, of no effect.
    if (!settings && (arg == "--help" || arg == "-h" || arg == "--version")) return true;
    if (arg == "--password-file") return Value(arg, o_.PasswordFile);
    if (arg == "--json" && o_.Mode == TCliMode::kList) return o_.Json = true;
    if (arg == "--server" && settings) return Value(arg, o_.Server);
    if (o_.Mode == TCliMode::kSet) {
      if (arg == "--select" || arg == "--unselect")
        return Once(arg, o_.Change.Select, arg == "--select");
      if (arg == "--pack" || arg == "--no-pack") return Once(arg, o_.Change.Pack, arg == "--pack");
      if (arg == "--days") {
        std::string text;
        if (!Value(arg, text)) return true;
        const std::optional<std::uint16_t> days = ParseDays(text);
        if (!days) {
          o_.Error = "--days takes a number of days from 0 to " + std::to_string(kMaxDaysOption) +
                     ", not \"" + Shown(text) + "\"";
          return true;
        }
        return Once(arg, o_.Change.Days, *days);
      }
      if (arg == "--keep") {
        std::string text;
        if (!Value(arg, text)) return true;
        const std::optional<std::uint32_t> keep = ParseCount(text);
        if (!keep) {
          o_.Error = "--keep takes a number of messages from 0 (no limit) to 4294967295, not \"" +
                     Shown(text) + "\"";
          return true;
        }
        return Once(arg, o_.Change.KeepNewest, *keep);
      }
    }
    // "-execute", "--preview:json": keywords found inside an argument, as ever.
    if (!settings && HoldsKeyword(arg)) return false;
    // In the settings modes "-execute" arrives here too and is refused as unknown, because the
    // keyword test above applies to period mode.
    if (arg == "--list" || arg == "--set")
      o_.Error = std::string(arg) + " must be the first argument";
    else if (arg == "--json")
      o_.Error = "--json goes with --list only";
    else if (arg == "--server")
      o_.Error = "--server goes with --list and --set only";
    else if (Known(arg))
      o_.Error = std::string(arg) + (o_.Mode == TCliMode::kList ? " does not go with --list"
                                                                : " goes with --set only");
    else
      o_.Error = "unknown option " + Shown(arg);
    return true;
  }

  static bool Known(std::string_view arg) {
    for (const char* name : {"--json", "--server", "--select", "--unselect", "--pack", "--no-pack",
                             "--days", "--keep"})
      if (arg == name) return true;
    return false;
  }

  // The value after option NAME into OUT; false (Error set) when there is none.
  bool Value(std::string_view name, std::string& out) {
    if (i_ + 1 >= argc_ || !argv_[i_ + 1]) {
      o_.Error = std::string(name) + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like: "--days --pack" reads "--pack" as the
    // number, and ParseDays refuses it. The loop then goes on after the value.
    out = argv_[++i_];
    return true;
  }

  template <typename T>
  bool Once(std::string_view name, std::optional<T>& field, T value) {
    // Repeating an option with the same value is accepted: "--pack --pack" passes, "--pack
    // --no-pack" is refused. Both spellings share one field, so the clash shows.
    if (field && *field != value) o_.Error = std::string(name) + " contradicts an option before it";
    field = value;
    return true;
  }

  // Period mode stores the pointer from ARGV, not a copy, because TPasswordArguments::Of looks a
  // password up by the address of its argument.
  void Word(std::string_view arg) {
    if (o_.Mode == TCliMode::kSet)
      o_.Conferences.emplace_back(arg);
    else if (o_.Mode == TCliMode::kList)
      o_.Error = "--list takes no conferences: \"" + Shown(arg) + "\"";
    else
      o_.PeriodArguments.push_back(argv_[i_]);
  }

  void Check() {
    if (o_.Mode != TCliMode::kSet) return;
    if (o_.Conferences.empty())
      o_.Error = "--set needs at least one conference: an id, a description or all";
    else if (!o_.Change.Any())
      o_.Error =
          "--set needs a change: --select, --unselect, --pack, --no-pack, --days N or --keep N";
  }

  int argc_;
  char** argv_;
  int i_ = 0;
  TCliOptions o_;
};

}  // namespace

TCliOptions ParseCliOptions(int argc, char** argv) {
  return TParser(argc, argv).Parse();
}

}  // namespace fmkeep
