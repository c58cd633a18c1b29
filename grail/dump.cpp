/*
 * Streams a message base to a C stream as nested JSON. DumpJson passes a JsonWriter to
 * Store::Walk, whose callbacks append to one shared buffer, so the output nests correctly only if
 * each Conference and Subject call is matched by its End call. Message sends the buffer out once
 * it is large enough, and Finish closes the JSON and sends the rest. RunDumpCommand adds option
 * parsing and exit statuses.
 */
#include "grail/dump.h"

#include <QCommandLineParser>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "grail/db_option.h"
#include "grail/store.h"
#include "platform/codepage/codepage.h"

namespace grail {

namespace {

// Appends `ansi` as a JSON string of its UTF-8 text.
void AppendString(std::string& out, std::string_view ansi) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : platform::Cp1252ToUtf8(ansi)) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and pass the < 0x20
    // test below; unsigned, they go out unescaped.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

namespace {

// Builds the JSON in a buffer that goes out in blocks of 64 KB.
class JsonWriter : public BaseVisitor {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {
    buffer_.reserve(1 << 17);
    buffer_ += "{\"conferences\":[";
  }

  bool Conference(uint32_t id, std::string_view description) override {
    buffer_ += first_conference_ ? "\n{\"id\":" : ",\n{\"id\":";
    first_conference_ = false;
    buffer_ += std::to_string(id);
    buffer_ += ",\"description\":";
    AppendString(buffer_, description);
    buffer_ += ",\"subjects\":[";
    // A new array starts here, so its first subject must go without a leading comma.
    first_subject_ = true;
    return true;
  }
  bool Subject(uint32_t id, std::string_view title) override {
    buffer_ += first_subject_ ? "\n{\"id\":" : ",\n{\"id\":";
    first_subject_ = false;
    buffer_ += std::to_string(id);
    buffer_ += ",\"title\":";
    AppendString(buffer_, title);
    buffer_ += ",\"messages\":[";
    first_message_ = true;
    return true;
  }
  bool Message(uint32_t id, uint32_t sent, std::string_view author) override {
    buffer_ += first_message_ ? "\n{\"id\":" : ",\n{\"id\":";
    first_message_ = false;
    buffer_ += std::to_string(id);
    buffer_ += ",\"sent\":";
    buffer_ += std::to_string(sent);
    buffer_ += ",\"author\":";
    AppendString(buffer_, author);
    buffer_ += '}';
    // The size is checked only here, so subjects without messages pile up until the next message
    // or Finish(). False, after a failed write, stops the walk.
    return buffer_.size() < (1 << 16) || Flush();
  }
  bool EndSubject() override {
    buffer_ += "]}";
    return true;
  }
  bool EndConference() override {
    buffer_ += "]}";
    return true;
  }
  // Ends the JSON and writes the rest out.
  bool Finish() {
    // Closes the outer array and object; a base without conferences still gives valid JSON with an
    // empty array.
    buffer_ += "\n]}\n";
    // fwrite may leave bytes in the stream's own buffer, so a full disk can show up only at
    // fflush.
    return Flush() && std::fflush(out_) == 0 && !std::ferror(out_);
  }

  bool Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size())
      return false;
    buffer_.clear();
    return true;
  }

 private:
  std::FILE* out_;
  std::string buffer_;
  bool first_conference_ = true, first_subject_ = true, first_message_ = true;
};

}  // namespace

bool DumpJson(Store& store, std::FILE* out, std::string* error) {
  JsonWriter writer(out);
  const WalkEnd end = store.Walk(writer);
  if (end == WalkEnd::kFailed) {
    *error = store.LastError();
    return false;
  }
  // The callbacks return false only when a write fails, so kStopped means an output error, and
  // Finish() is then skipped.
  if (end == WalkEnd::kStopped || !writer.Finish()) {
    *error = std::string("cannot write the dump: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int RunDumpCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Writes the whole message base to stdout.");
  parser.addHelpOption();
  const QCommandLineOption db_option = DbOption();
  const QCommandLineOption json_option("json", "As UTF-8 JSON (the one format there is).");
  parser.addOptions({db_option, json_option});
  auto usage = [](const std::string& text) {
    std::fprintf(stderr, "grail dump: %s\n", text.c_str());
    return 2;
  };
  if (std::optional<int> status = ParseWithHelp(parser, "dump", args)) return *status;
  if (!parser.positionalArguments().isEmpty())
    return usage("unexpected argument '" + Local(parser.positionalArguments().first()) + "'");
  // Usage errors return before the base is opened, so status 2 leaves stdout without any JSON.
  if (!parser.isSet(json_option)) return usage("say which format: --json");

  const std::filesystem::path db = DbPath(parser);
  std::string error;
  std::unique_ptr<Store> store = OpenExisting(db, &error);
  if (!store) {
    std::fprintf(stderr, "grail dump: %s\n", error.c_str());
    return 1;
  }
  if (!DumpJson(*store, stdout, &error)) {
    std::fprintf(stderr, "grail dump: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace grail
