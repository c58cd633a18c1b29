/*
 * Finds where a file is installed and puts new versions in place, working directly on directory
 * entries, inodes and /proc. Both operations resolve names through the same case-blind lookup and
 * compare directories by identity, so they agree on which entry is meant. An install builds the
 * complete file under a temporary name, sets its mode, flushes and closes it, and only then
 * renames it over the target. Until that rename, a failure leaves the previous file as it was.
 * System errors are translated into result bits and added to the bit of the step that failed.
 */
#include "platform/ver/ver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/lz/lz.h"

namespace platform::ver {

namespace fs = std::filesystem;

namespace {

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Device and inode identify a directory however its path is spelled or linked. Only when one of
// the two cannot be examined does the comparison fall back to the text of the paths.
bool SameDir(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a.lexically_normal() == b.lexically_normal();
}

// The file found in DIR under FILE_NAME, if any.
bool FindIn(const fs::path& dir, const std::string& file_name) {
  return !dir.empty() && IsRegularFile(ResolveEntry(dir, file_name));
}

// What an errno of creating or renaming a file means in the old bits.
std::uint32_t AccessBits(int e) {
  // An errno without a counterpart gives 0, so callers combine the result with a bit that names
  // the failed step.
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
      return VIF_ACCESSVIOLATION;
    case ENOSPC:
    case EDQUOT:
      return VIF_OUTOFSPACE;
    case ENOMEM:
      return VIF_OUTOFMEMORY;
    default:
      return 0;
  }
}

// pread takes its own offset, so the descriptor's position after the copy does not matter. Two
// bytes are enough for a script, four are needed for ELF, and a shorter file is neither.
bool IsExecutableImage(int fd) {
  unsigned char head[4] = {};
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

// Makes a new, empty file named like the old temporary files (VERxxxxx.TMP) in DIR.
int CreateTemp(const fs::path& dir, std::string* name, int* err) {
  std::random_device rd;
  std::mt19937 gen(rd());
  // O_EXCL makes the open fail when the name is taken, so an existing file is never reused. Only
  // that failure is worth another random name; any other errno would come back on each attempt.
  // The value 0x1A2B gives VER01A2B.TMP.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "VER%05X.TMP", unsigned(gen() & 0xFFFFF));
    fs::path candidate = dir / buf;
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *name = buf;
      return fd;
    }
    if (errno != EEXIST) {
      *err = errno;
      return -1;
    }
  }
  *err = EEXIST;
  return -1;
}

bool MapsMention(const std::string& maps_file, dev_t dev, ino_t ino, const std::string& path) {
  std::ifstream in(maps_file);
  std::string line;
  while (std::getline(in, line)) {
    // address perms offset dev inode [path]
    std::istringstream fields(line);
    std::string addr, perms, offset, devtext;
    unsigned long long inode = 0;
    // Mappings without a file behind them have inode 0.
    if (!(fields >> addr >> perms >> offset >> devtext >> inode) || inode == 0) continue;
    unsigned maj = 0, min = 0;
    if (std::sscanf(devtext.c_str(), "%x:%x", &maj, &min) == 2 && inode == ino &&
        makedev(maj, min) == dev)
      return true;
    // Some file systems (overlays) show another device here; the path still tells.
    std::string rest;
    std::getline(fields, rest);
    std::size_t start = rest.find_first_not_of(' ');
    // The whole rest of the line is compared, so a path holding blanks still matches. The inode
    // must agree as well, since the path alone could now belong to a replaced file.
    if (start != std::string::npos && rest.compare(start, std::string::npos, path) == 0 &&
        inode == ino)
      return true;
  }
  return false;
}

}  // namespace

fs::path ResolveEntry(const fs::path& dir, const std::string& file_name) {
  fs::path exact = dir / file_name;
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as the exact entry.
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return exact;
  fs::path found = exact;
  while (dirent* e = ::readdir(d)) {
    // With several spellings that differ only in case, the first one the directory listing yields
    // is taken.
    if (AsciiEqualNoCase(e->d_name, file_name)) {
      found = dir / e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// A file that cannot be examined, or a system whose /proc cannot be opened, gives false, so false
// means that no use was found.
bool IsFileInUse(const fs::path& file) {
  struct stat target {};
  if (::stat(file.c_str(), &target) != 0) return false;
  std::error_code ec;
  const std::string canonical = fs::canonical(file, ec).string();
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool in_use = false;
  while (!in_use) {
    dirent* e = ::readdir(proc);
    if (!e) break;
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    struct stat exe {};
    // stat on the exe link reaches the program file itself, so the identity test needs no path.
    // When this fails, the process's maps are still tried.
    if (::stat((base + "/exe").c_str(), &exe) == 0 && exe.st_dev == target.st_dev &&
        exe.st_ino == target.st_ino) {
      in_use = true;
      break;
    }
    in_use = MapsMention(base + "/maps", target.st_dev, target.st_ino, canonical);
  }
  ::closedir(proc);
  return in_use;
}

FindFileResult FindFile(std::uint32_t flags, const std::string& file_name,
                        const fs::path& windows_dir, const fs::path& system_dir,
                        const fs::path& app_dir, std::size_t dir_buffer_size) {
  FindFileResult r;
  if (flags & VFFF_ISSHAREDFILE) {
    r.dest_dir = system_dir;
    // The Windows directory is searched first, so when both hold a copy that one is reported and,
    // being outside the destination, also sets VFF_CURNEDEST.
    if (FindIn(windows_dir, file_name))
      r.cur_dir = windows_dir;
    else if (FindIn(system_dir, file_name))
      r.cur_dir = system_dir;
  } else {
    r.dest_dir = app_dir;
    if (FindIn(app_dir, file_name)) r.cur_dir = app_dir;
  }
  if (!r.cur_dir.empty()) {
    if (!SameDir(r.cur_dir, r.dest_dir)) r.flags |= VFF_CURNEDEST;
    if (IsFileInUse(ResolveEntry(r.cur_dir, file_name))) r.flags |= VFF_FILEINUSE;
  }
  // The caller's buffer also needs room for a terminating zero: with a size of 256, a path of 255
  // characters fits and one of 256 does not.
  if (r.cur_dir.string().size() >= dir_buffer_size || r.dest_dir.string().size() >= dir_buffer_size)
    r.flags |= VFF_BUFFTOOSMALL;
  return r;
}

InstallFileResult InstallFile(std::uint32_t flags, const std::string& src_name,
                              const std::string& dest_name, const fs::path& src_dir,
                              const fs::path& dest_dir, const fs::path& cur_dir) {
  InstallFileResult r;
  // A name with a slash or a dot entry would lead out of the destination directory, so it is
  // refused before any file is touched.
  if (!IsPlainName(dest_name)) {
    r.flags = VIF_CANNOTCREATE;
    return r;
  }
  const fs::path src = src_dir / src_name;
  const fs::path target = ResolveEntry(dest_dir, dest_name);

  // The source must be there before anything is made in the destination.
  if (!platform::lz::Inspect(src)) {
    r.flags = VIF_CANNOTREADSRC;
    return r;
  }

  // The temporary file lives in the destination directory because a rename cannot cross file
  // systems.
  std::string temp_name;
  int err = 0;
  int fd = CreateTemp(dest_dir, &temp_name, &err);
  if (fd < 0) {
    r.flags = VIF_CANNOTCREATE | AccessBits(err);
    return r;
  }
  const fs::path temp = dest_dir / temp_name;
  // Serves failures both before and after the close: fd is set to -1 once closed, so it is not
  // closed twice. Callers work out the errno bits in the argument, before close and unlink here
  // can change errno.
  auto discard = [&](std::uint32_t bits) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    r.flags = bits;
    return r;
  };

  platform::lz::LzResult copied = platform::lz::ExpandInto(src, fd);
  if (!copied.ok()) {
    switch (copied.error) {
      case platform::lz::LzError::kWriteDest:
        return discard(VIF_CANNOTCREATE | AccessBits(copied.sys_errno));
      default:
        return discard(VIF_CANNOTREADSRC | (copied.sys_errno == ENOMEM ? VIF_OUTOFMEMORY : 0));
    }
  }

  // Permissions: those of the file replaced, else what the umask gave the new file; run bits
  // where the file may be read when it is a program.
  struct stat st {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    mode = st.st_mode & 0777;
  else if (::fstat(fd, &st) == 0)
    mode = st.st_mode & 0777;
  // Each read bit is shifted onto the run bit of the same class: 0640 becomes 0750, so others, who
  // cannot read the file, cannot run it either.
  if (IsExecutableImage(fd)) mode |= (mode & 0444) >> 2;
  // The mode is set before the rename, so the file never appears under its final name with the
  // wrong permissions.
  if (::fchmod(fd, mode) != 0) return discard(VIF_CANNOTCREATE | AccessBits(errno));
  // The contents must reach the disk before the name does; otherwise a crash could leave the new
  // name on incomplete data. A write error may also show up only here or at the close.
  if (::fsync(fd) != 0) return discard(VIF_CANNOTCREATE | AccessBits(errno));
  int close_rc = ::close(fd);
  fd = -1;
  if (close_rc != 0) return discard(VIF_CANNOTCREATE | AccessBits(errno));

  if (::rename(temp.c_str(), target.c_str()) != 0) {
    r.flags = VIF_TEMPFILE | VIF_CANNOTRENAME | AccessBits(errno);
    r.temp_name = temp_name;
    return r;
  }

  // Without the SameDir test, this step would delete the file just installed.
  if (!cur_dir.empty() && !(flags & VIFF_DONTDELETEOLD) && !SameDir(cur_dir, dest_dir)) {
    const fs::path old = ResolveEntry(cur_dir, dest_name);
    // A missing old copy is no failure. VIF_CANNOTDELETECUR leaves installed() true, because the
    // new file is already in place.
    if (IsRegularFile(old) && ::unlink(old.c_str()) != 0) r.flags |= VIF_CANNOTDELETECUR;
  }
  return r;
}

}  // namespace platform::ver
