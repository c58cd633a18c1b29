#include "platform/ui/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::ui {

namespace {
bool g_fallback = false;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Started by cron there is no session runtime directory either. Qt then warns on every start
// and falls back to /tmp/runtime-<user>; we name that directory ourselves, once it is ours and
// private, so a scheduled run's output holds only what the program has to say.
void ProvideRuntimeDir() {
  if (IsSet("XDG_RUNTIME_DIR")) return;
  const char* user = std::getenv("USER");
  const std::string dir =
      "/tmp/runtime-" + (user && *user && std::string(user).find('/') == std::string::npos
                             ? std::string(user)
                             : std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return;
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}
}  // namespace

bool EnsureDisplayPlatform() {
  if (g_fallback) return true;
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return false;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ProvideRuntimeDir();
  g_fallback = true;
  return true;
}

void EnsureUnattendedPlatform() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ProvideRuntimeDir();
  g_fallback = true;
}

bool IsHeadlessFallback() {
  return g_fallback;
}

}  // namespace platform::ui
