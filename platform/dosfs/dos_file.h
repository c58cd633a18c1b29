#pragma once
// Files and directories named by DOS paths.

#include <string_view>

#include "platform/result/result.h"

namespace platform {

// An open file descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int Release();
  // Closes the file; false when the close reports an error (data may not have reached disk).
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

// True when DOS_PATH names an existing file that is not a directory.
[[nodiscard]] bool DosFileExists(std::string_view dos_path);

// Creates DOS_PATH for writing, emptying a file that exists. The directory must exist. An
// invalid handle when the path does not map or the file cannot be made.
FileHandle CreateDosFile(std::string_view dos_path);

// Deletes the file DOS_PATH (not a directory). False when it is not there or cannot go.
[[nodiscard]] bool DeleteDosFile(std::string_view dos_path);

// Makes one directory level. An error, with the system's words, when the path does not map,
// the parent is missing, the name exists already or the directory cannot be made.
Result<> MakeDosDirectory(std::string_view dos_path);

}  // namespace platform
