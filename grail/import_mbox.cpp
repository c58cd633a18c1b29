#include "grail/import_mbox.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <fcntl.h>
#include <gmime/gmime.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "grail/db_option.h"
#include "grail/store.h"
#include "platform/codepage/codepage.h"

namespace grail {

namespace {

// Minutes from the records' day 0 to 1970-01-01 00:00 UTC (Julian days 2440588 - 1721425).
constexpr int64_t kUnixEpochMinutes = int64_t{2440588 - 1721425} * 1440;

std::optional<uint32_t> SentFromUnixTime(int64_t seconds) {
  const int64_t minutes =
      (seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60)) + kUnixEpochMinutes;
  if (minutes < 0 || minutes > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(minutes);
}

template <typename T>
struct GObjectUnref {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GString = std::unique_ptr<char, GFree>;

// A read-only mapping of a whole file.
class MappedFile {
 public:
  bool Open(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::strerror(errno);
      return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
      *error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
      *error = "not a regular file";
      ok = false;
    } else if (st.st_size > 0) {
      void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        *error = std::strerror(errno);
        ok = false;
      } else {
        ::madvise(p, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
        data_ = static_cast<const char*>(p);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
    return ok;
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  std::string_view Bytes() const { return {data_ ? data_ : "", size_}; }

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Splits an mbox the way GMime's mbox parser does: every line that begins with "From " starts
// a message; bytes before the first such line belong to none.
class MboxSplitter {
 public:
  explicit MboxSplitter(std::string_view data) : data_(data) {
    pos_ = data_.starts_with("From ") ? 0 : Find(0);
    skipped_lead_ = pos_ == std::string_view::npos ? data_.size() : pos_;
  }

  // Bytes before the first separator (garbage, or a file that is no mbox at all).
  size_t LeadingBytes() const { return skipped_lead_; }

  struct Entry {
    std::string_view from_line;  // without its line end
    std::string_view message;    // headers and body, without the separator line
  };

  bool Next(Entry* e) {
    if (pos_ == std::string_view::npos || pos_ >= data_.size()) return false;
    size_t eol = data_.find('\n', pos_);
    const size_t body = eol == std::string_view::npos ? data_.size() : eol + 1;
    if (eol == std::string_view::npos) eol = data_.size();
    std::string_view from = data_.substr(pos_, eol - pos_);
    if (from.ends_with('\r')) from.remove_suffix(1);
    const size_t next = Find(body);
    const size_t end = next == std::string_view::npos ? data_.size() : next;
    e->from_line = from;
    e->message = data_.substr(body, end - body);
    pos_ = next;
    return true;
  }

 private:
  // Start of the next line beginning with "From " at or after `from`, which starts a line.
  size_t Find(size_t from) const {
    if (from > 0 && data_.substr(from).starts_with("From ")) return from;
    // memmem looks for the whole separator at once, not line end by line end.
    const size_t start = from == 0 ? 0 : from - 1;
    static constexpr std::string_view kSeparator = "\nFrom ";
    const void* at =
        ::memmem(data_.data() + start, data_.size() - start, kSeparator.data(), kSeparator.size());
    return at ? static_cast<size_t>(static_cast<const char*>(at) - data_.data()) + 1
              : std::string_view::npos;
  }

  std::string_view data_;
  size_t pos_ = 0;
  size_t skipped_lead_ = 0;
};

// Line numbers in an archive, counted only as far as asked: they are needed for the reports
// of broken messages alone, which come in archive order.
class LineCounter {
 public:
  explicit LineCounter(std::string_view data) : data_(data) {}
  // The 1-based number of the line that AT (in the archive, at or after the last asked) is on.
  size_t LineAt(const char* at) {
    const size_t to = static_cast<size_t>(at - data_.data());
    line_ += static_cast<size_t>(std::count(data_.begin() + counted_, data_.begin() + to, '\n'));
    counted_ = to;
    return line_ + 1;
  }

 private:
  std::string_view data_;
  size_t line_ = 0;
  size_t counted_ = 0;
};

// The first byte at or after P (before END) that is not ASCII, eight bytes at a time.
const char* EndOfAscii(const char* p, const char* const end) {
  constexpr uint64_t kHigh = 0x8080808080808080u;
  for (uint64_t word; end - p >= 8; p += 8) {
    std::memcpy(&word, p, 8);
    if (const uint64_t high = word & kHigh) {
      // The lowest byte with its top bit set comes first in memory.
      if constexpr (std::endian::native == std::endian::little)
        return p + std::countr_zero(high) / 8;
      break;
    }
  }
  while (p != end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// platform::Utf8ToCp1252, byte for byte, with the ASCII runs that make up most mail copied
// whole, and the letters of Latin-1 (U+00A0 to U+00FF, two bytes in UTF-8; the same byte in
// 1252) taken on the way. A run of other bytes is converted on its own: no well-formed
// sequence holds an ASCII byte, and a malformed one ends at it either way.
std::string ToCp1252(std::string_view utf8) {
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  const char* stop = EndOfAscii(p, end);
  if (stop == end) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  for (;;) {
    out.append(p, static_cast<size_t>(stop - p));
    p = stop;
    while (end - p >= 2) {
      const auto lead = static_cast<unsigned char>(p[0]), next = static_cast<unsigned char>(p[1]);
      if (lead == 0xC2 && next >= 0xA0 && next <= 0xBF)
        out += static_cast<char>(next);
      else if (lead == 0xC3 && next >= 0x80 && next <= 0xBF)
        out += static_cast<char>(next + 0x40);
      else
        break;
      p += 2;
    }
    if (p != end && !ascii(*p)) {
      stop = std::find_if(p, end, ascii);
      out += platform::Utf8ToCp1252(std::string_view(p, static_cast<size_t>(stop - p)));
      p = stop;
    }
    if (p == end) break;
    stop = EndOfAscii(p, end);
  }
  return out;
}

// Controls (a tab left by header folding, a stray CR) become spaces: a title is one line.
std::string OneLine(std::string_view utf8) {
  std::string s(utf8);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}

std::string HeaderText(GMimeObject* object, const char* name) {
  const char* v = g_mime_object_get_header(object, name);
  return v ? ToCp1252(OneLine(v)) : std::string();
}

// The text of a part as 1252. Undeclared (or "us-ascii") content that is valid UTF-8 is
// taken as UTF-8, anything else as 1252 bytes already: such mail was written on 8-bit
// systems that did not bother to say so. Declared content is converted by the library, up to
// its first zero byte; for the charsets most mail declares, UTF-8 and Latin-1, the same is
// done here without the library's conversion to UTF-8 and back.
std::string PartText(GMimeTextPart* part) {
  const char* charset = g_mime_text_part_get_charset(part);
  const bool declared = charset && g_ascii_strcasecmp(charset, "us-ascii") != 0 &&
                        g_ascii_strcasecmp(charset, "ascii") != 0;
  const bool utf8 = declared && g_ascii_strcasecmp(charset, "utf-8") == 0;
  const bool latin1 = declared && g_ascii_strcasecmp(charset, "iso-8859-1") == 0;
  auto converted = [&] {
    GString text(g_mime_text_part_get_text(part));
    return text ? ToCp1252(text.get()) : std::string();
  };
  if (declared && !utf8 && !latin1) return converted();
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
  if (!content) return {};
  GPtr<GMimeStream> mem(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0)
    return declared ? converted() : std::string();
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  std::string_view raw(reinterpret_cast<const char*>(bytes->data), bytes->len);
  if (!declared) {
    if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) return ToCp1252(raw);
    return std::string(raw);
  }
  raw = raw.substr(0, raw.find('\0'));
  if (utf8) {
    // Valid UTF-8 comes out of the library's conversion as it went in.
    if (g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) return ToCp1252(raw);
    return converted();
  }
  // Latin-1 is 1252 but for 0x80 to 0x9F, controls there that 1252 lacks.
  std::string text(raw);
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F) c = '?';
  return text;
}

bool IsAttachment(GMimeObject* object) {
  const char* d = g_mime_object_get_disposition(object);
  return d && g_ascii_strcasecmp(d, "attachment") == 0;
}

// The first text/plain leaf outside attachments, else the first text leaf; depth first.
GMimeTextPart* FindTextPart(GMimeObject* object, GMimeTextPart** any_text) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multi = GMIME_MULTIPART(object);
    const int n = g_mime_multipart_get_count(multi);
    for (int i = 0; i < n; ++i) {
      if (GMimeTextPart* t = FindTextPart(g_mime_multipart_get_part(multi, i), any_text)) return t;
    }
    return nullptr;
  }
  if (!GMIME_IS_TEXT_PART(object) || IsAttachment(object)) return nullptr;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type && g_mime_content_type_is_type(type, "text", "plain")) return GMIME_TEXT_PART(object);
  if (!*any_text) *any_text = GMIME_TEXT_PART(object);
  return nullptr;
}

std::string BodyText(GMimeMessage* message) {
  GMimeObject* top = g_mime_message_get_mime_part(message);
  if (!top) return {};
  GMimeTextPart* any_text = nullptr;
  GMimeTextPart* text = FindTextPart(top, &any_text);
  if (!text) text = any_text;
  return text ? PartText(text) : std::string();
}

std::optional<uint32_t> SentFromDate(GDateTime* date) {
  if (!date) return std::nullopt;
  return SentFromUnixTime(g_date_time_to_unix(date));
}

// The date of a "From sender date" line. The sender may itself hold spaces (archives that
// write "user at host"), so the date is looked for as a weekday followed by a month.
std::optional<uint32_t> SentFromFromLine(std::string_view line) {
  static const QRegularExpression kDate(
      QStringLiteral("\\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun)\\s+(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|"
                     "Oct|Nov|Dec)\\b.*$"));
  const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  const QRegularExpressionMatch m = kDate.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QByteArray date = m.captured(0).toLatin1();
  GDateTime* parsed = g_mime_utils_header_decode_date(date.constData());
  if (!parsed) return std::nullopt;
  // Tools that write a From_ line for a mail without a date write time 0.
  const int64_t seconds = g_date_time_to_unix(parsed);
  g_date_time_unref(parsed);
  if (seconds == 0) return std::nullopt;
  return SentFromUnixTime(seconds);
}

struct Mail {
  std::string title, author, recipient, body;
  std::optional<uint32_t> sent;
  std::string origin;  // what tells this message from others: see OriginOf()
};

std::string Sha256(std::string_view bytes) {
  GString hex(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return hex ? hex.get() : std::string();
}

// Its Message-ID in angle brackets, or without one "sha256:" and the digest of its headers
// and body as the archive holds them (the separator line left out: tools write it their way).
std::string OriginOf(GMimeMessage* message, std::string_view raw) {
  const char* id = g_mime_message_get_message_id(message);
  if (id && *id) return "<" + std::string(id) + ">";
  return "sha256:" + Sha256(raw);
}

// A message stored before origins were kept is known by what was stored of it.
std::string StoredKey(std::string_view title, uint32_t sent, std::string_view author,
                      std::string_view recipient, std::string_view body) {
  std::string all;
  for (std::string_view field : {title, author, recipient, body}) {
    all += std::to_string(field.size()) + ':';
    all += field;
  }
  return Sha256(all + std::to_string(sent));
}

// What a parse keeps from message to message: the options, and one parser, set to each
// message's bytes in turn (a new parser for every message costs its buffers).
struct MessageParser {
  MessageParser() : options(g_mime_parser_options_new()), parser(g_mime_parser_new()) {
    // Undeclared 8-bit headers: UTF-8 when they are, else the page our texts live in.
    const char* fallback[] = {"utf-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
  }
  ~MessageParser() { g_mime_parser_options_free(options); }
  MessageParser(const MessageParser&) = delete;
  MessageParser& operator=(const MessageParser&) = delete;
  GMimeParserOptions* options;
  GPtr<GMimeParser> parser;
};

// Why ParseMail gives up on a message: it says one of these.
constexpr const char* kBrokenReasons[] = {"empty message", "no header",
                                          "the header cannot be parsed"};

// Parses one message (headers and body, without the separator line). On failure returns
// none and says why.
std::optional<Mail> ParseMail(std::string_view raw, MessageParser& parsing, const char** reason) {
  // The empty line that separates a message from the next separator is the archive's.
  if (raw.ends_with("\r\n\r\n"))
    raw.remove_suffix(2);
  else if (raw.ends_with("\n\n"))
    raw.remove_suffix(1);
  if (raw.find_first_not_of("\r\n") == std::string_view::npos) {
    *reason = kBrokenReasons[0];
    return std::nullopt;
  }
  if (raw.starts_with('\n') || raw.starts_with("\r\n")) {
    *reason = kBrokenReasons[1];
    return std::nullopt;
  }
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
  GMimeParser* parser = parsing.parser.get();
  g_mime_parser_init_with_stream(parser, stream.get());
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser, parsing.options));
  if (!message) {
    *reason = kBrokenReasons[2];
    return std::nullopt;
  }
  Mail mail;
  if (const char* subject = g_mime_message_get_subject(message.get()))
    mail.title = FitField(ToCp1252(OneLine(subject)), kTitleField);
  GMimeObject* object = GMIME_OBJECT(message.get());
  mail.author = HeaderText(object, "From");
  mail.recipient = HeaderText(object, "To");
  mail.body = BodyText(message.get());
  mail.sent = SentFromDate(g_mime_message_get_date(message.get()));
  mail.origin = OriginOf(message.get(), raw);
  return mail;
}

// One message of the archive as the parse left it, or why it is broken. The fallbacks of its
// date depend on the messages before it: they are the storing side's (DateFallback).
struct Parsed {
  size_t ordinal = 0;
  std::string_view from_line;
  std::string_view raw;      // headers and body, in the archive
  std::optional<Mail> mail;  // none: broken
  const char* reason = "";
};

// What a parsing process sends the storing one of each batch: the number of its messages,
// then each as a byte that says whether it parsed (else the index of its reason in
// kBrokenReasons), its texts each after its length, and its date when it has one.
class MailWriter {
 public:
  explicit MailWriter(int fd) : fd_(fd) {}
  void Count(uint32_t n) { U32(n); }
  void Add(const std::optional<Mail>& mail, const char* reason) {
    if (!mail) {
      const auto index = std::find(std::begin(kBrokenReasons), std::end(kBrokenReasons), reason) -
                         std::begin(kBrokenReasons);
      Byte(static_cast<uint8_t>(0x80 | index));
      return;
    }
    Byte(mail->sent ? 1 : 0);
    if (mail->sent) U32(*mail->sent);
    for (const std::string* text :
         {&mail->title, &mail->author, &mail->recipient, &mail->body, &mail->origin}) {
      U32(static_cast<uint32_t>(text->size()));
      Bytes(text->data(), text->size());
    }
  }
  // False when the storing process is gone (or the pipe broke).
  [[nodiscard]] bool Flush() {
    for (size_t done = 0; done < out_.size();) {
      const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    out_.clear();
    return true;
  }
  [[nodiscard]] bool FlushWhenFull() { return out_.size() < kFullBuffer || Flush(); }

 private:
  static constexpr size_t kFullBuffer = 64u << 10;
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void U32(uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    Bytes(b, 4);
  }
  void Bytes(const char* p, size_t n) { out_.append(p, n); }
  int fd_;
  std::string out_;
};

// The storing process's side of one parsing process's pipe.
class MailReader {
 public:
  explicit MailReader(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // The batch's messages into BATCH (split here as there), which must be as many. False on
  // anything else: a short read, a worker that died, bytes that make no sense.
  [[nodiscard]] bool Read(std::vector<Parsed>* batch) {
    uint32_t count = 0;
    if (!U32(&count) || count != batch->size()) return false;
    for (Parsed& p : *batch) {
      uint8_t head = 0;
      if (!Bytes(&head, 1)) return false;
      if (head & 0x80) {
        const size_t index = head & 0x7F;
        if (index >= std::size(kBrokenReasons)) return false;
        p.mail.reset();
        p.reason = kBrokenReasons[index];
        continue;
      }
      Mail& mail = p.mail.emplace();
      if (head > 1) return false;
      if (head == 1) {
        uint32_t sent = 0;
        if (!U32(&sent)) return false;
        mail.sent = sent;
      }
      for (std::string* text :
           {&mail.title, &mail.author, &mail.recipient, &mail.body, &mail.origin}) {
        uint32_t size = 0;
        // No text of a message is longer than the message.
        if (!U32(&size) || size > p.raw.size() + 256) return false;
        text->resize(size);
        if (!Bytes(text->data(), size)) return false;
      }
    }
    return true;
  }

 private:
  bool U32(uint32_t* v) {
    char b[4];
    if (!Bytes(b, 4)) return false;
    std::memcpy(v, b, 4);
    return true;
  }
  bool Bytes(void* to, size_t n) {
    char* out = static_cast<char*>(to);
    while (n > 0) {
      if (at_ == end_) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at_ = 0;
        end_ = static_cast<size_t>(got);
      }
      const size_t take = std::min(n, end_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      n -= take;
    }
    return true;
  }
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(64u << 10);
  size_t at_ = 0, end_ = 0;
};

// Whether this process runs one thread alone: a fork copies only the thread that calls it, so
// a lock another thread holds would stay held in the copy.
bool SingleThreaded() {
  std::error_code ec;
  auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
  if (ec) return false;
  return std::distance(it, std::filesystem::directory_iterator()) == 1;
}

// Parses the archive's messages in processes of their own and hands them over in archive
// order, in batches, so that parsing (GMime, the conversions: most of an import's work) runs on
// several processors and beside the storing (SQLite). Messages are parsed each on its own, so
// none depends on another. With a single processor, or where no process can be made, Next()
// splits and parses each batch itself.
class ParseAhead {
 public:
  explicit ParseAhead(MboxSplitter& splitter) : splitter_(splitter) {
    // The processors this process may run on, not all the machine has (taskset, cgroups).
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    // On a single processor they could only take turns with the storing. Otherwise as many
    // as the processors (the storing process parses nothing meanwhile), and no more than give
    // each a few batches: a short archive is parsed here before they would have started.
    if (cores < 2) return;
    const size_t most = std::min(static_cast<size_t>(cores), kMostProcesses);
    MboxSplitter counting = splitter;
    MboxSplitter::Entry entry;
    size_t messages = 0;
    while (messages < most * kBatchesEach * kBatch && counting.Next(&entry)) ++messages;
    const size_t count = std::min(most, messages / (kBatchesEach * kBatch));
    if (count >= 2) StartProcesses(static_cast<unsigned>(count));
  }
  ~ParseAhead() { StopProcesses(); }
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;

  // The next batch, in archive order; false after the last.
  bool Next(std::vector<Parsed>* batch) {
    if (!Split(splitter_, &ordinal_, batch)) return false;
    if (!processes_.empty()) {
      Process& from = processes_[next_out_++ % processes_.size()];
      if (from.reader.Read(batch)) return true;
      // A process that died or said something else is trusted no further, nor are the
      // batches after it: from here on they are parsed here.
      StopProcesses();
    }
    Parse(batch);
    return true;
  }

 private:
  // Messages per batch, parsing processes, the batches a process is started for at least.
  static constexpr size_t kBatch = 64;
  static constexpr size_t kMostProcesses = 6;
  static constexpr size_t kBatchesEach = 2;

  // A parsing process: the archive split as here, every COUNT-th batch from the INDEX-th
  // parsed, in order, into its pipe.
  struct Process {
    pid_t pid = -1;
    MailReader reader{-1};  // on the pipe's end, which it owns here
  };

  // GLib's and GMime's objects take locks that the threads of one process share (the type
  // system's, the property notifications', the slices'), so that a second parsing thread cost
  // more than it gave; processes share none. Only from a process of one thread (a fork copies
  // the caller alone, and a lock held by another would stay held in the copy), before any
  // batch was split. The copies of the storing process's base connection are never used: a
  // worker ends with _exit, and the base's locks are not inherited.
  bool StartProcesses(unsigned count) {
    if (count < 2 || !SingleThreaded()) return false;
    const pid_t parent = ::getpid();
    std::fflush(nullptr);  // nothing buffered is written twice
    for (unsigned index = 0; index < count; ++index) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) break;
      // Room for a few hundred messages ahead.
      (void)::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
      const pid_t pid = ::fork();
      if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        break;
      }
      if (pid == 0) {
        ::close(fds[0]);
        for (const Process& p : processes_) ::close(p.reader.fd());
        // Gone with the storing process, however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::signal(SIGPIPE, SIG_DFL);
        ::_exit(ParseInProcess(splitter_, index, count, fds[1]) ? 0 : 1);
      }
      ::close(fds[1]);
      processes_.push_back({pid, MailReader(fds[0])});
    }
    if (processes_.size() < 2) {
      StopProcesses();
      return false;
    }
    return true;
  }

  // In a parsing process: the work of StartProcesses; false when the pipe broke.
  static bool ParseInProcess(MboxSplitter splitter, unsigned index, unsigned count, int fd) {
    MessageParser parsing;
    MailWriter out(fd);
    size_t ordinal = 0;
    std::vector<Parsed> batch;
    for (size_t number = 0; Split(splitter, &ordinal, &batch); ++number) {
      if (number % count != index) continue;
      out.Count(static_cast<uint32_t>(batch.size()));
      for (const Parsed& p : batch) {
        const char* reason = "";
        const std::optional<Mail> mail = ParseMail(p.raw, parsing, &reason);
        out.Add(mail, reason);
        if (!out.FlushWhenFull()) return false;
      }
    }
    return out.Flush();
  }

  // Ends the parsing processes (what they still parse is not wanted) and reaps them.
  void StopProcesses() {
    for (Process& p : processes_) {
      ::close(p.reader.fd());
      ::kill(p.pid, SIGKILL);
    }
    for (Process& p : processes_) {
      while (::waitpid(p.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    processes_.clear();
  }

  // The next batch of the archive that SPLITTER splits into BATCH, numbered on from *ORDINAL;
  // false when none is left. The one way of cutting batches, here and in the parsing
  // processes, so that both count them alike.
  static bool Split(MboxSplitter& splitter, size_t* ordinal, std::vector<Parsed>* batch) {
    batch->clear();
    MboxSplitter::Entry entry;
    while (batch->size() < kBatch && splitter.Next(&entry)) {
      Parsed& p = batch->emplace_back();
      p.ordinal = ++*ordinal;
      p.from_line = entry.from_line;
      p.raw = entry.message;
    }
    return !batch->empty();
  }

  void Parse(std::vector<Parsed>* batch) {
    for (Parsed& p : *batch) p.mail = ParseMail(p.raw, parsing_, &p.reason);
  }

  MboxSplitter& splitter_;
  MessageParser parsing_;  // the storing process's
  std::vector<Process> processes_;
  size_t ordinal_ = 0;
  size_t next_out_ = 0;  // the number of the next batch to hand over
};

}  // namespace

void InitMimeLibrary() {
  // The library reads the locale's charset from the environment once, when it starts.
  const char* current = std::getenv("LC_ALL");
  const std::optional<std::string> saved =
      current ? std::optional<std::string>(current) : std::nullopt;
  ::setenv("LC_ALL", "C.UTF-8", 1);
  g_mime_init();
  if (saved)
    ::setenv("LC_ALL", saved->c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

MboxImport ImportMbox(Store& store, const std::filesystem::path& mbox, std::string_view description,
                      std::string_view display_name, std::FILE* diagnostics, bool progress,
                      uint32_t into) {
  MboxImport result;
  MappedFile file;
  if (!file.Open(mbox, &result.error)) return result;
  const std::string_view data = file.Bytes();
  MboxSplitter splitter(data);
  if (splitter.LeadingBytes() == data.size() && !data.empty()) {
    result.error = "not an mbox archive (no line begins with \"From \")";
    return result;
  }
  if (splitter.LeadingBytes() > 0)
    std::fprintf(diagnostics, "%.*s: %zu bytes before the first message ignored\n",
                 static_cast<int>(display_name.size()), display_name.data(),
                 splitter.LeadingBytes());

  BulkWriter writer(store);
  auto fail = [&](std::string why) {
    result = MboxImport();
    result.error = std::move(why);
    return result;
  };
  if (!writer.ok()) return fail(store.LastError());
  std::unordered_map<std::string, uint32_t> subject_of_title;
  // The origins of the messages the conference holds, and those of this archive so far.
  std::unordered_set<std::string> known;
  // Messages stored without an origin, by what was stored of them.
  std::unordered_map<std::string, uint32_t> unkeyed;
  std::optional<uint32_t> conference;
  if (into != 0) {
    const platform::Result<bool> exists = store.ConferenceExists(into);
    if (!exists) return fail(exists.error());
    if (!*exists) return fail("no conference " + std::to_string(into));
    conference = into;
    // Read inside the import's transaction: what it appends to cannot change meanwhile.
    const bool read =
        store.EachSubject(into, SIZE_MAX,
                          [&](uint32_t id, std::string_view title) {
                            subject_of_title.try_emplace(std::string(title), id);
                          }) &&
        store.EachOrigin(into, [&](std::string_view origin) { known.emplace(origin); }) &&
        store.EachMessageWithoutOrigin(
            into, [&](uint32_t id, std::string_view title, uint32_t sent, std::string_view author,
                      std::string_view recipient, std::string_view body) {
              unkeyed.try_emplace(StoredKey(title, sent, author, recipient, body), id);
            });
    if (!read) return fail(store.LastError());
  } else {
    conference = writer.AddConference(description);
    if (!conference) return fail(store.LastError());
  }

  ParseAhead parsing(splitter);
  LineCounter lines(data);
  std::vector<Parsed> batch;
  size_t ordinal = 0;
  std::optional<uint32_t> previous_sent;
  const std::optional<uint32_t> now = SentFromUnixTime(std::time(nullptr));
  while (parsing.Next(&batch)) {
    for (Parsed& parsed : batch) {
      ordinal = parsed.ordinal;
      std::optional<Mail>& mail = parsed.mail;
      if (!mail) {
        std::fprintf(diagnostics, "%s%.*s: message %zu (line %zu): skipped: %s\n",
                     progress ? "\r\033[K" : "", static_cast<int>(display_name.size()),
                     display_name.data(), ordinal, lines.LineAt(parsed.from_line.data()),
                     parsed.reason);
        ++result.broken;
        continue;
      }
      const bool undated = !mail->sent;
      if (undated) {
        mail->sent = SentFromFromLine(parsed.from_line);
        if (!mail->sent) mail->sent = previous_sent ? previous_sent : now;
      }
      previous_sent = mail->sent;
      if (!known.insert(mail->origin).second) {
        ++result.duplicates;
        continue;
      }
      if (!unkeyed.empty()) {
        auto stored = unkeyed.find(
            StoredKey(mail->title, *mail->sent, mail->author, mail->recipient, mail->body));
        if (stored != unkeyed.end()) {
          // From now on it is known by its origin.
          if (!writer.AddOrigin(stored->second, *conference, mail->origin))
            return fail(store.LastError());
          unkeyed.erase(stored);
          ++result.duplicates;
          continue;
        }
      }

      auto [it, made] = subject_of_title.try_emplace(mail->title, 0);
      if (made) {
        const std::optional<uint32_t> subject = writer.AddSubject(*conference, mail->title);
        if (!subject) return fail(store.LastError());
        it->second = *subject;
        ++result.subjects;
      }
      const std::optional<uint32_t> message =
          writer.AddMessage(it->second, *mail->sent, mail->author, mail->recipient, mail->body);
      if (!message || !writer.AddOrigin(*message, *conference, mail->origin))
        return fail(store.LastError());
      ++result.imported;
      if (undated) ++result.undated;
      if (progress && ordinal % 1000 == 0)
        std::fprintf(diagnostics, "\r%.*s: %zu messages, %zu%% of the archive...",
                     static_cast<int>(display_name.size()), display_name.data(), ordinal,
                     static_cast<size_t>(parsed.raw.data() - data.data()) * 100 / data.size());
    }
  }
  if (progress && ordinal >= 1000) std::fprintf(diagnostics, "\r\033[K");
  if (!writer.Commit()) return fail(store.LastError());
  result.ok = true;
  result.conference = *conference;
  return result;
}

namespace {

// The conference named on the command line: by its id when TEXT is one, else by its
// description (exactly, as stored: code page 1252, cut to 60 bytes).
std::optional<uint32_t> NamedConference(Store& store, const QString& text, std::string* error) {
  static const QRegularExpression kId(QStringLiteral("^[1-9][0-9]{0,9}$"));
  if (kId.match(text).hasMatch()) {
    const uint64_t id = text.toULongLong();
    if (id <= UINT32_MAX) {
      const platform::Result<bool> exists = store.ConferenceExists(static_cast<uint32_t>(id));
      if (!exists) {
        *error = exists.error();
        return std::nullopt;
      }
      if (*exists) return static_cast<uint32_t>(id);
    }
  }
  const std::string description = ToCp1252(OneLine(text.toUtf8().toStdString()));
  const std::optional<std::vector<uint32_t>> ids = store.ConferencesDescribed(description);
  if (!ids) {
    *error = store.LastError();
    return std::nullopt;
  }
  if (ids->empty()) {
    *error = "no conference has the id or the description '" + Local(text) + "'";
    return std::nullopt;
  }
  if (ids->size() > 1) {
    std::string list;
    for (uint32_t id : *ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    *error = "conferences " + list + " are all described '" + Local(text) + "'; give the id";
    return std::nullopt;
  }
  return ids->front();
}

}  // namespace

int RunImportMboxCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Imports mbox archives: each archive becomes a conference (or goes into the one "
      "--conference names), its messages grouped into subjects by their exact Subject line. "
      "A message the conference holds already (the same Message-ID, or without one the same "
      "headers and body) is skipped.");
  parser.addHelpOption();
  const QCommandLineOption db_option = DbOption();
  const QCommandLineOption description_option(
      "description",
      "Description of the conference (with a single archive only; default: the "
      "file name without extension).",
      "D");
  const QCommandLineOption conference_option(
      "conference",
      "Import into this existing conference, given by its id or its exact description, "
      "instead of making new ones.",
      "ID|NAME");
  parser.addOption(db_option);
  parser.addOption(description_option);
  const QCommandLineOption quiet_option("quiet", "No progress display on a terminal.");
  parser.addOption(quiet_option);
  parser.addOption(conference_option);
  parser.addPositionalArgument("MBOX", "The archives to import, in order.", "MBOX...");
  if (std::optional<int> status = ParseWithHelp(parser, "import-mbox", args)) return *status;
  const QStringList files = parser.positionalArguments();
  if (files.isEmpty()) {
    std::fprintf(stderr, "grail import-mbox: name at least one mbox archive (see --help)\n");
    return 2;
  }
  if (parser.isSet(description_option) && files.size() != 1) {
    std::fprintf(stderr, "grail import-mbox: --description goes with a single archive only\n");
    return 2;
  }
  const bool into_existing = parser.isSet(conference_option);
  if (into_existing && parser.isSet(description_option)) {
    std::fprintf(stderr,
                 "grail import-mbox: --description names a new conference; --conference an "
                 "existing one: give one of them\n");
    return 2;
  }
  const std::filesystem::path db = DbPath(parser);
  std::string error;
  // A conference to import into lies in a base that exists.
  std::unique_ptr<Store> store = into_existing ? OpenExisting(db, &error) : Store::Open(db, &error);
  if (!store) {
    std::fprintf(stderr, "grail import-mbox: %s\n", error.c_str());
    return 1;
  }
  uint32_t into = 0;
  std::string into_description;
  if (into_existing) {
    const std::optional<uint32_t> id =
        NamedConference(*store, parser.value(conference_option), &error);
    if (!id) {
      std::fprintf(stderr, "grail import-mbox: %s\n", error.c_str());
      return 1;
    }
    into = *id;
    const std::optional<std::vector<ConferenceRow>> rows = store->Conferences(SIZE_MAX);
    if (rows)
      for (const ConferenceRow& row : *rows)
        if (row.id == into) into_description = row.description;
  }

  InitMimeLibrary();
  const bool progress = ::isatty(STDERR_FILENO) == 1 && !parser.isSet(quiet_option);
  int status = 0;
  for (const QString& file : files) {
    const std::string name = Local(file);
    const QString description_utf8 = parser.isSet(description_option)
                                         ? parser.value(description_option)
                                         : QFileInfo(file).completeBaseName();
    const std::string description =
        into_existing ? into_description
                      : ToCp1252(OneLine(description_utf8.toUtf8().toStdString()));
    const MboxImport r = ImportMbox(*store, Local(file), description, name, stderr, progress, into);
    if (!r.ok) {
      std::fprintf(stderr, "grail import-mbox: %s: %s\n", name.c_str(), r.error.c_str());
      status = 1;
      continue;
    }
    std::printf(
        "%s: conference %u \"%s\": %zu messages imported, %zu skipped as duplicates, %zu broken, "
        "%zu subjects made",
        name.c_str(), r.conference,
        platform::Cp1252ToUtf8(FitField(description, kDescriptionField)).c_str(), r.imported,
        r.duplicates, r.broken, r.subjects);
    if (r.undated > 0)
      std::printf(", %zu without a usable Date header (dated by the archive)", r.undated);
    if (r.imported == 0 && r.duplicates > 0)
      std::printf("; nothing new: the conference holds every message already");
    std::printf("\n");
    std::fflush(stdout);
  }
  g_mime_shutdown();
  return status;
}

}  // namespace grail
