/*
 * Mounts a tmpfs of a chosen size and drives it into the states a test wants, full or read-only.
 * The constructor's mount decides mounted_, and Fill, MakeReadOnly and the destructor do nothing
 * to the directory without it, so the file system beneath is not filled or unmounted by mistake.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zeltest {

SmallDisk::SmallDisk(const std::filesystem::path& dir, std::size_t size) : dir_(dir) {
  std::error_code ec;
  // The error is not looked at: without the directory the mount fails too, and why_ then tells the
  // reason.
  std::filesystem::create_directories(dir_, ec);
  const std::string options = "size=" + std::to_string(size) + ",mode=0755";
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill() {
  if (!mounted_) return false;
  const std::string filler = (dir_ / "filler").string();
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, 'f');
  int error = 0;
  // Whole blocks are written until ENOSPC, then the size halves from 4096 over 2048 down to 1;
  // halving 1 gives 0 and ends the loop. A short write counts as progress and is simply followed
  // by another.
  for (std::size_t chunk = block.size(); chunk > 0;) {
    if (::write(fd, block.data(), chunk) < 0) {
      error = errno;
      if (error != ENOSPC) break;
      chunk /= 2;  // the last blocks may take less than a whole one
    }
  }
  const bool full = (error == ENOSPC) && ::write(fd, "x", 1) < 0 && errno == ENOSPC;
  ::close(fd);
  return full;
}

bool SmallDisk::MakeReadOnly() {
  // A remount replaces the mount flags, so MS_NOSUID and MS_NODEV are repeated to keep them.
  return mounted_ && ::mount("tmpfs", dir_.c_str(), "tmpfs",
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

}  // namespace zeltest
