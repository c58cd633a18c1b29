#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace

std::string TModel::BackupPath() const {
  const std::string& path = host_.Program().ConfigPath;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".BAK";
  bool lower = false;
  for (std::size_t i = dot + 1; i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') lower = true;
  return path.substr(0, dot + 1) + (lower ? "bak" : "BAK");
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
      // Kept for the user, out of the way of the next start.
      const std::string backup = BackupPath();
      if (std::rename(path.c_str(), backup.c_str()) == 0) {
        ShowBox(MB_ICONSTOP, Text(TText::kSettingsDamaged, German()), true);
      } else {
        ShowBox(MB_ICONSTOP,
                FormatText(Text(TText::kSettingsDamagedKept, German()), Reason(backup, errno)),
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
