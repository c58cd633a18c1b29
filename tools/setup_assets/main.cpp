// setup_assets OUTPUT_DIR: writes the installer's icons (icons/ under OUTPUT_DIR). The
// results are kept in setup/resources/; run the target setup_assets_update after changing a
// picture here.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/setup_assets/pictures.h"

namespace {

bool Write(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "setup_assets: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: setup_assets OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  bool ok = Write(out / "icons/setup.ico", setupassets::MakeIco(setupassets::ProgramIcon()));
  for (int f = 0; f <= 8; ++f)
    ok &= Write(out / ("icons/disk" + std::to_string(f) + ".ico"),
                setupassets::MakeIco(setupassets::DisketteFrame(f)));
  for (int f = 0; f <= 1; ++f)
    ok &= Write(out / ("icons/drive" + std::to_string(f) + ".ico"),
                setupassets::MakeIco(setupassets::DriveFrame(f)));
  return ok ? 0 : 1;
}
