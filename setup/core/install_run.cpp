/*
 * Carries out the installation: makes the directories, hands each script entry to the
 * version-aware install and gathers what failed. The free-space check is a separate call that
 * InstallFiles does not make. InstallFiles turns the script's subdirectory paths into full ones in
 * place, and TargetDirectory reads those same fields, so a digit code names a full path only after
 * that step. For the same reason a script goes through InstallFiles once: a second pass would put
 * the destination path in front again.
 */
#include "setup/core/install_run.h"

#include <filesystem>

#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive_info.h"
#include "platform/msgbox/message_box_flags.h"
#include "platform/ver/ver.h"
#include "setup/core/backdrop_geometry.h"
#include "setup/core/setup_texts.h"

namespace setup {

namespace fs = std::filesystem;
namespace ui = platform::ui;

bool HasEnoughSpace(const SetupScript& script) {
  if (script.DestPath.empty()) return false;
  // Drive numbers start at 1 for A: 'C' is 67, so 67 - 64 gives 3.
  const int drive = static_cast<unsigned char>(script.DestPath[0]) - 64;
  const std::int32_t free = platform::GetDiskFreeBytes(drive);
  // Compared as signed 64-bit values, so the -1 of a drive that does not exist stays below a
  // minimum of zero.
  return static_cast<std::int64_t>(free) >= static_cast<std::int64_t>(script.MinDiskFree);
}

bool CheckFreeSpace(const SetupScript& script, bool german, const TInstallPorts& ports) {
  if (HasEnoughSpace(script)) return true;
  if (ports.Report)
    ports.Report(ui::MB_ICONSTOP,
                 NoSpaceText(script.DestPath.substr(0, 2), script.MinDiskFree, german),
                 ui::MB_OK | ui::MB_ICONSTOP);
  return false;
}

std::optional<std::string> TargetDirectory(const FileEntry& e, const SetupScript& script,
                                           const TSetupPaths& paths) {
  switch (e.DestCode) {
    case '0':
      return script.DestPath;
    case 'S':
    case 's':
      return paths.SystemDir;
    case 'W':
    case 'w':
      return paths.WindowsDir;
    default:
      break;
  }
  if (e.DestCode >= '1' && e.DestCode <= '9') {
    // Code '1' is index 0. With two subdirectories, '3' gives index 2, which is out of range and
    // ends as no directory.
    const std::size_t k = static_cast<std::size_t>(e.DestCode - '1');
    if (k < script.SubDirs.size()) return script.SubDirs[k].Path;
  }
  return std::nullopt;
}

platform::Result<> MakeDirectories(const std::string& dos_path) {
  // Each prefix that ends before a backslash, after the drive's own "X:\". A level that is
  // there already fails to be made, and is fine; the first that is still missing after its
  // attempt says why the path cannot be made.
  platform::Result<> first_missing;
  auto level = [&](const std::string& prefix) {
    platform::Result<> made = platform::MakeDosDirectory(prefix);
    // Only the first level found missing is kept, since the failures of deeper levels merely
    // follow from it.
    if (made || !first_missing) return;
    const std::optional<fs::path> host = platform::ToHostPath(prefix);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec)) first_missing = std::move(made);
  };
  // The search starts at 3 to skip the root's backslash: in C:\APPS\FMKEEP it finds position 7 and
  // makes C:\APPS, and the full path is left to the call after the loop.
  for (std::size_t at = dos_path.find('\\', 3); at != std::string::npos;
       at = dos_path.find('\\', at + 1))
    level(dos_path.substr(0, at));
  level(dos_path);
  const std::optional<fs::path> host = platform::ToHostPath(dos_path);
  std::error_code ec;
  // The directory being there now outweighs a failure noted on the way.
  if (host && fs::is_directory(*host, ec)) return {};
  if (!first_missing) return first_missing;
  return platform::Failure(dos_path + ": not a directory");
}

TInstallOutcome InstallFiles(SetupScript& script, const TSetupPaths& paths, bool german,
                             const TInstallPorts& ports) {
  TInstallOutcome out;
  // The script's paths may name several levels (APPS\FMKEEP, DOC\EN): every one is made.
  auto make = [&out](const std::string& dos_path) {
    // A failure is noted and the run goes on, so files bound for other directories are still
    // installed.
    if (platform::Result<> made = MakeDirectories(dos_path); !made)
      out.Unmade.push_back(made.error());
  };
  make(script.DestPath);
  for (SubDirEntry& sub : script.SubDirs) {
    sub.Path = script.DestPath + "\\" + sub.Path;
    make(sub.Path);
  }

  // Looked up once for the whole run; if either has no host path, every entry ends in Failed.
  const std::optional<fs::path> windows = platform::ToHostPath(paths.WindowsDir);
  const std::optional<fs::path> system = platform::ToHostPath(paths.SystemDir);
  for (FileEntry& e : script.Files) {
    if (ports.BarText) ports.BarText(BarText(e.Description));
    const std::optional<std::string> target = TargetDirectory(e, script, paths);
    const std::optional<fs::path> target_host =
        target ? platform::ToHostPath(*target) : std::nullopt;
    const std::optional<fs::path> source =
        platform::ToHostPath(paths.SourceDir + "\\" + e.SourceName);
    if (!target_host || !source || !windows || !system) {
      // Nowhere to put it (an unknown destination code) or nothing to read: not installed.
      out.Failed.push_back(e.DestName);
    } else {
      // The search decides where the file really goes: dest_dir may differ from the entry's own
      // target, so the install below uses the found directories.
      const platform::ver::FindFileResult found =
          platform::ver::FindFile(e.Shared ? platform::ver::VFFF_ISSHAREDFILE : 0, e.DestName,
                                  *windows, *system, *target_host);
      // Returns before the count goes up, so the file in use is in neither Handled nor Failed, and
      // directories and files already in place stay.
      if (found.flags == platform::ver::VFF_FILEINUSE) {
        if (ports.Report)
          ports.Report(ui::MB_ICONSTOP, FileInUseText(e.DestName, german),
                       ui::MB_OK | ui::MB_ICONSTOP);
        out.End = TInstallEnd::kFileInUse;
        out.InUse = e.DestName;
        return out;
      }
      const platform::ver::InstallFileResult r = platform::ver::InstallFile(
          platform::ver::VIFF_FORCEINSTALL, source->filename().string(), e.DestName,
          source->parent_path(), found.dest_dir, found.cur_dir);
      // Removes the temporary copy the install reported leaving behind; an error here is ignored
      // and does not change the entry's result.
      if ((r.flags & platform::ver::VIF_TEMPFILE) && !r.temp_name.empty()) {
        std::error_code ec;
        fs::remove(found.dest_dir / r.temp_name, ec);
      }
      // When the file went to its own target, the script's DOS spelling is kept; otherwise the
      // found directory is translated back, with the target as fallback if it has no DOS path.
      if (!r.installed())
        out.Failed.push_back(e.DestName);
      else
        e.InstalledDir = found.dest_dir == *target_host
                             ? *target
                             : platform::ToDosPath(found.dest_dir).value_or(*target);
    }
    // Failed entries count too, so a finished run ends with Handled equal to the number of
    // entries.
    ++out.Handled;
    if (ports.Done) ports.Done(out.Handled);
    if (ports.Pump) ports.Pump();
  }
  return out;
}

}  // namespace setup
