/*
 * Finds out whether the BBS directory can be written to, and tries drive remapping when it cannot.
 * CheckBbsAccess tests the directory as configured, then with its drive letter translated, then
 * once more after the user has been through the remapping dialog; if that fails too, it ends the
 * program. Each attempt works on program.BbsDir in place, so the spelling that succeeded stays
 * there for later use.
 */
#include "fmkeep/app/bbs_access.h"

#include "fmkeep/app/curator_app.h"
#include "fmkeep/app/main_window_hooks.h"
#include "fmkeep/app/remap_dlg.h"
#include "fmkeep/model/exit_status.h"
#include "fmkeep/model/ini_settings.h"
#include "fmkeep/model/texts.h"
#include "platform/dosfs/dos_file.h"
#include "platform/ui/beep.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait_cursor.h"

namespace fmkeep {

using namespace platform;

// Tests by really creating a file, so any failure to create it counts as not writable. The test
// name is appended as it stands, with no separator added here.
bool CanWriteDir(std::string_view dos_dir) {
  ui::TWaitCursor wait(ui::Hourglass());
  std::string file(dos_dir);
  file += kTestFileName;
  FileHandle handle = CreateDosFile(file);
  if (!handle) return false;
  // The directory took a file: that answers the question, whatever its removal does.
  (void)handle.Close();
  (void)DeleteDosFile(file);
  return true;
}

// Position 0 of the map stands for A, 1 for B and so on: with the map "ABE", "C:\BBS" looks up
// index 2 and becomes "E:\BBS". Every drive in the path is handled, each once per call, so a map
// that swaps two letters works. Letters beyond the map's end, or mapped to something other than A
// to Z, stay unchanged.
void TranslateDrives(std::string& path, std::string_view map) {
  for (std::size_t at = path.find(":\\"); at != std::string::npos; at = path.find(":\\", at + 2)) {
    if (at == 0) continue;
    const char letter = path[at - 1];
    if (letter < 'A' || letter > 'Z') continue;
    const std::size_t index = static_cast<std::size_t>(letter - 'A');
    if (index >= map.size()) continue;
    const char to = map[index];
    if (to >= 'A' && to <= 'Z') path[at - 1] = to;
  }
}

void RemapDrives(std::string& path, const std::string& ini_host_path) {
  TranslateDrives(path, TIniSettings(ini_host_path).DriveMap());
}

namespace {

void Warn(TCuratorApp& app, TText text) {
  ui::MessageBeep(ui::MB_ICONEXCLAMATION);
  ui::MessageBox(app.DialogOwner(), Text(text, app.Program().UseGerman),
                 ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

}  // namespace

bool CheckBbsAccess(TCuratorApp& app) {
  TProgramState& program = app.Program();
  std::string dirs = program.ScreenDirs;
  // TranslateDrives recognises only capital drive letters, so the path is raised to upper case
  // first; characters outside a to z are left alone.
  for (char& c : dirs) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Only the first entry of the list counts, without its trailing backslash: "c:\bbs\;d:\x" gives
  // "C:\BBS".
  std::string bbs = dirs.substr(0, dirs.find(';'));
  if (!bbs.empty() && bbs.back() == '\\') bbs.pop_back();
  program.BbsDir = bbs;
  if (CanWriteDir(program.BbsDir)) return true;

  RemapDrives(program.BbsDir, program.IniPath);
  if (CanWriteDir(program.BbsDir)) return true;

  Warn(app, TText::kBbsCheckRemap);
  {
    TRemapDlg dialog(app.DialogOwner(), program);
    dialog.Execute();  // OK or Cancel: the map as it now stands is tried either way
  }
  RemapDrives(program.BbsDir, program.IniPath);
  if (CanWriteDir(program.BbsDir)) return true;

  Warn(app, TText::kBbsCheckConfig);
  if (TMainWindowHooks* hooks = app.Hooks()) hooks->CloseMainWindow();
  // A window that was never shown does not end the program by closing.
  app.EndProgram(kExitFailure);
  return false;
}

}  // namespace fmkeep
