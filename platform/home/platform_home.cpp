/*
 * Picks the home directory from the environment, creates it when it is absent and derives the
 * settings path from it. Nothing is cached, so each call looks at the environment and the disk
 * again.
 */
#include "platform/home/platform_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

std::filesystem::path ChooseHome() {
  if (const char* env = std::getenv("PLATFORM_HOME"); env && *env)
    return std::filesystem::absolute(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "zel-platform";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/zel-platform";
}

}  // namespace

std::filesystem::path PlatformHome() {
  // Read each time: tests change PLATFORM_HOME between cases in one process.
  std::filesystem::path home = ChooseHome().lexically_normal();
  std::error_code ec;
  // A directory that already exists keeps its mode; the chmod follows only an attempt to create
  // one.
  if (!std::filesystem::is_directory(home, ec)) {
    std::filesystem::create_directories(home, ec);
    ::chmod(home.c_str(), 0700);
  }
  return home;
}

std::filesystem::path PlatformSettingsFile() {
  return PlatformHome() / "platform.ini";
}

}  // namespace platform
