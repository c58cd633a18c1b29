/*
 * Finds the user's menu directories, locks and loads the saved state, and changes files in batches
 * that can be undone. The other functions build on the paths from MenuDirsFromEnvironment;
 * LoadState reads groups.json and then applies groups.log to it. FileBatch notes in touched_ how a
 * file stood before it changes it, and seen_ holds the paths already noted by Remember. A failed
 * Write, Remove or Append undoes nothing by itself: the caller runs Rollback, which walks touched_
 * backwards.
 */
#include "progman/menu_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/profile/atomic_file.h"

namespace progman {

namespace {

// An empty HOME counts as unset; the passwd entry of the user is asked next.
std::filesystem::path UserHome() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return "/";
}

std::filesystem::path XdgDir(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A relative or empty value is passed over for the fallback: with HOME=/home/user and no
  // XDG_DATA_HOME the data directory is /home/user/.local/share.
  if (value && *value == '/') return value;
  return UserHome() / fallback;
}

bool MakeDirs(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  // The return value is false for a directory that already exists, so success is judged by ec and
  // by what stands there.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    if (error) *error = dir.string() + ": cannot make the directory";
    return false;
  }
  return true;
}

}  // namespace

MenuDirs MenuDirsFromEnvironment() {
  std::filesystem::path data = XdgDir("XDG_DATA_HOME", ".local/share");
  std::filesystem::path config = XdgDir("XDG_CONFIG_HOME", ".config");
  return MenuDirs{data / "applications", data / "desktop-directories",
                  config / "menus" / "applications-merged", data / "zel-progman"};
}

std::filesystem::path StateFile(const MenuDirs& dirs) {
  return dirs.state / "groups.json";
}
std::filesystem::path StateLog(const MenuDirs& dirs) {
  return dirs.state / "groups.log";
}
std::filesystem::path LockFile(const MenuDirs& dirs) {
  return dirs.state / "lock";
}

// The caller must keep the returned descriptor open, as closing it gives up the lock. The kernel
// also drops it when the process ends, so a lock file left behind blocks nobody.
int TakeLock(const MenuDirs& dirs, std::string* error) {
  if (!MakeDirs(dirs.state, error)) return -1;
  ::chmod(dirs.state.c_str(), 0700);
  // A started program must not inherit the descriptor, or it would hold the lock after progman
  // ends; O_CLOEXEC prevents that.
  int fd = ::open(LockFile(dirs).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = LockFile(dirs).string() + ": " + std::strerror(errno);
    return -1;
  }
  // LOCK_NB fails at once instead of waiting for the other holder to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (error)
      *error = "another progman keeps these menus (it holds " + LockFile(dirs).string() + ")";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Nothing means a file that could not be read or understood. A missing state file gives an empty
// list of generation 0 instead, so a caller can tell a first start from damage.
std::optional<GroupList> LoadState(const MenuDirs& dirs, std::string* error) {
  const std::string file = StateFile(dirs).string();
  platform::FileBytes bytes = platform::ReadFileBytes(file);
  if (bytes.status == platform::FileBytes::kMissing) {
    // A journal without its state file continues nothing.
    return GroupList{};
  }
  if (bytes.status != platform::FileBytes::kOk) {
    if (error) *error = file + ": " + std::strerror(bytes.error);
    return std::nullopt;
  }
  std::string why;
  std::optional<GroupList> list = ParseGroups(bytes.bytes, &why);
  if (!list) {
    if (error) *error = file + " is damaged (" + why + ")";
    return list;
  }
  const std::string log = StateLog(dirs).string();
  platform::FileBytes journal = platform::ReadFileBytes(log);
  if (journal.status == platform::FileBytes::kMissing) return list;
  if (journal.status != platform::FileBytes::kOk) {
    if (error) *error = log + ": " + std::strerror(journal.error);
    return std::nullopt;
  }
  list = ApplyJournal(std::move(*list), journal.bytes, &why);
  if (!list && error) *error = log + " is damaged (" + why + ")";
  return list;
}

// Notes a path once per batch, so a second Write does not record the first one's bytes as the old
// state. A path enters seen_ only when its state was read in full.
bool FileBatch::Remember(const std::filesystem::path& file, std::string* error) {
  if (seen_.count(file.string())) return true;
  struct stat st;
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      if (error) *error = file.string() + ": " + std::strerror(errno);
      return false;
    }
    seen_.insert(file.string());
    touched_.push_back(Before{file, false, {}, {}});
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    // The link's text is kept unresolved, so a relative target is still right when Rollback makes
    // the link again in the same place.
    const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (ec) {
      if (error) *error = file.string() + ": " + ec.message();
      return false;
    }
    seen_.insert(file.string());
    touched_.push_back(Before{file, true, {}, target.string()});
    return true;
  }
  // A directory or device has no bytes that Rollback could put back, so it is refused before it is
  // touched.
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = file.string() + ": not a regular file";
    return false;
  }
  platform::FileBytes old = platform::ReadFileBytes(file.string());
  if (old.status != platform::FileBytes::kOk) {
    if (error) *error = file.string() + ": " + std::strerror(old.error);
    return false;
  }
  seen_.insert(file.string());
  touched_.push_back(Before{file, true, old.bytes, {}});
  return true;
}

bool FileBatch::Write(const std::filesystem::path& file, const std::string& bytes,
                      std::string* error) {
  // Must be asked before Remember adds the path. Only on a first write is touched_.back() this
  // file's entry and its bytes what the disk holds now.
  const bool first = !seen_.count(file.string());
  if (!MakeDirs(file.parent_path(), error) || !Remember(file, error)) return false;
  // A file that would come out as it is stays (a group's .directory on every AddItem): each
  // replace costs two syncs.
  if (first && touched_.back().existed && touched_.back().link.empty() &&
      touched_.back().bytes == bytes)
    return true;
  // The atomic replace follows a link (right for a settings file): a link planted here goes
  // first, so the file takes its place instead of overwriting what it points to.
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(file.c_str()) != 0) {
    if (error) *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  int err = 0;
  if (!platform::ReplaceFileAtomically(file.string(), bytes, &err)) {
    if (error) *error = file.string() + ": " + std::strerror(err);
    return false;
  }
  return true;
}

// A file that is not there counts as removed. For a link the link itself goes, not its target.
bool FileBatch::Remove(const std::filesystem::path& file, std::string* error) {
  if (!Remember(file, error)) return false;
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    if (error) *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Notes the old length instead of the old bytes, and passes seen_ by, so each call has its own
// entry. Appends at lengths 100 and 150 are undone by cutting to 150, then to 100. O_NOFOLLOW
// makes a link at this path an error.
bool FileBatch::Append(const std::filesystem::path& file, const std::string& bytes,
                       std::string* error) {
  if (!MakeDirs(file.parent_path(), error)) return false;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = file.string() + ": not a regular file";
    ::close(fd);
    return false;
  }
  Before before{file, true, {}, {}};
  before.appended_from = st.st_size;
  // Noted before the first write, so Rollback can also cut off a line written only in part.
  touched_.push_back(before);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = file.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  // Saved at once, as close may change errno.
  const int sync_error = errno;
  ::close(fd);
  if (!synced && error) *error = file.string() + ": " + std::strerror(sync_error);
  return synced;
}

void FileBatch::Rollback() {
  for (auto it = touched_.rbegin(); it != touched_.rend(); ++it) {
    // Must be tested first: an Append entry has existed set and no bytes, so the branch for old
    // contents would empty the file.
    if (it->appended_from >= 0) {
      // Should the cut fail, the next start replays the refused execute too: nothing lost.
      if (::truncate(it->file.c_str(), it->appended_from) != 0) continue;
    } else if (!it->link.empty()) {
      ::unlink(it->file.c_str());
      std::error_code ec;
      std::filesystem::create_symlink(it->link, it->file, ec);
    } else if (it->existed) {
      // Undoing as much as it can: one file that cannot be put back does not stop the rest.
      (void)platform::ReplaceFileAtomically(it->file.string(), it->bytes);
    } else {
      ::unlink(it->file.c_str());
    }
  }
  // Forgetting both lets the batch start afresh with the files as they are now.
  touched_.clear();
  seen_.clear();
}

}  // namespace progman
