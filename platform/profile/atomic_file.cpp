#include "platform/profile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace platform {

namespace {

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

// The file to replace: the target of a symbolic link, FILE itself otherwise.
std::string ResolveTarget(const std::string& file) {
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(file.c_str(), nullptr)) {
      std::string target = real;
      std::free(real);
      return target;
    }
  }
  return file;
}

std::string DirectoryOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// Opens a new, unique file beside TARGET. Mode 0666 so that the umask decides the
// permissions of a file that did not exist before.
int OpenTemporary(const std::string& target, std::string& temp) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // Shortened so that a long file name still leaves room for the suffix.
  const std::string base =
      (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ ::getpid());
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kDigits[gen() % 36];
    temp = dir + "." + base + "." + suffix + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileBytes ReadFileBytes(const std::string& file) {
  FileBytes result;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    result.status = (errno == ENOENT || errno == ENOTDIR) ? FileBytes::kMissing : FileBytes::kError;
    return result;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
    ::close(fd);
    return result;
  }
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      ::close(fd);
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    result.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = FileBytes::kOk;
  return result;
}

bool ReplaceFileAtomically(const std::string& file, const std::string& bytes, int* error) {
  int failure = 0;
  auto fail = [&](int code) {
    if (!failure) failure = code ? code : EIO;
    return false;
  };
  const std::string target = ResolveTarget(file);
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  bool ok = !(existed && !S_ISREG(old.st_mode)) || fail(EISDIR);

  std::string temp;
  const int fd = ok ? OpenTemporary(target, temp) : -1;
  if (ok && fd < 0) ok = fail(errno);
  if (fd >= 0) {
    ok = WriteAll(fd, bytes) || fail(errno);
    if (ok && existed) {
      // Owner first: changing it may clear set-id bits that the mode then restores. Only
      // root may give a file away, so a failure there is not an error.
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      }
      ok = ::fchmod(fd, old.st_mode & 07777) == 0 || fail(errno);
    }
    ok = ok && (::fsync(fd) == 0 || fail(errno));
    ok = (::close(fd) == 0 || fail(errno)) && ok;
    ok = ok && (::rename(temp.c_str(), target.c_str()) == 0 || fail(errno));
    if (!ok) ::unlink(temp.c_str());
  }
  if (!ok) {
    if (error) *error = failure;
    return false;
  }
  SyncDirectory(DirectoryOf(target));
  return true;
}

}  // namespace platform
