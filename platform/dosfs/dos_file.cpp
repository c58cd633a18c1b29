/*
 * Opens, tests, deletes and creates files and directories named by DOS paths. Each function first
 * turns the name into a host path with ToHostPath, and a name that maps to no drive fails before
 * any system call. An open file is handed out as a FileHandle, the sole owner of its descriptor.
 */
#include "platform/dosfs/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dosfs/dos_path.h"

namespace platform {

FileHandle::~FileHandle() {
  (void)Close();  // a caller that cares closes it itself
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would close its own descriptor.
  if (this != &other) {
    (void)Close();
    fd_ = other.Release();
  }
  return *this;
}

int FileHandle::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

bool FileHandle::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  // Forgotten even when close reports an error, so the number is never closed twice; a second
  // Close returns true.
  fd_ = -1;
  return rc == 0;
}

bool DosFileExists(std::string_view dos_path) {
  std::optional<std::filesystem::path> host = ToHostPath(dos_path);
  struct stat st;
  return host && ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileHandle CreateDosFile(std::string_view dos_path) {
  std::optional<std::filesystem::path> host = ToHostPath(dos_path);
  if (!host) return FileHandle();
  return FileHandle(::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool DeleteDosFile(std::string_view dos_path) {
  std::optional<std::filesystem::path> host = ToHostPath(dos_path);
  return host && ::unlink(host->c_str()) == 0;
}

Result<> MakeDosDirectory(std::string_view dos_path) {
  std::optional<std::filesystem::path> host = ToHostPath(dos_path);
  if (!host) return Failure(std::string(dos_path) + ": no drive maps it");
  if (::mkdir(host->c_str(), 0777) != 0)
    return Failure(std::string(dos_path) + ": " + std::strerror(errno));
  return {};
}

}  // namespace platform
