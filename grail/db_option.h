#pragma once
// The --db FILE option every subcommand takes, and opening the base it names.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <filesystem>
#include <memory>
#include <string>

#include "grail/store.h"

namespace grail {

QCommandLineOption DbOption();
// The --db value, or DefaultDbPath() when it is not given.
std::filesystem::path DbPath(const QCommandLineParser& parser);
// Opens a base that must exist already (only `grail init` makes one), so a mistyped --db
// never creates a stray empty base.
std::unique_ptr<Store> OpenExisting(const std::filesystem::path& db, std::string* error);

}  // namespace grail
