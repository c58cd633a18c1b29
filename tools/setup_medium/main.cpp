// setup_medium: builds the distribution medium, a directory that holds the installer, its
// script and the files the script lists, compressed as SZDD files under DOS names.
//
//   setup_medium --out DIR --inf SCRIPT --program SETUP [--compress FILE]...
//
// SCRIPT is UTF-8 text; it is written as DIR/SETUP.INF in code page 1252 with CR LF line ends.
// SETUP is copied as it is (with its run bits). Each FILE is compressed into DIR under its
// DOS compressed name: the last character replaced by '_' (fmkeep -> fmkee_, FMKEEP.HLP ->
// FMKEEP.HL_), the character kept in the header so the installer restores the name.
// Every name that [Files] lists must then be on the medium, else the build fails.
// [Setup] MinDiskFree is written from what the medium ships: the expanded size of every FILE
// with a margin of a tenth and a megabyte, in kilobytes (the script's 16-bit count; a
// medium too large for it gets the largest count and a warning).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/lz/lz.h"
#include "platform/profile/profile.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "setup_medium: %s\n", text.c_str());
  return 1;
}

bool WriteScript(const fs::path& from, const fs::path& to, std::string* error) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    *error = "cannot read " + from.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string out;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\r\n";
  }
  const std::string ansi = platform::Utf8ToCp1252(out);
  if (platform::Cp1252ToUtf8(ansi) != out) {
    *error = from.string() + " holds characters that code page 1252 cannot write";
    return false;
  }
  const fs::path temp = to.string() + ".new";
  std::ofstream file(temp, std::ios::binary | std::ios::trunc);
  file << ansi;
  file.close();
  std::error_code ec;
  if (!file || (fs::rename(temp, to, ec), ec)) {
    *error = "cannot write " + to.string();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, inf, program;
  std::vector<fs::path> compress;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Fail("missing value after " + arg);
    const fs::path value = argv[++i];
    if (arg == "--out")
      out = value;
    else if (arg == "--inf")
      inf = value;
    else if (arg == "--program")
      program = value;
    else if (arg == "--compress")
      compress.push_back(value);
    else
      return Fail("unknown argument " + arg);
  }
  if (out.empty() || inf.empty() || program.empty())
    return Fail("usage: setup_medium --out DIR --inf SCRIPT --program SETUP [--compress FILE]...");

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) return Fail("cannot make " + out.string() + ": " + ec.message());

  std::string error;
  if (!WriteScript(inf, out / "SETUP.INF", &error)) return Fail(error);

  const fs::path setup_copy = out / program.filename();
  fs::copy_file(program, setup_copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return Fail("cannot copy " + program.string() + ": " + ec.message());
  fs::permissions(setup_copy, fs::status(program).permissions(), ec);

  std::uintmax_t shipped = 0;
  for (const fs::path& file : compress) {
    const fs::path dest = out / platform::lz::CompressedName(file.filename().string());
    const platform::lz::LzResult r = platform::lz::Compress(file, dest);
    if (!r.ok()) return Fail(r.message);
    shipped += fs::file_size(file, ec);
    if (ec) return Fail("cannot read the size of " + file.string() + ": " + ec.message());
  }
  // The installer checks its destination against this figure before it copies anything, so
  // it must cover every file (and an old copy standing beside the new one while it is put in
  // place, for the largest ones: the margin).
  const std::uintmax_t needed_kb = (shipped + shipped / 10 + 1024 * 1024 + 1023) / 1024;
  const std::uintmax_t kb = std::min<std::uintmax_t>(needed_kb, 65535);
  if (kb < needed_kb)
    std::fprintf(stderr,
                 "setup_medium: warning: the files need %ju KB, more than the script's largest "
                 "MinDiskFree (65535)\n",
                 needed_kb);
  if (!platform::WritePrivateProfileString("Setup", "MinDiskFree", std::to_string(kb).c_str(),
                                           (out / "SETUP.INF").string()))
    return Fail("cannot write MinDiskFree into " + (out / "SETUP.INF").string());

  // The script must list only what the medium holds.
  const std::string script = (out / "SETUP.INF").string();
  for (const std::string& key : platform::GetProfileKeyNames("Files", script)) {
    if (!fs::exists(out / key))
      return Fail("SETUP.INF lists " + key + ", which is not on the medium");
  }
  return 0;
}
