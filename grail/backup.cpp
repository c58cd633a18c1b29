/*
 * Copies a SQLite base into a temporary file, flushes it and renames it over the target, reporting
 * through BackupResult. The checks of the two paths come first, so a refusal there leaves no file
 * behind. Once the temporary file exists, each failure goes through one lambda that removes it and
 * resets the result. After the rename nothing turns the result into a failure any more.
 */
#include "grail/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace grail {

namespace {

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool SyncFile(const std::filesystem::path& file, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // The message is made before close, which may itself change errno.
  if (fd < 0 || ::fsync(fd) != 0) {
    *error = Errno("cannot write " + file.string() + " to disk");
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

BackupResult BackupBase(const std::filesystem::path& db, const std::filesystem::path& target) {
  BackupResult r;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(db, ec)) {
    r.error = "no message base at " + db.string();
    return r;
  }
  if (std::filesystem::is_directory(target, ec)) {
    r.error = target.string() + " is a directory; name the file of the copy";
    return r;
  }
  // A target that does not exist yet only sets ec, so a first backup passes; a link to the base is
  // caught.
  if (std::filesystem::equivalent(db, target, ec)) {
    r.error = target.string() + " is the base itself";
    return r;
  }
  // A rename works only within one file system, so the temporary file lies in the target's
  // directory: /b/x.db gives /b/.x.db.XXXXXX, a bare x.db gives ./.x.db.XXXXXX.
  const std::filesystem::path dir =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) {
    r.error = Errno("cannot make a file in " + dir.string());
    return r;
  }
  ::close(fd);
  auto fail = [&](std::string why) {
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    r = BackupResult();
    r.error = std::move(why);
    return r;
  };

  sqlite3* source = nullptr;
  if (sqlite3_open_v2(db.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    std::string why =
        "cannot open " + db.string() + ": " + (source ? sqlite3_errmsg(source) : "out of memory");
    sqlite3_close_v2(source);
    return fail(why);
  }
  sqlite3_busy_timeout(source, 10000);
  sqlite3_stmt* st = nullptr;
  // VACUUM INTO takes an existing file only when it is empty, as the one from mkstemp is.
  int rc = sqlite3_prepare_v2(source, "VACUUM INTO ?1", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(st, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
  }
  // Copied now, because the text belongs to the connection closed below.
  std::string why = sqlite3_errmsg(source);
  sqlite3_finalize(st);
  sqlite3_close_v2(source);
  if (rc != SQLITE_DONE) return fail("cannot copy " + db.string() + ": " + why);

  std::string error;
  if (!SyncFile(temp, &error)) return fail(error);
  struct stat made {};
  if (::stat(temp.c_str(), &made) != 0) return fail(Errno("cannot look at " + temp));
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return fail(Errno("cannot rename " + temp + " to " + target.string()));
  // The rename itself lasts once the directory is on disk.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  r.ok = true;
  r.bytes = static_cast<uint64_t>(made.st_size);
  return r;
}

}  // namespace grail
