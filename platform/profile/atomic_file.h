#pragma once
// Whole-file reads and crash-safe whole-file replacement, for profile and settings files.

#include <string>

namespace platform {

struct FileBytes {
  enum Status { kOk, kMissing, kError };
  Status status = kError;
  std::string bytes;  // the file's contents when kOk
  int error = 0;      // errno of the failure otherwise
};

// Reads the whole of FILE. kMissing when nothing is there; kError for anything else that
// keeps it from being read (no permission, a directory, an I/O error).
FileBytes ReadFileBytes(const std::string& file);

// Replaces FILE by BYTES: writes a temporary file in the same directory, flushes and syncs
// it, gives it the old file's permissions (and owner, where allowed), renames it over FILE
// and syncs the directory. A symbolic link is followed, so its target is replaced.
// Returns false on any failure, with its errno in *ERROR when given; FILE is then as it was
// and no temporary file is left.
//
// The temporary file is ".<name>.<8 of [0-9a-z]>.tmp", locked (flock) by its writer until it
// is renamed. Each call first removes such files of FILE that no writer holds: those of a
// writer killed before its rename.
[[nodiscard]] bool ReplaceFileAtomically(const std::string& file, const std::string& bytes,
                                         int* error = nullptr);

}  // namespace platform
