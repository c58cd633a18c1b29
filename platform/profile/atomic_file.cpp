#include "platform/profile/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string_view>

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

constexpr std::size_t kSuffixLength = 8;
constexpr std::string_view kSuffixDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// The part of TARGET's name that its temporary files carry, shortened so that a long file
// name still leaves room for the suffix.
std::string TemporaryBase(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  return (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
}

// Whether NAME is one of ours for BASE: "." BASE "." and eight of kSuffixDigits ".tmp".
bool IsTemporaryName(std::string_view name, const std::string& base) {
  const std::size_t size = 1 + base.size() + 1 + kSuffixLength + 4;
  if (name.size() != size || name[0] != '.' || name.substr(1, base.size()) != base ||
      name[1 + base.size()] != '.' || name.substr(size - 4) != ".tmp")
    return false;
  const std::string_view suffix = name.substr(base.size() + 2, kSuffixLength);
  return suffix.find_first_not_of(kSuffixDigits) == std::string_view::npos;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of TARGET that a writer killed before its rename left behind.
// A live writer holds an exclusive lock on its file for as long as the name exists, so a
// file whose lock can be taken has nobody writing it.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string base = TemporaryBase(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* entry = ::readdir(d)) {
    if (!IsTemporaryName(entry->d_name, base)) continue;
    const std::string path = dir + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && SameFile(held, named))
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

// Opens a new, unique file beside TARGET and locks it (see RemoveStaleTemporaries). Mode
// 0666 so that the umask decides the permissions of a file that did not exist before.
int OpenTemporary(const std::string& target, std::string& temp) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = TemporaryBase(target);
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ ::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
      suffix += kSuffixDigits[gen() % kSuffixDigits.size()];
    temp = dir + "." + base + "." + suffix + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return fd;
      continue;
    }
    // Another writer's clean-up may have taken the new file for a stale one before the lock
    // was ours: then it is gone (or about to be), and another name is needed. A file system
    // without locks fails every clean-up's lock as well, so nothing is taken there.
    const bool contended = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat held, named;
    if (!contended && ::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
        SameFile(held, named))
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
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

  if (ok) RemoveStaleTemporaries(target);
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
    // Renamed while still open: the lock keeps other writers' clean-up off it until then.
    // After a good fsync the data is on disk, so a late close error changes nothing.
    ok = ok && (::rename(temp.c_str(), target.c_str()) == 0 || fail(errno));
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
  }
  if (!ok) {
    if (error) *error = failure;
    return false;
  }
  SyncDirectory(DirectoryOf(target));
  return true;
}

}  // namespace platform
