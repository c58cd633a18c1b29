// The admin subcommands: init, passwd, set, add-conference, post.
#include "grail/commands.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "grail/db_option.h"
#include "grail/item.h"
#include "grail/journal_commands.h"
#include "grail/store.h"
#include "platform/codepage/codepage.h"

namespace grail {

namespace {

// 0001-01-01 has the Julian day number 1721426, so it counts as day 1.
constexpr uint32_t kFirstDay = 1721425;  // Julian day number of day 0 of "sent"
constexpr uint kMaxRetentionDays = 36500;

// Arguments arrive as QString, while the base gets code page 1252 bytes. One character is one byte
// there, so the length limits below can be tested with size(): "ü" takes two bytes in UTF-8 but
// one here.
std::string Cp1252(const QString& text) {
  return platform::Utf8ToCp1252(text.toUtf8().toStdString());
}

int Usage(const char* text) {
  std::fprintf(stderr, "grail: %s\n", text);
  return 2;
}

int Failure(const std::string& text) {
  std::fprintf(stderr, "grail: %s\n", text.c_str());
  return 1;
}

// Parses ARGS for subcommand NAME, described by DESCRIPTION for --help. A status to end with
// (2 after a message on bad usage, 0 after the help text), or nothing when the command goes on.
std::optional<int> ParseArgs(QCommandLineParser& parser, const char* name, const char* description,
                             const QStringList& args) {
  // The caller adds its own options and positional arguments before calling, as the parsing
  // happens here and the help text lists what the parser holds by then.
  parser.setApplicationDescription(QString::fromUtf8(description));
  parser.addHelpOption();
  parser.addOption(DbOption());
  // Makes "-db FILE" mean "--db FILE"; Qt's default would read it as the short options -d and -b.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  return ParseWithHelp(parser, QString::fromUtf8(name), args);
}

// Reads all of a file, or standard input for an empty name.
std::optional<QByteArray> ReadInput(const QString& file) {
  QFile f;
  bool ok = file.isEmpty() ? f.open(stdin, QIODevice::ReadOnly)
                           : (f.setFileName(file), f.open(QIODevice::ReadOnly));
  if (!ok) return std::nullopt;
  QByteArray data = f.readAll();
  // readAll() returns what it has got even when reading breaks off, so only error() tells a cut
  // text from a whole one.
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}

// Reads one line from the terminal without echo, after a prompt on stderr.
std::optional<QByteArray> ReadPasswordFromTerminal() {
  std::fputs("New password: ", stderr);
  std::fflush(stderr);
  termios old{};
  bool restore = ::tcgetattr(0, &old) == 0;
  if (restore) {
    // Only a copy is changed: `old` must stay as read for the restoring call below. TCSAFLUSH also
    // drops input typed before the echo went off.
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSAFLUSH, &quiet);
  }
  QByteArray line;
  // Reads byte by byte up to the line break, which is not stored; end of input or a read error
  // ends the line too, with what came before it.
  char c;
  while (::read(0, &c, 1) == 1 && c != '\n') line.append(c);
  if (restore) ::tcsetattr(0, TCSAFLUSH, &old);
  std::fputc('\n', stderr);
  return line;
}

}  // namespace

int RunInitCommand(const QStringList& args) {
  QCommandLineParser parser;
  if (std::optional<int> status = ParseArgs(
          parser, "init", "Creates the message base; an existing base is left as it is.", args))
    return *status;
  if (!parser.positionalArguments().isEmpty()) return Usage("init takes no arguments");
  const std::filesystem::path db = DbPath(parser);
  std::error_code ec;
  // Asked before Store::Open, which makes a missing base: afterwards the file would be there
  // either way. With the error_code overload a failed lookup counts as "not there" instead of
  // throwing.
  bool existed = std::filesystem::exists(db, ec);
  std::string error;
  std::unique_ptr<Store> store = Store::Open(db, &error);
  if (!store) return Failure(error);
  std::printf("%s %s\n", existed ? "message base already there:" : "created", db.c_str());
  return 0;
}

// Opens the base, takes the password from a prompt, a file or standard input, cuts it to one line,
// turns it into 1252 bytes and stores a libsodium hash of those. The base comes first so that a
// wrong --db is reported before anyone types a password.
int RunPasswdCommand(const QStringList& args) {
  QCommandLineParser parser;
  QCommandLineOption file(QStringList{"file"}, "read the password from FILE", "FILE");
  QCommandLineOption clear(QStringList{"clear"}, "remove the password");
  parser.addOption(file);
  parser.addOption(clear);
  if (std::optional<int> status =
          ParseArgs(parser, "passwd",
                    "Sets the password from the first line of FILE or standard input (a prompt "
                    "without echo on a terminal), storing only its hash; --clear removes it.",
                    args))
    return *status;
  if (!parser.positionalArguments().isEmpty())
    return Usage(
        "passwd reads the password from --file or standard input, never from the "
        "command line");
  if (parser.isSet(clear) && parser.isSet(file)) return Usage("--clear takes no --file");
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return Failure(error);
  if (parser.isSet(clear)) {
    if (!store->SetPasswordHash(std::nullopt)) return Failure(store->LastError());
    std::printf("password removed\n");
    return 0;
  }
  // With neither --file nor a terminal, parser.value(file) is empty, which ReadInput takes as
  // standard input.
  std::optional<QByteArray> input = !parser.isSet(file) && ::isatty(0)
                                        ? ReadPasswordFromTerminal()
                                        : ReadInput(parser.value(file));
  if (!input) return Failure("cannot read the password");
  // One line: the first line break ends the password.
  qsizetype eol = input->indexOf('\n');
  // indexOf gives -1 for a text without a line break, which is then used whole. "abc\r\nxyz"
  // becomes "abc\r" here and "abc" in the next step.
  if (eol >= 0) input->truncate(eol);
  if (input->endsWith('\r')) input->chop(1);
  // Clients send the password as 1252 text; hash those bytes.
  std::string password = platform::Utf8ToCp1252(input->toStdString());
  sodium_memzero(input->data(), static_cast<size_t>(input->size()));
  // Tested after the cutting, so an input of just a line break counts as empty too.
  if (password.empty()) return Failure("empty password (use --clear to remove the password)");
  if (password.find('\0') != std::string::npos) return Failure("the password holds a zero byte");
  // Must come before the hashing. It returns 1 when the library is already started, so only a
  // negative value is a failure.
  if (sodium_init() < 0) return Failure("libsodium cannot start");
  // Receives a zero-terminated text that holds the salt and the cost settings beside the hash, so
  // nothing else need be stored to verify a password later.
  char hash[crypto_pwhash_STRBYTES];
  // The result is kept until the password bytes are wiped, so they are cleared whether the hashing
  // succeeds or fails.
  int rc =
      crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE);
  sodium_memzero(password.data(), password.size());
  if (rc != 0) return Failure("cannot hash the password (out of memory)");
  if (!store->SetPasswordHash(std::string(hash))) return Failure(store->LastError());
  std::printf("password set\n");
  return 0;
}

// Tells the settings apart by name, in any case of letters. journal-max-mb and retention return
// from their own branches; what is left must be screendir.
int RunSetCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.addPositionalArgument("name", "setting: screendir, retention, journal-max-mb");
  parser.addPositionalArgument("value", "its value");
  if (std::optional<int> status =
          ParseArgs(parser, "set",
                    "Sets a setting of the base: screendir, the directories separated by \";\" "
                    "(the first is the BBS directory); retention, the days the journal keeps a "
                    "run (0: no journal); journal-max-mb, the journal's size bound in MiB.",
                    args))
    return *status;
  const QStringList pos = parser.positionalArguments();
  if (pos.size() != 2)
    return Usage(
        "usage: grail set screendir \"C:\\BBS\\;C:\\BBS\\FILES\" | grail set retention DAYS | "
        "grail set journal-max-mb MIB");
  if (pos[0].compare("journal-max-mb", Qt::CaseInsensitive) == 0)
    return SetJournalMaxMbCommand(pos[1], DbPath(parser));
  if (pos[0].compare("retention", Qt::CaseInsensitive) == 0) {
    bool ok = false;
    const uint value = pos[1].toUInt(&ok);
    // `ok` is tested first: an empty value fails there, so front() never sees an empty string. The
    // digit test refuses a leading sign or blank, such as "+7", that toUInt may accept.
    if (!ok || !pos[1].front().isDigit() || value > kMaxRetentionDays)
      return Usage("retention takes a number of days from 0 (no journal) to 36500");
    std::string error;
    std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
    if (!store) return Failure(error);
    if (!store->SetRetention(value)) return Failure(store->LastError());
    // What the new retention no longer keeps goes now.
    uint64_t cut = 0;
    std::optional<uint64_t> removed = store->PruneJournal(std::time(nullptr), &cut);
    if (!removed) return Failure(store->LastError());
    if (*removed > 0)
      std::printf("%llu runs removed from the journal\n",
                  static_cast<unsigned long long>(*removed));
    if (cut > 0)
      std::printf("%llu run%s still open cut: journaled no further, undo refuses %s\n",
                  static_cast<unsigned long long>(cut), cut == 1 ? "" : "s",
                  cut == 1 ? "it" : "them");
    return 0;
  }
  if (pos[0].compare("screendir", Qt::CaseInsensitive) != 0)
    return Usage("unknown setting (known: screendir, retention, journal-max-mb)");
  // Stored as given, in 1252 bytes: the list is neither split nor are its directories looked up
  // here.
  std::string value = Cp1252(pos[1]);
  if (value.find('\0') != std::string::npos) return Failure("the value holds a zero byte");
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return Failure(error);
  if (!store->SetSetting("screendir", value)) return Failure(store->LastError());
  return 0;
}

int RunAddConferenceCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.addPositionalArgument("description", "the conference's description");
  if (std::optional<int> status =
          ParseArgs(parser, "add-conference",
                    "Adds a conference (at most 60 characters) and prints its id.", args))
    return *status;
  const QStringList pos = parser.positionalArguments();
  if (pos.size() != 1) return Usage("usage: grail add-conference DESCRIPTION");
  std::string description = Cp1252(pos[0]);
  // The longest text is one byte shorter than the field. Too long a description is refused here,
  // not cut.
  if (description.size() > kDescriptionField - 1)
    return Failure("the description is longer than 60 characters");
  if (description.find('\0') != std::string::npos)
    return Failure("the description holds a zero byte");
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return Failure(error);
  std::optional<uint32_t> id = store->AddConference(description);
  if (!id) return Failure(store->LastError());
  // The bare id on stdout can be passed on as --conference of post.
  std::printf("%u\n", *id);
  return 0;
}

namespace {

// Minutes since day 0, seconds dropped: 1995-01-01 12:30 is day 2449719 - 1721425 = 728294, so
// 728294 * 1440 + 750 = 1048744110. None when the time lies before day 0 or past 32 bits.
std::optional<uint32_t> SentFromDateTime(QDateTime when) {
  // The BBS keeps local time; a time with an offset is turned into local time.
  when = when.toLocalTime();
  // Signed 64-bit, so that an early date gives a negative number of days for the test below
  // instead of wrapping round.
  const int64_t days = when.date().toJulianDay() - kFirstDay;
  const int64_t minutes = days * 1440 + when.time().hour() * 60 + when.time().minute();
  if (days < 0 || minutes > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<uint32_t>(minutes);
}

std::optional<uint32_t> SentFromDate(const QString& iso) {
  // A text that is no date and time gets a second try as a date alone, which then means 00:00
  // local time.
  QDateTime when = QDateTime::fromString(iso, Qt::ISODate);
  if (!when.isValid()) {
    QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!day.isValid()) return std::nullopt;
    when = QDateTime(day, QTime(0, 0));
  }
  return SentFromDateTime(when);
}

}  // namespace

// Checks the options, settles the time, reads the text and only then opens the base, so the base
// is not held open while standard input is awaited.
int RunPostCommand(const QStringList& args) {
  QCommandLineParser parser;
  QCommandLineOption conference(QStringList{"conference"}, "conference id", "ID");
  QCommandLineOption title(QStringList{"title"}, "subject title", "T");
  QCommandLineOption sent(QStringList{"sent"}, "send time in minutes", "MINUTES");
  QCommandLineOption date(QStringList{"date"}, "send time, ISO 8601", "ISO");
  QCommandLineOption author(QStringList{"author"}, "author", "A");
  QCommandLineOption recipient(QStringList{"recipient"}, "recipient", "R");
  QCommandLineOption body(QStringList{"body"}, "message text (else standard input)", "B");
  for (const auto* o : {&conference, &title, &sent, &date, &author, &recipient, &body})
    parser.addOption(*o);
  if (std::optional<int> status =
          ParseArgs(parser, "post",
                    "Posts a message into the subject titled exactly T (made when missing) and "
                    "prints its id; the text comes from --body or standard input.",
                    args))
    return *status;
  if (!parser.positionalArguments().isEmpty()) return Usage("post takes only options");
  if (!parser.isSet(conference) || !parser.isSet(title))
    return Usage(
        "usage: grail post --conference ID --title T [--sent MINUTES|--date ISO] "
        "[--author A] [--recipient R] [--body B]");
  std::optional<uint32_t> conf = ParseId(parser.value(conference).toStdString());
  if (!conf) return Usage("--conference takes a decimal id");
  // isSet above asks only whether --title was given, so an empty title passes these checks.
  std::string subject = Cp1252(parser.value(title));
  if (subject.size() > kTitleField - 1) return Failure("the title is longer than 40 characters");
  if (subject.find('\0') != std::string::npos) return Failure("the title holds a zero byte");

  if (parser.isSet(sent) && parser.isSet(date)) return Usage("give --sent or --date, not both");
  std::optional<uint32_t> minutes;
  if (parser.isSet(sent)) {
    minutes = ParseId(parser.value(sent).toStdString());
    if (!minutes) return Usage("--sent takes a number of minutes (0 to 4294967295)");
  } else if (parser.isSet(date)) {
    minutes = SentFromDate(parser.value(date));
    if (!minutes) return Usage("--date takes an ISO 8601 date or date and time (year 1 on)");
  } else {
    minutes = SentFromDateTime(QDateTime::currentDateTime());
  }
  if (!minutes) return Failure("cannot tell the time");

  std::string text;
  if (parser.isSet(body)) {
    text = Cp1252(parser.value(body));
  } else {
    std::optional<QByteArray> input = ReadInput(QString());
    if (!input) return Failure("cannot read the message text from standard input");
    text = platform::Utf8ToCp1252(input->toStdString());
  }
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(DbPath(parser), &error);
  if (!store) return Failure(error);
  // An option not given yields an empty string, so author and recipient may be left out.
  std::optional<uint32_t> id = store->Post(*conf, subject, *minutes, Cp1252(parser.value(author)),
                                           Cp1252(parser.value(recipient)), text);
  if (!id) return Failure(store->LastError());
  std::printf("%u\n", *id);
  return 0;
}

}  // namespace grail
