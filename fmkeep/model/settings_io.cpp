#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fmkeep/model/model.h"
#include "fmkeep/model/settings_file.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"

namespace fmkeep {

namespace {

// "<file>: <reason>" in 1252 bytes, for a message box.
std::string Reason(const std::string& file, int error) {
  return platform::Utf8ToCp1252(file + ": " + std::strerror(error));
}

bool ReadWholeFile(const std::string& file, std::string& bytes, int& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  bytes.clear();
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes BYTES to a new file beside FILE, syncs it and renames it over FILE, so FILE is
// either the old or the new file, never half of one. ERROR is errno on failure.
bool ReplaceFile(const std::string& file, const std::string& bytes, int& error) {
  const std::size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash ? slash : 1);
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  struct stat old;
  const bool existed = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "/." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) +
           ".tmp";
    // 0666 so that the umask decides for a file that is new.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = errno;
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && ::fsync(fd) == 0;
  if (!ok) error = errno;
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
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

  std::string bytes;
  int error = 0;
  TDecodedSettings decoded;
  {
    TWaitCursor wait(host_);
    if (ReadWholeFile(path, bytes, error)) decoded = DecodeSettings(bytes);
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
    ok = ReplaceFile(path, EncodeSettings(SettingList), error);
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
