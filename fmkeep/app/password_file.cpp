/*
 * Fetches a password from the first line of a file and reports the outcome as a status, which can
 * be turned into an English or German message. ReadPasswordFile chooses between a named file,
 * whose permissions are checked, and the systemd credential, whose permissions are not, and hands
 * the path to Read. Read fills a single result object and wipes the text in it when something goes
 * wrong after reading began. PasswordFileMessage works from that result alone, using Mode or Error
 * as the status requires.
 */
#include "fmkeep/app/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fmkeep/app/command_line.h"

namespace fmkeep {

namespace {

constexpr std::size_t kReadLimit =
    4096;  // far beyond any password; a bigger file is no password file

std::string Octal(unsigned mode) {
  // The mask leaves at most four octal digits, so five bytes with the terminator are enough: mode
  // 0100640 gives "0640".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

TPasswordFile Read(const std::string& path, bool check_mode) {
  TPasswordFile result;
  result.Path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.Status = TPasswordFile::TStatus::kFailed;
    result.Error = std::strerror(errno);
    return result;
  }
  struct stat st {};
  // The descriptor is examined, not the path, so the checks hold for the very file that is read
  // even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.Status = TPasswordFile::TStatus::kFailed;
    result.Error = "not a regular file";
    ::close(fd);
    return result;
  }
  // Mode 0640 is refused for its group read bit, while 0600 passes.
  if (check_mode && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    result.Status = TPasswordFile::TStatus::kReadable;
    result.Mode = st.st_mode & 07777;
    ::close(fd);
    return result;
  }
  // Reserved first, so the text never moves and leaves a copy behind.
  std::string& text = result.Password;
  text.reserve(kReadLimit + 1);
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.Status = TPasswordFile::TStatus::kFailed;
      result.Error = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // Tested before appending, so the text never outgrows its reservation: 4096 bytes in all are
    // accepted, 4097 are not.
    if (text.size() + static_cast<std::size_t>(n) > kReadLimit) {
      result.Status = TPasswordFile::TStatus::kTooLong;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  std::memset(buffer, 0, sizeof buffer);
  ::close(fd);
  // kNone still standing here means that the loop ended at the end of the file.
  if (result.Status != TPasswordFile::TStatus::kNone) {
    WipeSecret(text);
    return result;
  }
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) {
    // Shrinking a string only moves its end, so what follows the first line is overwritten while
    // it still belongs to the text.
    std::memset(text.data() + end, 0, text.size() - end);
    text.resize(end);
  }
  if (text.size() > kMaxPassword) {
    WipeSecret(text);
    result.Status = TPasswordFile::TStatus::kTooLong;
    return result;
  }
  result.Status = TPasswordFile::TStatus::kRead;
  return result;
}

}  // namespace

TPasswordFile::TPasswordFile(TPasswordFile&& other) noexcept
    : Status(other.Status),
      Path(std::move(other.Path)),
      Password(std::move(other.Password)),
      Mode(other.Mode),
      Error(std::move(other.Error)) {}

TPasswordFile::~TPasswordFile() {
  WipeSecret(Password);
}

TPasswordFile ReadPasswordFile(const std::string& file) {
  // A named file that fails is reported as such; the credential is not tried in its place.
  if (!file.empty()) return Read(file, /*check_mode=*/true);
  const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
  if (!directory || !*directory) return {};
  const std::string path = std::string(directory) + "/" + kPasswordCredential;
  // A missing credential counts as none given (kNone), whereas one that exists but cannot be
  // opened reaches Read and becomes kFailed.
  if (::access(path.c_str(), F_OK) != 0) return {};
  return Read(path, /*check_mode=*/false);
}

std::string PasswordFileMessage(const TPasswordFile& r, bool german) {
  using S = TPasswordFile::TStatus;
  switch (r.Status) {
    case S::kReadable:
      return german
                 ? "Die Passwortdatei " + r.Path + " ist für andere lesbar (Modus " +
                       Octal(r.Mode) + "): mit chmod 600 " + r.Path +
                       " nur für Sie lesbar machen; nichts gelesen."
                 : "The password file " + r.Path + " is readable by others (mode " + Octal(r.Mode) +
                       "): make it yours alone with chmod 600 " + r.Path + "; nothing read.";
    case S::kFailed:
      return german ? "Die Passwortdatei " + r.Path + " kann nicht gelesen werden: " + r.Error
                    : "Cannot read the password file " + r.Path + ": " + r.Error;
    case S::kTooLong:
      return german ? "Das Passwort in " + r.Path + " ist zu lang (höchstens " +
                          std::to_string(kMaxPassword) + " Zeichen)."
                    : "The password in " + r.Path + " is too long (at most " +
                          std::to_string(kMaxPassword) + " characters).";
    case S::kNone:
    case S::kRead:
      break;
  }
  return {};
}

}  // namespace fmkeep
