/*
 * Turns a DDE service name into the path of a Unix socket file inside a per-user private
 * directory, and parses network service names and the network port setting. LocalSocketPath first
 * gets the directory from RuntimeDirectory, then folds and escapes the name so that it makes one
 * short file name. RuntimeDirectory judges what is on disk on each call and keeps nothing in
 * memory, so processes sharing a home agree through the file system alone. Failures come back as
 * nullopt with the reason in the caller's error string.
 */
#include "platform/dde/dde_runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/dde/dde_server.h"
#include "platform/home/platform_home.h"
#include "platform/profile/profile.h"

namespace platform::dde {

namespace {

namespace fs = std::filesystem;

// sun_path holds 108 bytes including the terminating zero.
constexpr std::size_t kMaxSocketPath = 107;
// Longest socket file name we make; longer service names are shortened with a hash.
constexpr std::size_t kMaxSocketName = 40;

std::string Errno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// A directory that only we can enter: ours, not a link, no access for group or others.
bool IsPrivateDirectory(const fs::path& dir, std::string* error) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is refused as not a directory even when it
  // points to a good one.
  if (::lstat(dir.c_str(), &st) != 0) {
    *error = Errno("cannot inspect", dir);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = dir.string() + " is not a directory";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    *error = dir.string() + " belongs to another user";
    return false;
  }
  // Any group or other bit refuses the directory: 0750 & 077 leaves 050, while 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    *error = dir.string() + " is open to other users";
    return false;
  }
  return true;
}

bool FitsSocketNames(const fs::path& dir) {
  // Reserves room for a slash and the longest file name, whatever the service: 107 - 1 - 40 allows
  // a directory of up to 66 bytes.
  return dir.string().size() + 1 + kMaxSocketName <= kMaxSocketPath;
}

std::optional<fs::path> MakeShortDirectory(std::string* error) {
  std::string base = "/tmp";
  // A TMPDIR of at most 39 bytes plus the 15 of the template gives 54, within the 66 that
  // FitsSocketNames allows.
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && std::strlen(tmp) < 40) base = tmp;
  std::string templ = base + "/zel-dde-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    *error = Errno("cannot make", templ);
    return std::nullopt;
  }
  return fs::path(templ);  // mkdtemp makes it 0700
}

// Points LINK at a new short private directory, replacing whatever link was there.
std::optional<fs::path> MakeLinkedDirectory(const fs::path& link, std::string* error) {
  auto target = MakeShortDirectory(error);
  if (!target) return std::nullopt;
  fs::path tmp_link = link.string() + ".new" + std::to_string(::getpid());
  ::unlink(tmp_link.c_str());
  // The link is built under a name of this process's own and then renamed over the old one in a
  // single step, so others find either the old link or the new, never a gap.
  if (::symlink(target->c_str(), tmp_link.c_str()) != 0 ||
      ::rename(tmp_link.c_str(), link.c_str()) != 0) {
    *error = Errno("cannot link", link);
    ::unlink(tmp_link.c_str());
    ::rmdir(target->c_str());
    return std::nullopt;
  }
  return target;
}

}  // namespace

std::string FoldName(const std::string& name) {
  return Cp1252FoldCase(name);
}

bool SameName(const std::string& a, const std::string& b) {
  return Cp1252EqualNoCase(a, b);
}

std::uint16_t NetworkPort() {
  int port =
      GetPrivateProfileInt("NetDDE", "Port", kDefaultNetworkPort, PlatformSettingsFile().string());
  // Checked before the cast, which would otherwise turn 70000 into 4464.
  if (port < 1 || port > 65535) return kDefaultNetworkPort;
  return static_cast<std::uint16_t>(port);
}

bool ParseNetworkService(const std::string& service, std::string* host) {
  if (service.size() < 3 || service[0] != '\\' || service[1] != '\\') return false;
  // For \\ALPHA\ndde$ the search from index 2 finds the backslash at 7, so the host is the 5 bytes
  // ALPHA, its case kept. A backslash at 2 means an empty host.
  std::size_t slash = service.find('\\', 2);
  if (slash == std::string::npos || slash == 2) return false;
  if (!SameName(service.substr(slash + 1), "NDDE$")) return false;
  *host = service.substr(2, slash - 2);
  return true;
}

std::optional<fs::path> RuntimeDirectory(bool create, std::string* error) {
  fs::path link = PlatformHome() / "dde";
  struct stat st {};
  // Not stat: a link whose target is gone must still count as present, so that it reaches the link
  // branch and can be replaced there.
  if (::lstat(link.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *error = Errno("cannot inspect", link);
      return std::nullopt;
    }
    if (!create) {
      *error = "no DDE runtime directory " + link.string();
      return std::nullopt;
    }
    if (!FitsSocketNames(link)) return MakeLinkedDirectory(link, error);
    if (::mkdir(link.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = Errno("cannot make", link);
      return std::nullopt;
    }
    // Another process may have raced us to it; judge what is there now.
    return RuntimeDirectory(false, error);
  }
  if (S_ISLNK(st.st_mode)) {
    char buf[4096];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) {
      *error = Errno("cannot read link", link);
      return std::nullopt;
    }
    // readlink writes no terminating zero, so the length comes from its return value.
    fs::path target(std::string(buf, static_cast<std::size_t>(n)));
    std::string why;
    if (target.is_absolute() && FitsSocketNames(target) && IsPrivateDirectory(target, &why))
      return target;
    // The target vanished (a cleaned /tmp) or is not safe to use: make a fresh one.
    if (create) return MakeLinkedDirectory(link, error);
    *error = why.empty() ? "DDE runtime link " + link.string() + " is unusable" : why;
    return std::nullopt;
  }
  if (!IsPrivateDirectory(link, error)) {
    // With owner and type confirmed here, open mode bits are what chmod can cure; otherwise the
    // error from IsPrivateDirectory stands.
    if (!create || st.st_uid != ::geteuid() || !S_ISDIR(st.st_mode)) return std::nullopt;
    // Ours but too open: close it.
    if (::chmod(link.c_str(), 0700) != 0) {
      *error = Errno("cannot protect", link);
      return std::nullopt;
    }
  }
  if (!FitsSocketNames(link)) {
    // Made by something else than us in a home that is too deep; never guess about its contents.
    *error = "DDE runtime directory " + link.string() + " is too deep for socket paths";
    return std::nullopt;
  }
  return link;
}

std::optional<fs::path> LocalSocketPath(const std::string& service, bool create,
                                        std::string* error) {
  if (service.empty() || service.size() > 255) {
    *error = "bad service name";
    return std::nullopt;
  }
  auto dir = RuntimeDirectory(create, error);
  if (!dir) return std::nullopt;
  // Folding before escaping and hashing gives names that differ only in case the same socket file.
  std::string folded = FoldName(service);
  std::string name;
  for (unsigned char c : folded) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.') {
      name.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      // A space becomes %20 and a slash %2F, so the name cannot reach into another directory; the
      // percent sign is escaped too, which keeps different names apart.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      name += hex;
    }
  }
  // A leading dot takes the hashed form as well, since "." and ".." would name directories.
  if (name.size() > kMaxSocketName || name[0] == '.') {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : folded) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    // At most 2 + 20 + 1 + 16 = 39 bytes, within kMaxSocketName. The tilde is escaped in plain
    // names, so a shortened name cannot equal one of them.
    name = "h-" + name.substr(0, 20) + "~" + hex;
    if (name.size() > 2 && name[2] == '.') name[2] = '_';
  }
  return *dir / name;
}

}  // namespace platform::dde
