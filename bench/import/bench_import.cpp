// bench_import: `grail import-mbox` (the program, as a sysop runs it, into a fresh base each
// time) against a plain parse of the same archive: GMime's own mbox parser building every
// message and reading what the import reads (subject, From, To, Date, the decoded first text
// part), with no conversion to code page 1252 and no database. Prints messages/s of both and
// their ratio, medians of the runs. Placed as bench/placement.h says, the two never at the same
// time: the plain parse (one thread) on the client's CPU; grail import-mbox, which parses on
// threads of its own beside its storing when it may, on both CPUs of the two-CPU placement,
// on the one CPU of the other.
//
//   bench_import [MESSAGES [RUNS]]   a generated archive (default 20000 messages, 3 runs)
//   bench_import --files MBOX...     archives of one's own instead (3 runs)
//
// The generated archive mixes what lists carry: plain ASCII, UTF-8 and Latin-1 text in 8 bit and
// quoted-printable, encoded-word subjects and names, HTML alternatives, quoted replies, threads
// of up to twenty messages under one subject.

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/placement.h"
#include "tests/support/grail_process.h"
#include "tests/support/temp_home.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* const kWords[] = {
    "the",     "message", "base",  "server", "conference", "subject", "reply",  "patch",
    "build",   "works",   "fails", "again",  "today",      "we",      "should", "could",
    "Grüße",   "Straße",  "schön", "über",   "Änderung",   "müssen",  "Köln",   "café",
    "naïve",   "résumé",  "€",     "–",      "„so“",       "list",    "thanks", "regards",
    "numbers", "1994",    "64",    "KB",     "mail",       "archive", "header", "body"};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string Archive(std::size_t messages) {
    std::string out;
    out.reserve(messages * 1400);
    for (std::size_t i = 0; i < messages; ++i) Message(i, out);
    return out;
  }

 private:
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  std::string Words(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += kWords[Pick(std::size(kWords))];
    }
    return s;
  }

  static std::string QuotedPrintable(const std::string& text) {
    std::string out;
    std::size_t column = 0;
    for (unsigned char c : text) {
      if (c == '\n') {
        out += '\n';
        column = 0;
        continue;
      }
      char piece[4];
      if (c >= 0x80 || c == '=') {
        std::snprintf(piece, sizeof piece, "=%02X", c);
      } else {
        piece[0] = static_cast<char>(c);
        piece[1] = 0;
      }
      if (column + std::strlen(piece) > 74) {
        out += "=\n";
        column = 0;
      }
      out += piece;
      column += std::strlen(piece);
    }
    return out;
  }

  static std::string Latin1(const std::string& utf8) {
    gchar* s = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "ISO-8859-1//TRANSLIT",
                         "UTF-8", nullptr, nullptr, nullptr);
    std::string out = s ? s : "";
    g_free(s);
    return out;
  }

  static std::string EncodedWord(const std::string& utf8) {
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(utf8.data()), utf8.size());
    std::string out = "=?utf-8?b?" + std::string(b64) + "?=";
    g_free(b64);
    return out;
  }

  void Message(std::size_t i, std::string& out) {
    const std::size_t start = out.size();
    const std::size_t thread = i / (1 + Pick(20)) % 4000;
    const int day = static_cast<int>(1 + i % 28), month = static_cast<int>(1 + i / 28 % 12);
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[96];
    std::snprintf(date, sizeof date, "%02d %s 2003 %02zu:%02zu:%02zu", day, kMonths[month - 1],
                  i % 24, i % 60, (i * 7) % 60);
    char from_date[64];
    std::snprintf(from_date, sizeof from_date, "Mon %s %2d %02zu:%02zu:%02zu 2003",
                  kMonths[month - 1], day, i % 24, i % 60, (i * 7) % 60);
    out += "From user" + std::to_string(i % 300) + "@example.org " + from_date + "\n";
    const std::string name = Words(2);
    out += "From: " + (Pick(3) == 0 ? EncodedWord(name) : "User " + std::to_string(i % 300)) +
           " <user" + std::to_string(i % 300) + "@example.org>\n";
    out += "To: list@example.org\n";
    out += "Date: Mon, " + std::string(date) + " +0100\n";
    std::string subject = "Thread " + std::to_string(thread) + ": " +
                          kWords[thread % std::size(kWords)] + " " +
                          kWords[thread / 7 % std::size(kWords)];
    if (i % 5 != 0) subject = "Re: " + subject;
    out += "Subject: " + (thread % 3 == 0 ? EncodedWord(subject) : subject) + "\n";
    out += "Message-ID: <" + std::to_string(i) + "@example.org>\n";
    out += "MIME-Version: 1.0\n";

    std::string text;
    const std::size_t lines = 6 + Pick(30);
    for (std::size_t l = 0; l < lines; ++l) {
      text += (l < 3 && i % 5 != 0 ? "> " : "") + Words(6 + Pick(6)) + "\n";
      if (l == 4 && Pick(10) == 0) text += "From the archive: an escaped line\n";
    }
    text += "-- \nUser " + std::to_string(i % 300) + "\n";

    switch (Pick(5)) {
      case 0:  // undeclared, valid UTF-8 in 8 bit
        out += "\n";
        out += text;
        break;
      case 1:
        out += "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n";
        out += text;
        break;
      case 2:
        out +=
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n\n";
        out += QuotedPrintable(text);
        break;
      case 3:
        out += "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: 8bit\n\n";
        out += Latin1(text);
        break;
      default:
        out += "Content-Type: multipart/alternative; boundary=\"b" + std::to_string(i) +
               "\"\n\n--b" + std::to_string(i) +
               "\nContent-Type: text/plain; charset=utf-8\n"
               "Content-Transfer-Encoding: quoted-printable\n\n" +
               QuotedPrintable(text) + "\n--b" + std::to_string(i) +
               "\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>" + text +
               "</p></body></html>\n--b" + std::to_string(i) + "--\n";
    }
    // mbox escaping of body lines that would start a message (in this message only: the
    // archive before it is escaped already).
    for (std::size_t at = out.find("\nFrom the archive", start); at != std::string::npos;
         at = out.find("\nFrom the archive", at + 2))
      out.insert(at + 1, ">");
    out += "\n";
  }

  std::mt19937 rng_;
};

// What the import reads of one message, read with GMime and left as it comes.
std::size_t Touch(GMimeMessage* message) {
  std::size_t bytes = 0;
  for (const char* h : {"From", "To"})
    if (const char* v = g_mime_object_get_header(GMIME_OBJECT(message), h)) bytes += std::strlen(v);
  if (const char* s = g_mime_message_get_subject(message)) bytes += std::strlen(s);
  if (GDateTime* d = g_mime_message_get_date(message)) bytes += g_date_time_to_unix(d) != 0;
  GMimeObject* part = g_mime_message_get_mime_part(message);
  while (part && GMIME_IS_MULTIPART(part) && g_mime_multipart_get_count(GMIME_MULTIPART(part)) > 0)
    part = g_mime_multipart_get_part(GMIME_MULTIPART(part), 0);
  if (part && GMIME_IS_TEXT_PART(part)) {
    gchar* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    if (text) bytes += std::strlen(text);
    g_free(text);
  }
  return bytes;
}

// The plain parse of FILES: messages parsed, or -1 on failure.
long PlainParse(const std::vector<std::filesystem::path>& files) {
  long messages = 0;
  std::size_t bytes = 0;
  for (const auto& file : files) {
    GMimeStream* stream = g_mime_stream_fs_open(file.c_str(), O_RDONLY, 0, nullptr);
    if (!stream) return -1;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    while (!g_mime_parser_eos(parser)) {
      GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
      if (!message) break;
      bytes += Touch(message);
      ++messages;
      g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
  return bytes > 0 ? messages : -1;
}

// While one lives, this thread (and a program started meanwhile) may run on every CPU of the
// placement: both of two, or the one. Back on the client's CPU when it ends.
class AllOfThePlacement {
 public:
  AllOfThePlacement() {
    CPU_ZERO(&before_);
    ::sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t all;
    CPU_ZERO(&all);
    // Init passed its choice on in ZEL_BENCH_CPUS ("A,B" or "A").
    const char* cpus = std::getenv("ZEL_BENCH_CPUS");
    for (const char* p = cpus ? cpus : ""; *p;) {
      char* end = nullptr;
      const long cpu = std::strtol(p, &end, 10);
      if (end == p) break;
      if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(static_cast<int>(cpu), &all);
      p = *end == ',' ? end + 1 : end;
    }
    if (CPU_COUNT(&all) > 0) ::sched_setaffinity(0, sizeof all, &all);
  }
  ~AllOfThePlacement() { ::sched_setaffinity(0, sizeof before_, &before_); }
  AllOfThePlacement(const AllOfThePlacement&) = delete;
  AllOfThePlacement& operator=(const AllOfThePlacement&) = delete;

 private:
  cpu_set_t before_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_import")) return 1;
  std::size_t generated = 20000;
  int runs = 3;
  std::vector<std::filesystem::path> files;
  zeltest::TempHome home;
  if (argc > 1 && std::string(argv[1]) == "--files") {
    for (int i = 2; i < argc; ++i) files.emplace_back(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "usage: bench_import --files MBOX...\n");
      return 2;
    }
  } else {
    if (argc > 1) generated = std::max<long>(1, std::atol(argv[1]));
    if (argc > 2) runs = std::max(1, std::atoi(argv[2]));
    const auto file = home.path() / "generated.mbox";
    if (!zeltest::WriteFile(file, Generator(1).Archive(generated))) {
      std::fprintf(stderr, "bench_import: cannot write %s\n", file.c_str());
      return 1;
    }
    files.push_back(file);
  }
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += std::filesystem::file_size(f);

  g_mime_init();
  std::vector<double> plain_s, import_s;
  long parsed = 0;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    parsed = PlainParse(files);
    plain_s.push_back(Seconds(Clock::now() - start));
    if (parsed < 0) {
      std::fprintf(stderr, "bench_import: GMime cannot parse the archive\n");
      return 1;
    }

    const auto db = home.path() / ("run" + std::to_string(run) + ".db");
    std::vector<std::string> args{"import-mbox", "--db", db.string()};
    for (const auto& f : files) args.push_back(f.string());
    start = Clock::now();
    zeltest::GrailRun import;
    {
      const AllOfThePlacement cpus;
      import = zeltest::RunGrail(args);
    }
    import_s.push_back(Seconds(Clock::now() - start));
    if (import.status != 0) {
      std::fprintf(stderr, "bench_import: grail import-mbox failed (%d):\n%s", import.status,
                   import.err.c_str());
      return 1;
    }
    if (run == 0) std::printf("%s", import.out.c_str());
    std::printf("  run %d: plain parse %.3f s, grail import-mbox %.3f s\n", run + 1, plain_s.back(),
                import_s.back());
  }
  g_mime_shutdown();
  const double plain = Median(plain_s), imported = Median(import_s);
  std::printf(
      "import (%s): %ld messages, %.1f MB; plain parse %.0f messages/s, grail import-mbox %.0f "
      "messages/s, import/plain parse messages/s %.2f (time %.2f)  [median of %d]\n",
      benchplace::Label(), parsed, bytes / 1e6, parsed / plain, parsed / imported, plain / imported,
      imported / plain, runs);
  return 0;
}
