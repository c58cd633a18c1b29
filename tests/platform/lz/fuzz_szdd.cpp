// Feeds arbitrary bytes to the SZDD reader: header inspection, name and expansion.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/lz/lz.h"

namespace {

// Made once per process and shared by all runs. mkdtemp writes the final name over the X
// characters, so it needs the string's own buffer.
const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_szdd.XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    return std::filesystem::path(templ);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path in = WorkDir() / "INPUT.DA_";
  const std::filesystem::path out = WorkDir() / "out";
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    // With a size of zero, data may be null.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  (void)platform::lz::ExpandedName(in);
  platform::lz::LzResult r = platform::lz::Expand(in, out);
  // A failed expansion leaves nothing; a good one leaves exactly the stored length.
  std::error_code ec;
  // Aborts both ways: success without an output file, and failure with one.
  if (r.ok() != std::filesystem::exists(out, ec)) std::abort();
  if (r.ok()) {
    std::optional<platform::lz::SzddInfo> info = platform::lz::Inspect(in);
    if (!info) std::abort();
    // An uncompressed input is copied as it is, so the output has the input's size.
    const std::uintmax_t expected = info->compressed ? info->length : size;
    if (std::filesystem::file_size(out, ec) != expected) std::abort();
  }
  // A leftover output would make the next failed expansion look as if it had written something.
  std::filesystem::remove(out, ec);
  return 0;
}
