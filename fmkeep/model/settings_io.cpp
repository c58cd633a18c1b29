#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "fmkeep/model/model.h"
#include "fmkeep/model/settings_file.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/atomic_file.h"

namespace fmkeep {

namespace {

// "<file>: <reason>" in 1252 bytes, for a message box.
std::string Reason(const std::string& file, int error) {
  return platform::Utf8ToCp1252(file + ": " + std::strerror(error));
}

std::string Capitals(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry names of the directory of PATH in capitals: a DOS name matches any of them
// without regard to case, so FMKEEP.BAK is taken when fmkeep.bak is there.
std::set<std::string> NamesBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) names.insert(Capitals(entry->d_name));
    ::closedir(d);
  }
  return names;
}

// Renames FROM to TO unless something is at TO: 0, or the errno (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the flag; one instance runs, so the gap does not matter.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string TModel::BackupPath(int number) const {
  const std::string& path = host_.Program().ConfigPath;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  bool lower = false;
  for (std::size_t i = has_extension ? dot + 1 : path.size(); i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') lower = true;
  char numbered[8];
  std::snprintf(numbered, sizeof numbered, "B%02d", number);
  std::string extension = number == 0 ? "BAK" : numbered;
  if (lower)
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return (has_extension ? path.substr(0, dot) : path) + "." + extension;
}

TModel::TSetAside TModel::SetAsideDamagedSettings() {
  const std::string& path = host_.Program().ConfigPath;
  const std::set<std::string> taken = NamesBeside(path);
  TSetAside result;
  for (int number = 0; number < kBackupNames; ++number) {
    result.backup = BackupPath(number);
    if (taken.count(Capitals(FileName(result.backup)))) {
      result.error = EEXIST;
      continue;
    }
    result.error = RenameNoReplace(path, result.backup);
    // Something made that name since the directory was read: the next one.
    if (result.error != EEXIST) break;
  }
  return result;
}

TLoadSettingsResult TModel::LoadSettings() {
  const std::string path = host_.Program().ConfigPath;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return TLoadSettingsResult::kNoFile;

  int error = 0;
  TDecodedSettings decoded;
  {
    TWaitCursor wait(host_);
    platform::FileBytes read = platform::ReadFileBytes(path);
    if (read.status == platform::FileBytes::kOk)
      decoded = DecodeSettings(read.bytes);
    else
      error = read.error ? read.error : EIO;
  }
  if (error != 0) {
    ShowBox(MB_ICONSTOP,
            FormatText(Text(TText::kSettingsUnreadable, German()), Reason(path, error)), true);
    host_.RequestQuit();
    return TLoadSettingsResult::kUnreadable;
  }
  switch (decoded.status) {
    case TDecodedSettings::kDamaged: {
      // Kept for the user, out of the way of the next start; earlier backups stay.
      const TSetAside aside = SetAsideDamagedSettings();
      if (aside.error == 0) {
        ShowBox(MB_ICONSTOP,
                FormatText(Text(TText::kSettingsDamaged, German()),
                           platform::Utf8ToCp1252(aside.backup)),
                true);
      } else {
        ShowBox(MB_ICONSTOP,
                FormatText(Text(TText::kSettingsDamagedKept, German()),
                           Reason(aside.backup, aside.error)),
                true);
      }
      host_.RequestQuit();
      return TLoadSettingsResult::kDamaged;
    }
    case TDecodedSettings::kNoMemory:
      NoMemory(true);
      return TLoadSettingsResult::kNoMemory;
    case TDecodedSettings::kOk:
      break;
  }

  {
    TWaitCursor wait(host_);
    SettingList.Flush();
    for (std::unique_ptr<TConfSetting>& setting : decoded.settings) {
      if (!SettingList.Add(std::move(setting))) {
        NoMemory(true);
        return TLoadSettingsResult::kNoMemory;
      }
    }
    host_.MainWindow().Modified = false;
  }
  return TLoadSettingsResult::kLoaded;
}

bool TModel::SaveSettings() {
  const std::string path = host_.Program().ConfigPath;
  int error = 0;
  bool ok;
  {
    TWaitCursor wait(host_);
    ok = platform::ReplaceFileAtomically(path, EncodeSettings(SettingList), &error);
  }
  if (!ok) {
    // The list in memory is now unsaved, whoever changed it: the close check offers again.
    host_.MainWindow().Modified = true;
    ShowBox(MB_ICONSTOP, FormatText(Text(TText::kSettingsNotSaved, German()), Reason(path, error)),
            true);
    return false;
  }
  host_.MainWindow().Modified = false;
  return true;
}

}  // namespace fmkeep
