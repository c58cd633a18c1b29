#include "platform/ui/headless.h"

#include <cstdlib>

namespace platform::ui {

namespace {
bool g_fallback = false;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

bool EnsureDisplayPlatform() {
  if (g_fallback) return true;
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return false;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  g_fallback = true;
  return true;
}

bool IsHeadlessFallback() {
  return g_fallback;
}

}  // namespace platform::ui
