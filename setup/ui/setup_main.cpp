// setup: the script-driven installer. It reads SETUP.INF beside itself and installs what the
// script lists; with --silent every dialog takes its default and nobody is asked.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/module_file.h"
#include "platform/ui/app_style.h"
#include "platform/ui/headless.h"
#include "platform/ui/resources.h"
#include "platform/ui/single_instance.h"
#include "setup/core/ctl3d.h"
#include "setup/resources/init_setup_resources.h"
#include "setup/ui/setup_win.h"
#include "zel_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: setup [--silent]\n"
    "Installs the files that SETUP.INF beside the program lists.\n"
    "\n"
    "  --silent   take every dialog with its default button (the notice's OK, the\n"
    "             destination and group of the script, the closing box's OK),\n"
    "             print each message box on standard error and take its default;\n"
    "             never wait for a person. Without a display setup runs this way\n"
    "             by itself.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "An installed setup (as the package puts it into /usr/bin) with no SETUP.INF\n"
    "beside it installs from the medium of its tree, ../lib/zel-forumkeeper/medium.\n"
    "\n"
    "Exit status: 0 when every file was installed, 1 otherwise (cancelled, a file\n"
    "missing on the medium, not enough space, a file in use, a file that could not\n"
    "be installed), 2 for a wrong command line.\n"
    "See setup(1).\n";

// The installer of an installed tree (bin/setup, as the package puts it into /usr/bin) has no
// script beside it: it installs from the medium the tree keeps (SETUP_INSTALLED_MEDIUM_DIR,
// relative to the program's directory), as if started from there. MODULE_DOS_PATH is
// returned as it is when a SETUP.INF lies beside the program or the tree has no medium.
std::string SourceModulePath(const std::string& module_dos_path) {
  namespace fs = std::filesystem;
  const std::size_t slash = module_dos_path.rfind('\\');
  if (slash == std::string::npos) return module_dos_path;
  const std::string dir = module_dos_path.substr(0, slash);
  std::error_code ec;
  const std::optional<fs::path> own_script = platform::ToHostPath(dir + "\\SETUP.INF");
  if (own_script && fs::exists(*own_script, ec)) return module_dos_path;
  // "C:" alone is the current directory of C:, its root.
  const std::optional<fs::path> host_dir =
      platform::ToHostPath(dir.size() == 2 && dir[1] == ':' ? dir + "\\" : dir);
  if (!host_dir) return module_dos_path;
  const fs::path medium = (*host_dir / SETUP_INSTALLED_MEDIUM_DIR).lexically_normal();
  if (!fs::is_regular_file(medium / "SETUP.INF", ec)) return module_dos_path;
  return platform::ToDosPath(medium / "setup").value_or(module_dos_path);
}

}  // namespace

int main(int argc, char** argv) {
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      PrintZelVersion("setup");
      return 0;
    }
    if (std::strcmp(argv[i], "--silent") == 0) {
      silent = true;
      continue;
    }
    std::fprintf(stderr, "setup: unknown argument '%s'\n\n%s", argv[i], kUsage);
    return 2;
  }
  if (silent)
    platform::ui::EnsureUnattendedPlatform();
  else
    silent = platform::ui::EnsureDisplayPlatform();  // nobody to answer without a display

  QApplication qt(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::ui::ApplyAppStyle();
  InitSetupResources();
  platform::ui::ResourceError error;
  if (!platform::ui::LoadAppResources(QStringLiteral("setup"), &error)) {
    std::fprintf(stderr, "setup: %s\n", error.ToString().toLocal8Bit().constData());
    return 1;
  }

  // A second installer ends at once, showing nothing.
  platform::ui::SingleInstance instance("setup");
  if (instance.Acquire(false) == platform::ui::SingleInstance::Claim::kAnotherRuns) return 1;

  // Systems before 3.12 would need the 3-D controls library, which does not exist here: the
  // installer would end without showing anything. This platform is 3.95.
  if (setup::NeedsCtl3d()) return 1;

  setup::TSetupWin win(
      {.ModulePath = SourceModulePath(platform::GetModuleFileName().value_or(std::string())),
       .Silent = silent});
  QObject::connect(&win, &setup::TSetupWin::Ended, &qt,
                   [](int status) { QApplication::exit(status); });
  win.Start();
  if (!win.HasEnded()) QApplication::exec();
  return win.ExitStatus();
}
