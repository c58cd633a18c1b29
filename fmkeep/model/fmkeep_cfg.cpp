// FMKEEP.CFG: the bytes of the file (EncodeSettings, DecodeSettings) and the model's reading
// and writing of it (LoadSettings, SaveSettings, the backup of a damaged file). Nothing else
// writes the file.
#include "fmkeep/model/fmkeep_cfg.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include "fmkeep/model/model.h"
#include "fmkeep/model/replies.h"
#include "fmkeep/model/texts.h"
#include "platform/codepage/codepage.h"
#include "platform/profile/atomic_file.h"

namespace fmkeep {

// ---------------------------------------------------------------- the bytes

namespace {

// These values are written into each file and compared on reading, so changing one makes the files
// saved before count as damaged. The length leaves out the terminating NUL, which is not stored.
constexpr char kClassName[] = "TConfSetting";
constexpr std::uint32_t kClassNameLength = 12;
constexpr std::uint32_t kStreamVersion = 0x00000101;
constexpr std::uint32_t kClassVersion = 1;
constexpr char kTagObject = 0x02;

// The casts stop a byte of 0x80 or more from being sign-extended where char is signed. The caller
// must have checked that both bytes are there.
std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::string EncodeSettings(const TSettingList& settings) {
  // The string gets its final size at once and the fields are written in place, so two settings
  // make 9 + 2 * 94 = 197 bytes. The offsets below must agree with those in DecodeSettings and
  // with kSettingRecordSize: the 61 description bytes from 26 end where Pack begins, at 87.
  std::string out(kSettingsHeaderSize + kSettingRecordSize * settings.Count(), '\0');
  out[0] = ':';
  WriteU32(out, 1, kStreamVersion);
  WriteU32(out, 5, settings.Count());
  std::size_t at = kSettingsHeaderSize;
  for (const TConfSetting& s : settings) {
    out[at] = kTagObject;
    out[at + 1] = '[';
    WriteU32(out, at + 2, kClassNameLength);
    std::memcpy(&out[at + 6], kClassName, kClassNameLength);
    WriteU32(out, at + 18, kClassVersion);
    WriteU32(out, at + 22, s.ConferenceId);
    std::memcpy(&out[at + 26], s.Description, kDescriptionSize);
    WriteU16(out, at + 87, s.Pack);
    WriteU16(out, at + 89, s.MaxAgeDays);
    WriteU16(out, at + 91, s.Selected);
    out[at + 93] = ']';
    at += kSettingRecordSize;
  }
  return out;
}

// Gives all the records or none: a bad record or a lack of memory also clears the settings decoded
// before it, so a caller does not get half a list.
TDecodedSettings DecodeSettings(std::string_view bytes) {
  TDecodedSettings result;
  if (bytes.empty()) return result;
  if (bytes.size() < kSettingsHeaderSize || bytes[0] != ':' ||
      ReadU32(bytes, 1) != kStreamVersion) {
    result.Status = TDecodedSettings::kDamaged;
    return result;
  }
  const std::uint16_t n = static_cast<std::uint16_t>(ReadU32(bytes, 5) & 0xFFFF);
  std::size_t at = kSettingsHeaderSize;
  for (std::uint16_t i = 0; i < n; ++i, at += kSettingRecordSize) {
    // The size test has to come first, as the others read inside the record. Its subtraction
    // cannot wrap, because the header and each earlier record were found to fit before the offset
    // moved past them.
    if (bytes.size() - at < kSettingRecordSize || bytes[at] != kTagObject || bytes[at + 1] != '[' ||
        ReadU32(bytes, at + 2) != kClassNameLength ||
        bytes.substr(at + 6, kClassNameLength) != kClassName ||
        ReadU32(bytes, at + 18) != kClassVersion || bytes[at + 93] != ']') {
      result.Status = TDecodedSettings::kDamaged;
      result.Settings.clear();
      return result;
    }
    // Making the setting and growing the vector can both run out of memory. The first is caught
    // through the null pointer, the second through the exception below, and both end as kNoMemory.
    std::unique_ptr<TConfSetting> s(new (std::nothrow) TConfSetting());
    if (!s) {
      result.Status = TDecodedSettings::kNoMemory;
      result.Settings.clear();
      return result;
    }
    s->ConferenceId = ReadU32(bytes, at + 22);
    s->SetDescription(FieldText(bytes.data() + at + 26, kDescriptionSize));
    s->Pack = ReadU16(bytes, at + 87);
    s->MaxAgeDays = ReadU16(bytes, at + 89);
    s->Selected = ReadU16(bytes, at + 91);
    try {
      result.Settings.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
      result.Status = TDecodedSettings::kNoMemory;
      result.Settings.clear();
      return result;
    }
  }
  return result;
}

// ---------------------------------------------------------------- the file

namespace {

// "<file>: <reason>" in 1252 bytes, for a message box.
std::string Reason(const std::string& file, int error) {
  return platform::Utf8ToCp1252(file + ": " + std::strerror(error));
}

// Changes the ASCII letters only and does not depend on the locale; other bytes stay as they are.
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
  // A path without a slash belongs to the current directory, and "/FMKEEP.CFG" to the root, where
  // cutting at the slash would leave an empty name.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  std::set<std::string> names;
  // A directory that cannot be read gives an empty set. RenameNoReplace then still refuses a name
  // that exists in exactly that spelling.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) names.insert(Capitals(entry->d_name));
    ::closedir(d);
  }
  return names;
}

// Renames FROM to TO unless something is at TO: 0, or the errno (EEXIST when taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
  // With the flag, the test for an existing target and the rename are one step in the kernel.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These three codes can mean that the call or its flag is not supported, so the two-step way is
  // tried. Any other error is the answer itself.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the flag; one instance runs, so the gap does not matter.
  struct stat st;
  // lstat does not follow links, so a symbolic link that points nowhere also counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Number 0 gives the extension BAK, 1 gives B01, 2 gives B02. It replaces the extension of the
// settings file, or is added when there is none. One small letter in the old extension makes the
// new one small: fmkeep.cfg becomes fmkeep.bak, FMKEEP.CFG becomes FMKEEP.BAK.
std::string TModel::BackupPath(int number) const {
  const std::string& path = program_.ConfigPath;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash, so the one in "/bbs.d/FMKEEP" belongs to the directory
  // and the file has no extension.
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

// Tries the backup names in order and stops at the first rename that works or fails for another
// reason than a taken name. When all are taken, the result holds the last name tried and EEXIST,
// and the file stays where it is.
TModel::TSetAside TModel::SetAsideDamagedSettings() {
  const std::string& path = program_.ConfigPath;
  const std::set<std::string> taken = NamesBeside(path);
  TSetAside result;
  for (int number = 0; number < kBackupNames; ++number) {
    result.Backup = BackupPath(number);
    if (taken.count(Capitals(FileName(result.Backup)))) {
      result.Error = EEXIST;
      continue;
    }
    result.Error = RenameNoReplace(path, result.Backup);
    // Something made that name since the directory was read: the next one.
    if (result.Error != EEXIST) break;
  }
  return result;
}

// The file is read and decoded in full before SettingList is touched, so an unreadable or damaged
// file leaves the list in memory as it was.
TLoadSettingsResult TModel::LoadSettings() {
  const std::string path = program_.ConfigPath;
  struct stat st;
  // Only a path that does not exist counts as no file. Other failures of stat go on to the read,
  // which reports them to the user.
  if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return TLoadSettingsResult::kNoFile;

  int error = 0;
  TDecodedSettings decoded;
  {
    // The inner block ends the wait cursor's scope before any message box is shown.
    TWaitCursor wait(user_);
    platform::FileBytes read = platform::ReadFileBytes(path);
    // A failed read that brings no error code becomes EIO, since the test below takes 0 for
    // success.
    if (read.status == platform::FileBytes::kOk)
      decoded = DecodeSettings(read.bytes);
    else
      error = read.error ? read.error : EIO;
  }
  if (error != 0) {
    ShowBox(MB_ICONSTOP,
            FormatText(Text(TText::kSettingsUnreadable, German()), Reason(path, error)), true);
    Fail();
    return TLoadSettingsResult::kUnreadable;
  }
  switch (decoded.Status) {
    case TDecodedSettings::kDamaged: {
      // Kept for the user, out of the way of the next start; earlier backups stay.
      const TSetAside aside = SetAsideDamagedSettings();
      // Moved aside, the message names the backup. Otherwise the damaged file is still in its
      // place, and the message gives the last backup name tried with the reason.
      if (aside.Error == 0) {
        ShowBox(MB_ICONSTOP,
                FormatText(Text(TText::kSettingsDamaged, German()),
                           platform::Utf8ToCp1252(aside.Backup)),
                true);
      } else {
        ShowBox(MB_ICONSTOP,
                FormatText(Text(TText::kSettingsDamagedKept, German()),
                           Reason(aside.Backup, aside.Error)),
                true);
      }
      Fail();
      return TLoadSettingsResult::kDamaged;
    }
    case TDecodedSettings::kNoMemory:
      NoMemory(true);
      return TLoadSettingsResult::kNoMemory;
    case TDecodedSettings::kOk:
      break;
  }

  {
    TWaitCursor wait(user_);
    SettingList.Flush();
    // The settings are moved, not copied, in file order. When an Add fails, the function returns
    // before Modified is cleared.
    for (std::unique_ptr<TConfSetting>& setting : decoded.Settings) {
      if (!SettingList.Add(std::move(setting))) {
        NoMemory(true);
        return TLoadSettingsResult::kNoMemory;
      }
    }
    View.Modified = false;
  }
  return TLoadSettingsResult::kLoaded;
}

bool TModel::SaveSettings() {
  const std::string path = program_.ConfigPath;
  int error = 0;
  bool ok;
  {
    TWaitCursor wait(user_);
    // The bytes are complete before the replacement begins, so running out of memory while
    // encoding cannot touch the file on disk.
    ok = platform::ReplaceFileAtomically(path, EncodeSettings(SettingList), &error);
  }
  if (!ok) {
    // The list in memory is now unsaved, whoever changed it: the close check offers again.
    View.Modified = true;
    ShowBox(MB_ICONSTOP, FormatText(Text(TText::kSettingsNotSaved, German()), Reason(path, error)),
            true);
    return false;
  }
  View.Modified = false;
  return true;
}

}  // namespace fmkeep
