#pragma once
// SZDD files, the compressed format of the old LZ expansion library and of COMPRESS.EXE.
//
// An SZDD file is a 14-byte header ("SZDD" 88 F0 27 33, the method 'A', the last character of
// the original name, the expanded length as 32-bit little-endian) followed by LZSS data. The
// QBasic variant ("SZ " 88 F0 27 33 D1, 12-byte header, no name character) is expanded too.
// Anything else is an uncompressed file and is copied as it is.
//
// All paths are host paths. Expansion is libmspack's; the encoder is ours. Every output goes
// to a temporary file beside the destination and is renamed into place only when complete,
// so a failed call leaves nothing behind and never touches an existing destination.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::lz {

enum class LzError {
  kNone = 0,
  kCannotOpenSource,  // missing, unreadable or not a regular file
  kReadSource,        // read error while reading the source
  kDamaged,           // SZDD header incomplete or unknown, or data that does not decode to the
                      // stored length (a truncated or corrupt file)
  kTooLarge,          // source too large for the format (more than 2^31-1 bytes)
  kCannotCreateDest,  // the temporary output could not be made (directory missing, no access)
  kWriteDest,         // writing, syncing or renaming the output failed (e.g. disk full)
  kSameFile,          // the output would replace the input
};

struct LzResult {
  LzError error = LzError::kNone;
  int sys_errno = 0;              // errno of a failed system call, else 0
  std::string message;            // for people: what failed, with the file name
  std::filesystem::path written;  // the file made (when ok)
  std::uint64_t bytes = 0;        // bytes written to the output

  [[nodiscard]] bool ok() const { return error == LzError::kNone; }
};

// What a file's first bytes say about it.
struct SzddInfo {
  bool compressed = false;  // an SZDD (or QBasic SZDD) file
  bool qbasic = false;
  char stored_char = 0;      // the name's missing last character; 0 when none is stored
  std::uint32_t length = 0;  // expanded length (compressed files only)
};

// Reads FILE's header. An SZDD signature with an incomplete or unknown header is kDamaged.
// Returns the error in RESULT_ERROR when given.
[[nodiscard]] std::optional<SzddInfo> Inspect(const std::filesystem::path& file,
                                              LzResult* result_error = nullptr);

// The name (no directory) a file gets when expanded. For a compressed file whose name ends in
// '_', the '_' is replaced by the stored character, or dropped when none is stored (names
// made by appending '_'); when the rest of the name has lower-case letters and no upper-case
// ones, the character is put in lower case. Any other file keeps its name.
// nullopt when the file cannot be read or is a damaged SZDD file.
[[nodiscard]] std::optional<std::string> ExpandedName(const std::filesystem::path& file);

// The naming rule alone: NAME of a compressed file whose header stores STORED_CHAR.
std::string ExpandedNameFor(std::string_view name, char stored_char);

// The DOS-style compressed name: the last character replaced by '_' ("FMKEEP.EXE" ->
// "FMKEEP.EX_"). A name ending in a byte that is not printable ASCII gets '_' appended.
std::string CompressedName(std::string_view name);

// Expands SRC (or copies it when it is not compressed) to DST. When DST is an existing
// directory the output goes into it under ExpandedName(SRC).
LzResult Expand(const std::filesystem::path& src, const std::filesystem::path& dst);

// Expands (or copies) SRC to the open, writable descriptor FD at its current position; FD is
// neither synced nor closed. On failure some bytes may have been written: callers write to a
// temporary file they throw away.
LzResult ExpandInto(const std::filesystem::path& src, int fd);

// Compresses SRC to DST as an SZDD file. When DST is an existing directory the output goes
// into it under CompressedName(SRC's name). The header stores SRC's last name character when
// DST's name is SRC's with that character replaced by '_' (compared without regard to case;
// stored in upper case when DST's name has no lower-case letters), else no character.
LzResult Compress(const std::filesystem::path& src, const std::filesystem::path& dst);

// Compresses BYTES in memory to a complete SZDD file image storing STORED_CHAR.
std::string CompressBytes(std::string_view bytes, char stored_char);

}  // namespace platform::lz
