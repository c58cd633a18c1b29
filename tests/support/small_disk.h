#pragma once
// A tiny file system (tmpfs) mounted on a directory for the lifetime of the object, so that a
// test meets a full disk as the kernel reports it (ENOSPC), not a stand-in. Mounting needs
// root; without it Mounted() is false and the test skips.

#include <cstddef>
#include <filesystem>
#include <string>

namespace zeltest {

class SmallDisk {
 public:
  // Mounts a tmpfs of SIZE bytes on DIR, which is made when missing.
  explicit SmallDisk(const std::filesystem::path& dir, std::size_t size = 64 * 1024);
  ~SmallDisk();  // unmounts (lazily, should a file still be open)
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& Why() const { return why_; }
  const std::filesystem::path& path() const { return dir_; }

  // Takes every free byte with the file "filler". True when the disk then refuses a byte
  // more with ENOSPC.
  bool Fill();
  // Remounts the disk read-only (EROFS for every write). True when it is so.
  bool MakeReadOnly();

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zeltest
