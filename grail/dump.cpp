#include "grail/dump.h"

#include <sqlite3.h>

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

std::string_view Column(sqlite3_stmt* s, int i) {
  const void* p = sqlite3_column_blob(s, i);
  return p ? std::string_view(static_cast<const char*>(p),
                              static_cast<size_t>(sqlite3_column_bytes(s, i)))
           : std::string_view();
}

// Appends `ansi` as a JSON string of its UTF-8 text.
void AppendString(std::string& out, std::string_view ansi) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : platform::Cp1252ToUtf8(ansi)) {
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

bool DumpJson(Store& store, std::FILE* out, std::string* error) {
  sqlite3* db = store.Handle();
  // One read transaction: a server writing meanwhile cannot tear the picture, and in WAL
  // mode a reader keeps no writer waiting.
  if (sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  auto end_read = [db] { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); };
  SqlStatement conferences = PrepareSql(db, "SELECT id, description FROM conference ORDER BY id");
  SqlStatement subjects =
      PrepareSql(db, "SELECT id, title FROM subject WHERE conference_id = ?1 ORDER BY id");
  SqlStatement messages =
      PrepareSql(db, "SELECT id, sent, author FROM message WHERE subject_id = ?1 ORDER BY id");
  if (!conferences || !subjects || !messages) {
    *error = sqlite3_errmsg(db);
    end_read();
    return false;
  }

  std::string buffer;
  buffer.reserve(1 << 17);
  auto flush = [&] {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
      return false;
    buffer.clear();
    return true;
  };
  bool write_failed = false;
  int rc = SQLITE_DONE;
  buffer += "{\"conferences\":[";
  bool first_conference = true;
  while ((rc = sqlite3_step(conferences.get())) == SQLITE_ROW) {
    const int64_t conference = sqlite3_column_int64(conferences.get(), 0);
    buffer += first_conference ? "\n{\"id\":" : ",\n{\"id\":";
    first_conference = false;
    buffer += std::to_string(conference);
    buffer += ",\"description\":";
    AppendString(buffer, Column(conferences.get(), 1));
    buffer += ",\"subjects\":[";
    sqlite3_reset(subjects.get());
    sqlite3_bind_int64(subjects.get(), 1, conference);
    bool first_subject = true;
    while ((rc = sqlite3_step(subjects.get())) == SQLITE_ROW) {
      const int64_t subject = sqlite3_column_int64(subjects.get(), 0);
      buffer += first_subject ? "\n{\"id\":" : ",\n{\"id\":";
      first_subject = false;
      buffer += std::to_string(subject);
      buffer += ",\"title\":";
      AppendString(buffer, Column(subjects.get(), 1));
      buffer += ",\"messages\":[";
      sqlite3_reset(messages.get());
      sqlite3_bind_int64(messages.get(), 1, subject);
      bool first_message = true;
      while ((rc = sqlite3_step(messages.get())) == SQLITE_ROW) {
        buffer += first_message ? "\n{\"id\":" : ",\n{\"id\":";
        first_message = false;
        buffer += std::to_string(sqlite3_column_int64(messages.get(), 0));
        buffer += ",\"sent\":";
        buffer += std::to_string(sqlite3_column_int64(messages.get(), 1));
        buffer += ",\"author\":";
        AppendString(buffer, Column(messages.get(), 2));
        buffer += '}';
        if (buffer.size() >= (1 << 16) && !flush()) write_failed = true;
        if (write_failed) break;
      }
      if (rc != SQLITE_DONE || write_failed) break;
      buffer += "]}";
    }
    if (rc != SQLITE_DONE || write_failed) break;
    buffer += "]}";
  }
  const bool read_ok = rc == SQLITE_DONE;
  if (!read_ok) *error = sqlite3_errmsg(db);
  conferences.reset();
  subjects.reset();
  messages.reset();
  end_read();
  if (!read_ok) return false;
  buffer += "\n]}\n";
  if (write_failed || !flush() || std::fflush(out) != 0 || std::ferror(out)) {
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
