/*
 * Expands SZDD files through libmspack and compresses with the LZSS encoder in CompressBytes.
 * Source opens the input and records its identity; its header is then classified, and the result
 * picks decoding or a plain copy. Both of these rewind the input first, because reading the header
 * moved its position. Expand and Compress write to a TempOutput, and the destination changes only
 * in its Commit; any earlier return removes the temporary file. Failures travel back as LzResult
 * values.
 */
#include "platform/lz/lz.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "platform/codepage/codepage.h"

namespace platform::lz {

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr unsigned char kQbasicMagic[8] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
constexpr std::size_t kSzddHeader = 14;
constexpr std::size_t kQbasicHeader = 12;
constexpr std::uint64_t kMaxLength = 0x7FFFFFFF;  // what decoders accept

// The LZSS parameters of the format.
constexpr int kWindow = 4096;
// Masking wraps a position into the window, which works because kWindow is a power of two.
constexpr int kMask = kWindow - 1;
// The ring position where the first expanded byte goes: 4096 - 16 = 4080.
constexpr int kStart = kWindow - 16;
constexpr int kMinMatch = 3;
// A match stores its length minus kMinMatch in four bits, so the longest is 15 + 3 = 18.
constexpr int kMaxMatch = 18;
// Limits the candidates tried at each position. In a long run of one byte nearly the whole window
// would share a chain.
constexpr int kMaxChain = 256;

std::string ErrnoText(int e) {
  return std::generic_category().message(e);
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

LzResult Fail(LzError error, int e, std::string message) {
  LzResult r;
  r.error = error;
  r.sys_errno = e;
  r.message = std::move(message);
  return r;
}

// Plain range tests keep the process locale out of it, and bytes from 0x80 up never count as
// letters.
bool IsAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsAsciiLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool HasUpper(std::string_view s) {
  return std::any_of(s.begin(), s.end(), IsAsciiUpper);
}
bool HasLower(std::string_view s) {
  return std::any_of(s.begin(), s.end(), IsAsciiLower);
}
char ToLower(char c) {
  return IsAsciiUpper(c) ? char(c - 'A' + 'a') : c;
}
char ToUpper(char c) {
  return IsAsciiLower(c) ? char(c - 'a' + 'A') : c;
}

// A character that may stand in a file name on both sides of the path conversion.
bool IsNameChar(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the 0x20 test without
  // this cast.
  auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u != 0x7F && c != '/' && c != '\\';
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not reach the sign bit
// of an int.
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Returns fewer than N bytes only at end of file, so callers can take a short count as the end. On
// -1, errno tells why.
ssize_t ReadFull(int fd, void* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += std::size_t(r);
  }
  return ssize_t(got);
}

bool WriteFull(int fd, const void* buf, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, static_cast<const char*>(buf) + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied: callers build their error from errno
      // after a false return.
      if (w == 0) errno = EIO;
      return false;
    }
    done += std::size_t(w);
  }
  return true;
}

enum class Kind { kPlain, kSzdd, kDamaged };

// Sorts a file by its first N bytes. Fewer than 8 bytes cannot hold a signature and count as
// plain, while 10 bytes that begin with the SZDD signature are damaged. *INFO is reset first and
// filled only for kSzdd; *WHY is set only for kDamaged.
Kind Classify(const unsigned char* b, std::size_t n, SzddInfo* info, std::string* why) {
  *info = SzddInfo{};
  if (n >= 8 && std::memcmp(b, kSzddMagic, 8) == 0) {
    if (n < kSzddHeader) {
      *why = "its SZDD header is incomplete";
      return Kind::kDamaged;
    }
    if (b[8] != 'A') {
      *why = "its SZDD header names an unknown compression method";
      return Kind::kDamaged;
    }
    info->compressed = true;
    info->stored_char = char(b[9]);
    info->length = Le32(b + 10);
    return Kind::kSzdd;
  }
  if (n >= 8 && std::memcmp(b, kQbasicMagic, 8) == 0) {
    if (n < kQbasicHeader) {
      *why = "its SZDD header is incomplete";
      return Kind::kDamaged;
    }
    // This header has no method byte or name character, so stored_char stays 0 and the length
    // starts at byte 8.
    info->compressed = true;
    info->qbasic = true;
    info->length = Le32(b + 8);
    return Kind::kSzdd;
  }
  return Kind::kPlain;
}

// An open source file, closed on scope exit.
class Source {
 public:
  ~Source() {
    if (fd_ >= 0) ::close(fd_);
  }
  LzResult Open(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      return Fail(LzError::kCannotOpenSource, errno,
                  "cannot open " + Quoted(path) + ": " + ErrnoText(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
      return Fail(LzError::kCannotOpenSource, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                  "cannot read " + Quoted(path) + ": not a regular file");
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = std::uint64_t(st.st_size);
    return {};
  }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  // Compares device and inode rather than paths, so another spelling, a symbolic link or a hard
  // link to the source is recognised too. A path that does not exist is never the same.
  bool SameAs(const fs::path& other) const {
    struct stat st {};
    return ::stat(other.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  }

 private:
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::uint64_t size_ = 0;
};

// A temporary file beside the target, renamed over it by Commit and removed otherwise.
class TempOutput {
 public:
  ~TempOutput() {
    if (fd_ >= 0) ::close(fd_);
    // temp_ is non-empty only between a successful Create and a successful Commit, so a finished
    // output is not unlinked.
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  LzResult Create(const fs::path& target) {
    target_ = target;
    fs::path dir = target.parent_path();
    // A bare file name has an empty parent path, which means the current directory.
    if (dir.empty()) dir = ".";
    std::random_device rd;
    std::mt19937_64 gen((std::uint64_t(rd()) << 32) ^ rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%06x", unsigned(gen() & 0xFFFFFF));
      // The temporary file shares the target's directory so that the rename stays on one file
      // system. For "A.TXT" the name has the form ".A.TXT.01ab9f".
      fs::path candidate = dir / ("." + target.filename().string() + suffix);
      // 0666 so that the process's umask decides, as for any new file.
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        temp_ = candidate;
        return {};
      }
      // Only a name clash is worth another random suffix; any other error would come back on each
      // attempt.
      if (errno != EEXIST)
        return Fail(LzError::kCannotCreateDest, errno,
                    "cannot create a file in " + Quoted(dir) + ": " + ErrnoText(errno));
    }
    return Fail(LzError::kCannotCreateDest, EEXIST,
                "cannot create a temporary file in " + Quoted(dir));
  }
  int fd() const { return fd_; }
  // Syncs and closes before renaming, so data that could not be stored is noticed while the old
  // destination is still in place. The first error is the one reported. Call it once, after the
  // last write.
  LzResult Commit() {
    int e = 0;
    if (::fsync(fd_) != 0) e = errno;
    if (::close(fd_) != 0 && e == 0) e = errno;
    // Cleared even when close failed, so that the destructor does not close the descriptor a
    // second time.
    fd_ = -1;
    if (e == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) e = errno;
    if (e != 0)
      return Fail(LzError::kWriteDest, e, "cannot write " + Quoted(target_) + ": " + ErrnoText(e));
    // From here the file belongs to the caller. On the error path temp_ stays set and the
    // destructor removes the file.
    temp_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  fs::path temp_;
  fs::path target_;
};

// libmspack reaches files only through this table. The "file names" we pass it are pointers
// to Stream objects, so it works on our descriptors and the output is held to the length the
// header promises (a corrupt file cannot make it write more).
struct Stream {
  int fd = -1;
  bool output = false;
  std::uint64_t done = 0;
  std::uint64_t limit = 0;
  bool overflow = false;
  int err = 0;
  std::vector<char> pending;  // output not yet written: the decoder hands it over byte by byte

  // Writes out what is pending and records errno in err on failure. SysWrite calls it when the
  // buffer is full, and Decode once more for the remainder.
  bool Flush() {
    if (!pending.empty() && !WriteFull(fd, pending.data(), pending.size())) {
      err = errno;
      return false;
    }
    pending.clear();
    return true;
  }
};

constexpr std::size_t kOutputBuffer = 1 << 16;

Stream* AsStream(mspack_file* f) {
  return reinterpret_cast<Stream*>(f);
}

// NAME is a Stream pointer in disguise, and the returned handle is the same pointer. Input is
// rewound because ReadHeader has already consumed up to 14 bytes. Output is not moved, so writing
// starts at the descriptor's current position.
mspack_file* SysOpen(mspack_system*, const char* name, int mode) {
  auto* s = reinterpret_cast<Stream*>(const_cast<char*>(name));
  if (!s->output) {
    if (mode != MSPACK_SYS_OPEN_READ || ::lseek(s->fd, 0, SEEK_SET) != 0) return nullptr;
  } else if (mode != MSPACK_SYS_OPEN_WRITE) {
    return nullptr;
  }
  return reinterpret_cast<mspack_file*>(s);
}

// The descriptors belong to Decode's caller, so the library's close must leave them open.
void SysClose(mspack_file*) {}

int SysRead(mspack_file* f, void* buf, int bytes) {
  Stream* s = AsStream(f);
  if (bytes < 0) return -1;
  ssize_t r = ReadFull(s->fd, buf, std::size_t(bytes));
  // The library sees only -1; the errno kept here lets Decode tell a read error from damaged data.
  if (r < 0) s->err = errno;
  return int(r);
}

int SysWrite(mspack_file* f, void* buf, int bytes) {
  Stream* s = AsStream(f);
  if (bytes < 0) return -1;
  // Refuses the whole block that would pass the limit. With a limit of 100 and 100 bytes done, one
  // more byte sets overflow and stops the decoder.
  if (s->done + std::uint64_t(bytes) > s->limit) {
    s->overflow = true;
    return -1;
  }
  const char* p = static_cast<const char*>(buf);
  s->pending.insert(s->pending.end(), p, p + bytes);
  if (s->pending.size() >= kOutputBuffer && !s->Flush()) return -1;
  // Counts accepted bytes, including those still pending, so Decode must flush before it relies on
  // this total.
  s->done += std::uint64_t(bytes);
  return bytes;
}

int SysSeek(mspack_file* f, off_t offset, int mode) {
  int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
               : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
               : mode == MSPACK_SYS_SEEK_END ? SEEK_END
                                             : -1;
  if (whence < 0) return -1;
  return ::lseek(AsStream(f)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t SysTell(mspack_file* f) {
  return ::lseek(AsStream(f)->fd, 0, SEEK_CUR);
}

void SysMessage(mspack_file*, const char*, ...) {}  // the library's chatter is not ours to show

void* SysAlloc(mspack_system*, std::size_t bytes) {
  return std::malloc(bytes);
}
void SysFree(void* p) {
  std::free(p);
}
// The library passes the source first, while memmove takes the destination first.
void SysCopy(void* src, void* dst, std::size_t bytes) {
  std::memmove(dst, src, bytes);
}

// One table serves all calls, since it holds no state of its own: whatever belongs to one
// expansion lives in the Stream objects. The entries follow the field order of mspack_system, and
// its last field must be null.
mspack_system* System() {
  static mspack_system sys = {SysOpen,    SysClose, SysRead, SysWrite, SysSeek, SysTell,
                              SysMessage, SysAlloc, SysFree, SysCopy,  nullptr};
  return &sys;
}

// Runs the decoder over two Stream objects and turns the outcome into one result. The Streams' own
// errors are checked before the library's code, because the library would report a full disk
// merely as a failed write.
LzResult Decode(const fs::path& src, int in_fd, int out_fd, const SzddInfo& info) {
  Stream in;
  in.fd = in_fd;
  Stream out;
  out.fd = out_fd;
  out.output = true;
  out.limit = info.length;
  out.pending.reserve(kOutputBuffer);
  msszdd_decompressor* d = mspack_create_szdd_decompressor(System());
  if (!d) return Fail(LzError::kReadSource, ENOMEM, "out of memory expanding " + Quoted(src));
  int err =
      d->decompress(d, reinterpret_cast<const char*>(&in), reinterpret_cast<const char*>(&out));
  mspack_destroy_szdd_decompressor(d);
  // Up to 65535 bytes may still be pending. A failure here sets out.err, which is checked below,
  // so the return value is not needed.
  if (err == MSPACK_ERR_OK) out.Flush();

  if (in.err)
    return Fail(LzError::kReadSource, in.err,
                "cannot read " + Quoted(src) + ": " + ErrnoText(in.err));
  if (out.err) return Fail(LzError::kWriteDest, out.err, "cannot write: " + ErrnoText(out.err));
  if (out.overflow)
    return Fail(LzError::kDamaged, 0,
                Quoted(src) + " is damaged: it holds more data than its header's " +
                    std::to_string(info.length) + " bytes");
  if (err == MSPACK_ERR_NOMEMORY)
    return Fail(LzError::kReadSource, ENOMEM, "out of memory expanding " + Quoted(src));
  // The decoder stops quietly at the end of its input, so a cut file shows only as a short
  // output.
  if (err != MSPACK_ERR_OK || out.done != info.length)
    return Fail(LzError::kDamaged, 0,
                Quoted(src) + " is damaged or truncated: it expands to " +
                    std::to_string(out.done) + " of " + std::to_string(info.length) + " bytes");
  LzResult r;
  r.bytes = out.done;
  return r;
}

// Copies the input from its first byte, including the bytes ReadHeader took for a header.
LzResult Copy(const fs::path& src, int in_fd, int out_fd) {
  if (::lseek(in_fd, 0, SEEK_SET) != 0)
    return Fail(LzError::kReadSource, errno,
                "cannot read " + Quoted(src) + ": " + ErrnoText(errno));
  std::vector<char> buf(1 << 16);
  LzResult r;
  for (;;) {
    ssize_t n = ReadFull(in_fd, buf.data(), buf.size());
    if (n < 0)
      return Fail(LzError::kReadSource, errno,
                  "cannot read " + Quoted(src) + ": " + ErrnoText(errno));
    if (n == 0) break;
    if (!WriteFull(out_fd, buf.data(), std::size_t(n)))
      return Fail(LzError::kWriteDest, errno, "cannot write: " + ErrnoText(errno));
    r.bytes += std::uint64_t(n);
  }
  return r;
}

// Reads the header of SRC, open as IN, into *INFO; an error when it cannot be read or is damaged.
LzResult ReadHeader(const fs::path& src, const Source& in, SzddInfo* info) {
  unsigned char head[kSzddHeader];
  // A short count is no error here: Classify decides whether N bytes are enough.
  ssize_t n = ReadFull(in.fd(), head, sizeof head);
  if (n < 0)
    return Fail(LzError::kReadSource, errno,
                "cannot read " + Quoted(src) + ": " + ErrnoText(errno));
  std::string why;
  if (Classify(head, std::size_t(n), info, &why) == Kind::kDamaged)
    return Fail(LzError::kDamaged, 0, Quoted(src) + " is damaged: " + why);
  return {};
}

// Expands (or copies) SRC, open as IN with the header INFO, to OUT_FD.
LzResult ExpandOpen(const fs::path& src, const Source& in, const SzddInfo& info, int out_fd) {
  return info.compressed ? Decode(src, in.fd(), out_fd, info) : Copy(src, in.fd(), out_fd);
}

// The name FILE expands to, given its header INFO.
std::string ExpandedNameOf(const fs::path& file, const SzddInfo& info) {
  std::string name = file.filename().string();
  return info.compressed ? ExpandedNameFor(name, info.stored_char) : name;
}

// The character to store for SRC_NAME compressed under DST_NAME, 0 for none.
char StoredCharFor(std::string_view src_name, std::string_view dst_name) {
  // A character is stored only when '_' took its place, so the names must be equally long.
  // "README" compressed as "README_" stores none.
  if (src_name.empty() || dst_name.size() != src_name.size() || dst_name.back() != '_') return 0;
  if (!AsciiEqualNoCase(src_name.substr(0, src_name.size() - 1),
                        dst_name.substr(0, dst_name.size() - 1)))
    return 0;
  char c = src_name.back();
  if (!IsNameChar(c) || static_cast<unsigned char>(c) >= 0x80) return 0;
  // "Readme.txt" to "README.TX_" stores 'T', while "readme.txt" to "readme.tx_" stores 't'.
  return HasLower(dst_name) ? c : ToUpper(c);
}

}  // namespace

std::optional<SzddInfo> Inspect(const fs::path& file, LzResult* result_error) {
  Source in;
  SzddInfo info;
  LzResult r = in.Open(file);
  if (r.ok()) r = ReadHeader(file, in, &info);
  if (r.ok()) return info;
  if (result_error) *result_error = r;
  return std::nullopt;
}

// Falls back to the unchanged name whenever the result would not be usable as a file name. For
// example, "_" with no stored character would become empty, and "._" would become ".".
std::string ExpandedNameFor(std::string_view name, char stored_char) {
  std::string keep(name);
  if (name.empty() || name.back() != '_') return keep;
  std::string base(name.substr(0, name.size() - 1));
  std::string result = base;
  if (stored_char != 0) {
    // A character that would make a path of the name (or hide in it) is not taken.
    if (!IsNameChar(stored_char)) return keep;
    // "setup.ex_" with 'E' gives "setup.exe". "SETUP.EX_" and "Setup.ex_" take the stored
    // character as it is.
    result += HasLower(base) && !HasUpper(base) ? ToLower(stored_char) : stored_char;
  }
  if (result.empty() || result == "." || result == "..") return keep;
  return result;
}

std::optional<std::string> ExpandedName(const fs::path& file) {
  std::optional<SzddInfo> info = Inspect(file);
  if (!info) return std::nullopt;
  return ExpandedNameOf(file, *info);
}

std::string CompressedName(std::string_view name) {
  if (name.empty()) return "_";
  auto last = static_cast<unsigned char>(name.back());
  // Replacing the last byte of a multi-byte character would leave a broken name. With '_' appended
  // no character is stored, and ExpandedNameFor just drops the '_' again.
  if (last < 0x20 || last >= 0x7F) return std::string(name) + "_";
  return std::string(name.substr(0, name.size() - 1)) + "_";
}

LzResult ExpandInto(const fs::path& src, int fd) {
  Source in;
  if (LzResult r = in.Open(src); !r.ok()) return r;
  SzddInfo info;
  if (LzResult r = ReadHeader(src, in, &info); !r.ok()) return r;
  return ExpandOpen(src, in, info, fd);
}

// Works out the target, rules out the source itself, then expands into a temporary file and
// commits it. The header is read before the target is known because the name inside a directory
// depends on it.
LzResult Expand(const fs::path& src, const fs::path& dst) {
  Source in;
  if (LzResult r = in.Open(src); !r.ok()) return r;
  SzddInfo info;
  // A bad header is told at once when the output's name depends on it, else where the
  // expansion would start.
  const LzResult header = ReadHeader(src, in, &info);
  fs::path target = dst;
  std::error_code ec;
  if (fs::is_directory(dst, ec)) {
    if (!header.ok()) return header;
    target = dst / ExpandedNameOf(src, info);
  }
  // Checked once the final name is known, since DST may be the directory that holds the source.
  if (in.SameAs(target))
    return Fail(LzError::kSameFile, 0, "cannot expand " + Quoted(src) + " over itself");
  TempOutput out;
  if (LzResult r = out.Create(target); !r.ok()) return r;
  if (!header.ok()) return header;
  LzResult r = ExpandOpen(src, in, info, out.fd());
  if (!r.ok()) {
    // Decode and Copy know only a descriptor, so their write errors lack the file name; the
    // message is rebuilt here from the saved errno.
    if (r.error == LzError::kWriteDest)
      r.message = "cannot write " + Quoted(target) + ": " + ErrnoText(r.sys_errno);
    return r;
  }
  if (LzResult c = out.Commit(); !c.ok()) return c;
  r.written = target;
  return r;
}

// Greedy LZSS encoder: at each position it takes the longest match found, else a literal byte.
// BYTES must not exceed kMaxLength, which Compress checks. Empty input gives just the 14-byte
// header. Eighteen spaces give 17 bytes: the header, a flag byte of 0 and one pair, EF FF, that
// copies from the prefilled window.
std::string CompressBytes(std::string_view bytes, char stored_char) {
  const std::size_t in_size = bytes.size();
  std::string out;
  // The worst case is all literals: one byte each, plus a flag byte for every eight begun.
  out.reserve(kSzddHeader + in_size + in_size / 8 + 2);
  out.append(reinterpret_cast<const char*>(kSzddMagic), 8);
  out.push_back('A');
  out.push_back(stored_char);
  const auto len = std::uint32_t(in_size);
  for (int i = 0; i < 4; ++i) out.push_back(char((len >> (8 * i)) & 0xFF));

  // The decoder's window starts filled with spaces; we model it as kWindow-1 spaces before
  // the data, so a match may reach back into them like into any earlier byte.
  constexpr std::int64_t kPrefix = kWindow - 1;
  std::vector<unsigned char> buf(std::size_t(kPrefix) + in_size, ' ');
  std::memcpy(buf.data() + kPrefix, bytes.data(), in_size);
  const auto n = std::int64_t(buf.size());

  // head holds the newest position for each hash and prev links it to the older ones, with -1 as
  // the end. prev is a ring of kWindow entries, so a link is valid only while its position is less
  // than kWindow behind.
  std::vector<std::int64_t> head(1 << 16, -1);
  std::vector<std::int64_t> prev(kWindow, -1);
  auto hash = [&](std::int64_t i) {
    std::uint32_t k = std::uint32_t(buf[i]) << 16 | std::uint32_t(buf[i + 1]) << 8 | buf[i + 2];
    // Spreads the three bytes over 16 bits, the size of head. Collisions do no harm, because
    // candidates are compared byte by byte.
    return (k * 2654435761u) >> 16;
  };
  auto insert = [&](std::int64_t i) {
    // The last two positions have no three bytes to hash.
    if (i + 2 >= n) return;
    std::uint32_t h = hash(i);
    prev[std::size_t(i & kMask)] = head[h];
    head[h] = i;
  };
  // Entering the spaces first lets the very first data bytes find a match.
  for (std::int64_t i = 0; i < kPrefix; ++i) insert(i);

  std::size_t flag_pos = 0;
  int bit = 0;
  std::int64_t cur = kPrefix;
  while (cur < n) {
    // A flag byte goes ahead of each group of up to eight items and is filled in as they are
    // written, lowest bit first: 1 for a literal, 0 for a match.
    if (bit == 0) {
      flag_pos = out.size();
      out.push_back(0);
    }
    const std::int64_t max_len = std::min<std::int64_t>(kMaxMatch, n - cur);
    std::int64_t best_len = 0;
    std::int64_t best = -1;
    // This also guarantees that hash(cur) has three bytes to read.
    if (max_len >= kMinMatch) {
      std::int64_t cand = head[hash(cur)];
      int chain = kMaxChain;
      // The distance test comes before the prev lookup because an older slot may have been
      // overwritten. It allows distances up to 4095.
      while (cand >= 0 && cur - cand < kWindow && chain-- > 0) {
        // A candidate that differs at best_len cannot beat the best so far, so the full comparison
        // is skipped. best_len is below max_len here, which keeps the index inside buf.
        if (buf[cand + best_len] == buf[cur + best_len]) {
          std::int64_t l = 0;
          while (l < max_len && buf[cand + l] == buf[cur + l]) ++l;
          // Only a strictly longer match replaces the best, so equal lengths keep the nearest one.
          // A match may run past cur into the bytes it produces, as in a run of one character.
          if (l > best_len) {
            best_len = l;
            best = cand;
            if (l == max_len) break;
          }
        }
        cand = prev[std::size_t(cand & kMask)];
      }
    }
    if (best_len >= kMinMatch) {
      // Turns a buffer index into a ring position. A 5-byte match on the first data byte has
      // position 4080 (0xFF0) and is written as F0 F2: the low eight bits, then the high four bits
      // beside 5 - 3 = 2.
      const auto pos = std::uint32_t((kStart + (best - kPrefix)) & kMask);
      out.push_back(char(pos & 0xFF));
      out.push_back(char(((pos >> 4) & 0xF0) | std::uint32_t(best_len - kMinMatch)));
      // Positions inside the match are entered too, so later matches can start in the middle of
      // it.
      for (std::int64_t k = 0; k < best_len; ++k) insert(cur + k);
      cur += best_len;
    } else {
      out[flag_pos] = char(out[flag_pos] | (1 << bit));
      out.push_back(char(buf[cur]));
      insert(cur);
      ++cur;
    }
    bit = (bit + 1) & 7;
  }
  return out;
}

// Builds the whole image in memory before creating any output, so read errors and a source that is
// its own target are reported with no temporary file made.
LzResult Compress(const fs::path& src, const fs::path& dst) {
  Source in;
  if (LzResult r = in.Open(src); !r.ok()) return r;
  // Tested before the buffer is allocated, and it keeps the length within the header's 32-bit
  // field.
  if (in.size() > kMaxLength)
    return Fail(LzError::kTooLarge, EFBIG,
                "cannot compress " + Quoted(src) + ": larger than 2147483647 bytes");
  std::string data(in.size(), '\0');
  ssize_t n = ReadFull(in.fd(), data.data(), data.size());
  if (n < 0)
    return Fail(LzError::kReadSource, errno,
                "cannot read " + Quoted(src) + ": " + ErrnoText(errno));
  data.resize(std::size_t(n));  // a file that shrank while we read it

  const std::string src_name = src.filename().string();
  fs::path target = dst;
  std::error_code ec;
  if (fs::is_directory(dst, ec)) target = dst / CompressedName(src_name);
  if (in.SameAs(target))
    return Fail(LzError::kSameFile, 0, "cannot compress " + Quoted(src) + " over itself");

  // Uses the target's final name, because the stored character depends on how that name differs
  // from the source's.
  const std::string image =
      CompressBytes(data, StoredCharFor(src_name, target.filename().string()));
  TempOutput out;
  if (LzResult r = out.Create(target); !r.ok()) return r;
  if (!WriteFull(out.fd(), image.data(), image.size()))
    return Fail(LzError::kWriteDest, errno,
                "cannot write " + Quoted(target) + ": " + ErrnoText(errno));
  if (LzResult c = out.Commit(); !c.ok()) return c;
  LzResult r;
  r.written = target;
  // The size of the compressed file with its header, not of the source.
  r.bytes = image.size();
  return r;
}

}  // namespace platform::lz
