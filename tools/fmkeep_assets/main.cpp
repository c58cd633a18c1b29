// fmkeep_assets OUTPUT_DIR: writes the pictures and sounds of the Forumkeeper's resources
// (icons/, bitmaps/, sounds/ under OUTPUT_DIR). The results are kept in fmkeep/resources/;
// run the target fmkeep_assets_update after changing a picture or sound here.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/fmkeep_assets/image_files.h"
#include "tools/fmkeep_assets/pictures.h"
#include "tools/fmkeep_assets/sounds.h"

namespace {

// Makes the file's directory when needed and replaces any old content. A directory that cannot be
// made is noticed when the stream fails to open.
bool Write(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the test below also catches a disk that fills up
  // at the very end.
  out.close();
  if (!out) {
    std::fprintf(stderr, "fmkeep_assets: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fmkeep_assets OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // Combined with &=, which evaluates its right side regardless: after one failed file the others
  // are still written, and the exit status becomes 1.
  bool ok = true;

  // MakeIco takes pointers, so the canvases need names that outlive the call. The 32-pixel image
  // comes first in the file.
  const assets::Canvas icon32 = assets::ProgramIcon(32), icon16 = assets::ProgramIcon(16);
  ok &= Write(out / "icons/fmkeep.ico", assets::MakeIco({&icon32, &icon16}));
  // Frames count from 1, as WandFrame derives the wand's angle from frame - 1: 0 degrees for the
  // first, 42 for the eighth.
  for (int frame = 1; frame <= 8; ++frame) {
    const assets::Canvas c = assets::WandFrame(frame);
    ok &= Write(out / ("icons/wand" + std::to_string(frame) + ".ico"), assets::MakeIco({&c}));
  }
  // Runs in step with names, so both need the same length and order: '!' gives warning.ico, '1'
  // gives count1.ico, and the blank at the end, for which WarningIcon draws no mark, gives
  // warning_empty.ico.
  const std::string marks = "!123456789 ";
  const char* const names[] = {"warning", "count1", "count2", "count3", "count4",       "count5",
                               "count6",  "count7", "count8", "count9", "warning_empty"};
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const assets::Canvas c = assets::WarningIcon(marks[i]);
    ok &= Write(out / (std::string("icons/") + names[i] + ".ico"), assets::MakeIco({&c}));
  }
  const assets::Logo logo = assets::AboutLogo();
  // The logo brings its own palette, which has to go with its image, as the pixels are indices
  // into it.
  ok &= Write(out / "bitmaps/zovevor.bmp", assets::MakeBmp8(logo.image, logo.palette));
  ok &= Write(out / "sounds/alert.wav", assets::AlertSound());
  ok &= Write(out / "sounds/about.wav", assets::AboutSound());
  return ok ? 0 : 1;
}
