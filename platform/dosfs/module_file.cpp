#include "platform/dosfs/module_file.h"

#include <system_error>

#include "platform/dosfs/dos_path.h"

namespace platform {

std::optional<std::string> GetModuleFileName() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return ToDosPath(exe);
}

}  // namespace platform
