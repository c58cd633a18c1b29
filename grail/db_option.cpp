#include "grail/db_option.h"

namespace grail {

QCommandLineOption DbOption() {
  return QCommandLineOption(QStringList{"db"},
                            "message base file (default grail.db in the "
                            "platform home)",
                            "FILE");
}

std::filesystem::path DbPath(const QCommandLineParser& parser) {
  if (parser.isSet("db")) return std::filesystem::path(parser.value("db").toStdString());
  return DefaultDbPath();
}

std::unique_ptr<Store> OpenExisting(const std::filesystem::path& db, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db, ec)) {
    if (error) *error = "no message base at " + db.string() + " (make one with: grail init)";
    return nullptr;
  }
  return Store::Open(db, error);
}

}  // namespace grail
