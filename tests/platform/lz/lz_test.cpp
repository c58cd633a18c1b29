/*
 * Exercises the SZDD compressor and expander in three ways: round trips through our own code,
 * files exchanged with mscompress and msexpand, and the szdd command run as a child process. Make
 * builds contents from fixed seeds, so a rerun of the same build sees the same bytes. Put writes
 * inputs into the fixture's temporary home, and Entries shows whether a call left anything else
 * there. The peer programs are looked up through PATH, the szdd command in ZEL_BIN_DIR.
 */
#include "platform/lz/lz.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using platform::lz::LzError;
using zeltest::ReadFile;
using zeltest::WriteFile;

namespace {

// The C++ standard fixes the output of mt19937, so one seed gives the same bytes with any library.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen() & 0xFF);
  return s;
}

// Ten short words in random order give plenty of matches. The loop overshoots by part of a word,
// and the resize cuts it back to exactly N bytes.
std::string Text(std::size_t n) {
  static const char* words[] = {"message ", "conference ", "subject ", "Re: ", "the ",
                                "BBS ",     "sysop ",      "\r\n",     "    ", "2024 "};
  std::mt19937 gen(7);
  std::string s;
  while (s.size() < n) s += words[gen() % 10];
  s.resize(n);
  return s;
}

// A file image whose bytes mix runs, repeats at every distance and noise.
std::string Mixed(std::size_t n) {
  std::string s;
  std::mt19937 gen(11);
  // Counts bytes, not steps, because a step may add nothing, as when gen() % 40 is 0.
  while (s.size() < n) {
    switch (gen() % 4) {
      case 0:
        s.append(gen() % 40, char(gen() & 0xFF));
        break;
      case 1:
        if (!s.empty()) {
          // The distance back is at most the current size, so the start stays in range: with 10
          // bytes it is 0 to 9. Distances go up to 5000, so some repeats lie beyond a 4096-byte
          // window and cannot become matches.
          std::size_t from = s.size() - 1 - gen() % std::min<std::size_t>(s.size(), 5000);
          std::size_t len = gen() % 30;
          // Copied byte by byte because the source may run into the bytes being added: starting at
          // the last byte with a length of 5 repeats that byte five times.
          for (std::size_t i = 0; i < len; ++i) s.push_back(s[from + i]);
        }
        break;
      // Takes the values 2 and 3, so about half of the steps add noise.
      default:
        s += RandomBytes(gen() % 20, unsigned(gen()));
    }
  }
  s.resize(n);
  return s;
}

enum class Content { kRandom, kText, kZeros, kSpaces, kMixed };

std::string Make(Content c, std::size_t n) {
  switch (c) {
    case Content::kRandom:
      return RandomBytes(n, unsigned(n) + 1);
    case Content::kText:
      return Text(n);
    case Content::kZeros:
      return std::string(n, '\0');
    case Content::kSpaces:
      return std::string(n, ' ');
    case Content::kMixed:
      return Mixed(n);
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return {};
}

struct ContentCase {
  const char* name;
  Content content;
  std::size_t size;
};
// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const ContentCase& c, std::ostream* os) {
  *os << c.name;
}

struct Ran {
  // The initial -1 also stands when the pipe cannot be made, as RAN is then returned untouched.
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string err;  // what it wrote to stderr
};

// Runs ARGV in DIR with stdin/stdout redirected to files when given.
Ran RunProgram(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& in = {},
               const fs::path& out = {}) {
  Ran ran;
  int err[2];
  if (::pipe(err) != 0) return ran;
  pid_t pid = ::fork();
  // Failures in the child become exit statuses: 126 when its directory or redirections cannot be
  // set up, 127 when the program cannot be started. A test that expects 0, 1 or 2 therefore fails
  // on either.
  if (pid == 0) {
    ::dup2(err[1], 2);
    // Runs before the files are opened, so a relative IN or OUT would be resolved in DIR.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (!in.empty()) {
      int fd = ::open(in.c_str(), O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(126);
    }
    if (!out.empty()) {
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
    }
    // execvp wants an array of pointers ended by a null one. The pointers refer to the strings in
    // ARGV, which outlive the call.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(err[1]);
  // The parent has closed its write end, or read would never report the end. Reading goes on to
  // the end before waitpid, so a child that writes more than the pipe holds does not block for
  // good.
  char buf[512];
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) ran.err.append(buf, std::size_t(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// A directory is listed in no particular order; sorting makes the result comparable with a fixed
// list.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class LzTest : public ::testing::Test {
 protected:
  fs::path Dir() const { return home_.path(); }
  // A failed write is recorded but does not stop the test, since the ASSERT macros cannot be used
  // in a function that returns a value.
  fs::path Put(const std::string& name, const std::string& bytes) {
    fs::path p = Dir() / name;
    EXPECT_TRUE(WriteFile(p, bytes));
    return p;
  }
  // GoogleTest makes a new fixture object for each test, so files from one test do not show up in
  // the Entries of another.
  zeltest::TempHome home_;
};

// --- round trips through our encoder and libmspack ---------------------------------------

class LzRoundTrip : public LzTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LzRoundTrip, CompressThenExpandGivesTheSameBytes) {
  const std::string data = Make(GetParam().content, GetParam().size);
  fs::path src = Put("DATA.BIN", data);
  platform::lz::LzResult c = platform::lz::Compress(src, Dir() / "DATA.BI_");
  ASSERT_TRUE(c.ok()) << c.message;
  EXPECT_EQ(c.written, Dir() / "DATA.BI_");

  // The target name differs from the source name in its last character alone, so the header must
  // keep the 'N' that '_' replaced.
  std::optional<platform::lz::SzddInfo> info = platform::lz::Inspect(c.written);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->compressed);
  EXPECT_EQ(info->length, data.size());
  EXPECT_EQ(info->stored_char, 'N');

  platform::lz::LzResult e = platform::lz::Expand(c.written, Dir() / "OUT.BIN");
  ASSERT_TRUE(e.ok()) << e.message;
  EXPECT_EQ(e.bytes, data.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print up to 2 MB of binary data.
  EXPECT_TRUE(ReadFile(Dir() / "OUT.BIN") == data);
}

// Sizes sit at the edges of the format: 3 and 18 bytes for the shortest and longest match, 4095 to
// 4097 around the window, and 8209 = 2 * 4096 + 17 to go round it twice. Zero bytes must still
// give a valid file with a header.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LzRoundTrip,
    ::testing::Values(ContentCase{"empty", Content::kRandom, 0},
                      ContentCase{"one_byte", Content::kRandom, 1},
                      ContentCase{"two_bytes", Content::kZeros, 2},
                      ContentCase{"shortest_match", Content::kZeros, 3},
                      ContentCase{"fifteen", Content::kText, 15},
                      ContentCase{"sixteen", Content::kText, 16},
                      ContentCase{"longest_match", Content::kZeros, 18},
                      ContentCase{"initial_window_spaces", Content::kSpaces, 5000},
                      ContentCase{"window_minus_start", Content::kMixed, 4080},
                      ContentCase{"window_minus_one", Content::kMixed, 4095},
                      ContentCase{"window", Content::kMixed, 4096},
                      ContentCase{"window_plus_one", Content::kMixed, 4097},
                      ContentCase{"two_windows_and_a_bit", Content::kMixed, 8209},
                      ContentCase{"zeros_64k", Content::kZeros, 65536},
                      ContentCase{"text_100k", Content::kText, 100000},
                      ContentCase{"binary_2mb", Content::kRandom, 2 * 1024 * 1024},
                      ContentCase{"mixed_2mb", Content::kMixed, 2 * 1024 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LzTest, MatchesReachIntoTheSpaceFilledInitialWindow) {
  // 18 spaces are one match against the pre-filled window: flag byte and two match bytes.
  EXPECT_EQ(platform::lz::CompressBytes(std::string(18, ' '), 0).size(), 14u + 1 + 2);
}

// --- against Debian's mscompress / msexpand -------------------------------------------------

class LzPeer : public LzTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(LzPeer, MsexpandReadsOurFiles) {
  const std::string data = Make(GetParam().content, GetParam().size);
  fs::path src = Put("PEER.DAT", data);
  // The target is a directory, so Compress picks the name itself: PEER.DAT becomes PEER.DA_, which
  // msexpand then reads from standard input.
  ASSERT_TRUE(platform::lz::Compress(src, Dir()).ok());
  ASSERT_EQ(RunProgram({"msexpand"}, Dir(), Dir() / "PEER.DA_", Dir() / "peer.out").status, 0);
  EXPECT_TRUE(ReadFile(Dir() / "peer.out") == data);
}

TEST_P(LzPeer, WeExpandMscompressFiles) {
  const std::string data = Make(GetParam().content, GetParam().size);
  Put("PEER.DAT", data);
  ASSERT_EQ(RunProgram({"mscompress", "PEER.DAT"}, Dir()).status, 0);
  // mscompress appends '_' to the full name instead of replacing the last character, so the
  // expanded name is the packed one without its '_'.
  fs::path packed = Dir() / "PEER.DAT_";
  ASSERT_TRUE(fs::exists(packed));
  EXPECT_EQ(platform::lz::ExpandedName(packed), "PEER.DAT");
  // Expanded into a directory of its own, because PEER.DAT in the home is the source and would be
  // compared with itself.
  fs::path out = Dir() / "out";
  fs::create_directory(out);
  platform::lz::LzResult r = platform::lz::Expand(packed, out);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.written, out / "PEER.DAT");
  EXPECT_TRUE(ReadFile(out / "PEER.DAT") == data);
}

// mscompress breaks files under 16 bytes; msexpand writes a byte per call, so stay near 1 MB.
INSTANTIATE_TEST_SUITE_P(Sizes, LzPeer,
                         ::testing::Values(ContentCase{"sixteen", Content::kText, 16},
                                           ContentCase{"seventeen", Content::kRandom, 17},
                                           ContentCase{"spaces", Content::kSpaces, 3000},
                                           ContentCase{"window_minus_one", Content::kMixed, 4095},
                                           ContentCase{"window", Content::kMixed, 4096},
                                           ContentCase{"window_plus_one", Content::kMixed, 4097},
                                           ContentCase{"text_200k", Content::kText, 200000},
                                           ContentCase{"mixed_1mb", Content::kMixed, 1000000},
                                           ContentCase{"binary_1mb", Content::kRandom, 1000000}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- damaged input ---------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  // Takes the image by value and returns the broken one. A lambda without captures converts to
  // this plain pointer.
  std::string (*damage)(std::string);
};
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

// The length sits at offsets 10 to 13, after eight signature bytes, the method and the stored
// character, with the low byte first: 100 is written as 64 00 00 00 in hex. S must hold at least
// 14 bytes.
std::string SetLength(std::string s, std::uint32_t len) {
  for (int i = 0; i < 4; ++i) s[10 + i] = char((len >> (8 * i)) & 0xFF);
  return s;
}

// The cuts fall at different points: inside the length field (10 bytes), right after the 14-byte
// header, halfway, and one byte before the end. The length cases leave the packed data whole and
// change just the number it is checked against.
const DamageCase kDamage[] = {
    {"header_cut", [](std::string s) { return s.substr(0, 10); }},
    {"header_only", [](std::string s) { return s.substr(0, 14); }},
    {"cut_in_the_middle", [](std::string s) { return s.substr(0, s.size() / 2); }},
    {"last_byte_missing", [](std::string s) { return s.substr(0, s.size() - 1); }},
    {"data_after_the_end",
     [](std::string s) {
       // Adds a flag byte for eight literals and the letters for them after an image that is
       // already complete. The string is in two pieces because a hex escape takes all the hex
       // digits that follow and would swallow "abcdef".
       return s +
              "\xFF"
              "abcdefgh";
     }},
    {"unknown_method", [](std::string s) { return s.replace(8, 1, "B"); }},
    {"length_too_large", [](std::string s) { return SetLength(s, 0x7FFFFFFF); }},
    {"length_too_small", [](std::string s) { return SetLength(s, 100); }},
};

class LzDamaged : public LzTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(LzDamaged, IsAnErrorAndLeavesNothingBehind) {
  const std::string image = platform::lz::CompressBytes(Mixed(20000), 'T');
  fs::path src = Put("BROKEN.TX_", GetParam().damage(image));
  fs::path dst = Dir() / "BROKEN.TXT";
  platform::lz::LzResult r = platform::lz::Expand(src, dst);
  EXPECT_EQ(r.error, LzError::kDamaged) << r.message;
  EXPECT_NE(r.message.find("BROKEN.TX_"), std::string::npos) << r.message;
  // Lists the whole directory, so a temporary file under another name would be noticed as well as
  // a partial BROKEN.TXT.
  EXPECT_EQ(Entries(Dir()), std::vector<std::string>{"BROKEN.TX_"});
}

// The old copy must outlive a failure found late, such as a missing last byte, so the destination
// cannot be truncated before the whole input has been checked.
TEST_P(LzDamaged, KeepsAnExistingDestination) {
  fs::path src = Put("BROKEN.TX_", GetParam().damage(platform::lz::CompressBytes(Text(9000), 'T')));
  fs::path dst = Put("BROKEN.TXT", "the copy that was there before");
  EXPECT_FALSE(platform::lz::Expand(src, dst).ok());
  EXPECT_EQ(ReadFile(dst), "the copy that was there before");
  // Sorted by byte value, where 'T' comes before '_'.
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"BROKEN.TXT", "BROKEN.TX_"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LzDamaged, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// --- names ---------------------------------------------------------------------------------

std::string AllLiterals(const std::string& data) {
  std::string out;
  // A flag byte of 0xFF marks the next eight items as literals. The last group may be shorter, as
  // substr stops at the end: "qbasic" becomes one flag byte and six letters.
  for (std::size_t i = 0; i < data.size(); i += 8) {
    out.push_back(char(0xFF));
    out += data.substr(i, 8);
  }
  return out;
}

// This variant has a 12-byte header: eight signature bytes and the length, low byte first, with no
// method and no stored character. Its name can therefore only lose the '_', as in QBASIC.BI_ to
// QBASIC.BI.
std::string QbasicImage(const std::string& data) {
  std::string s("SZ \x88\xF0\x27\x33\xD1", 8);
  for (int i = 0; i < 4; ++i) s.push_back(char((data.size() >> (8 * i)) & 0xFF));
  return s + AllLiterals(data);
}

struct NameCase {
  const char* file;
  std::optional<std::string> image;  // nullopt: made by our encoder storing STORED
  char stored;                       // '-': an uncompressed file instead
  std::optional<std::string> expected;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.file;
}

class LzExpandedName : public LzTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LzExpandedName, FollowsTheHeader) {
  const NameCase& c = GetParam();
  // A given image wins, and STORED is then ignored; otherwise '-' selects plain text and any other
  // character goes into the header of a compressed file.
  const std::string bytes = c.image           ? *c.image
                            : c.stored == '-' ? std::string("plain text")
                                              : platform::lz::CompressBytes("payload", c.stored);
  fs::path file = Put(c.file, bytes);
  EXPECT_EQ(platform::lz::ExpandedName(file), c.expected);
}

// The stored 'E' becomes lower case in "fmkeep.ex_", while the 'F' stays as it is in the
// mixed-case "Setup.In_". A slash or backslash leaves the name unchanged, so the result cannot
// point into another directory. SHORT.EX_ ends after the signature and yields no name.
INSTANTIATE_TEST_SUITE_P(
    Files, LzExpandedName,
    ::testing::Values(
        NameCase{"FMKEEP.EX_", std::nullopt, 'E', "FMKEEP.EXE"},
        NameCase{"fmkeep.ex_", std::nullopt, 'E', "fmkeep.exe"},
        NameCase{"Setup.In_", std::nullopt, 'F', "Setup.InF"},
        NameCase{"FMKEEP.EXE_", std::nullopt, '\0', "FMKEEP.EXE"},  // as mscompress names
        NameCase{"DATA.BIN", std::nullopt, 'X', "DATA.BIN"},        // no '_' to replace
        NameCase{"EVIL_", std::nullopt, '/', "EVIL_"},              // never a path
        NameCase{"BACK_", std::nullopt, '\\', "BACK_"},
        NameCase{"_", std::nullopt, '\0', "_"},                   // never an empty name
        NameCase{"README.TXT", std::nullopt, '-', "README.TXT"},  // uncompressed
        NameCase{"NOTES.TX_", std::nullopt, '-', "NOTES.TX_"},    // uncompressed
        NameCase{"QBASIC.BI_", QbasicImage("qbasic"), 0, "QBASIC.BI"},
        NameCase{"SHORT.EX_", std::string("SZDD\x88\xF0\x27\x33", 8), 0, std::nullopt}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the dots and
      // other signs are replaced. The index keeps names apart that become equal this way.
      std::string n = info.param.file;
      std::replace_if(
          n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, 'x');
      return n + "_" + std::to_string(info.index);
    });

TEST_F(LzTest, ExpandedNameOfAMissingFileIsNone) {
  EXPECT_EQ(platform::lz::ExpandedName(Dir() / "NOPE.EX_"), std::nullopt);
}

TEST_F(LzTest, QbasicFilesExpand) {
  // The 37 bytes make four full groups of eight and a last one of five, so expansion has to stop
  // in the middle of a flag byte.
  fs::path src = Put("QBASIC.BI_", QbasicImage("QBasic data, stored as literals only."));
  platform::lz::LzResult r = platform::lz::Expand(src, Dir());
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(ReadFile(Dir() / "QBASIC.BI"), "QBasic data, stored as literals only.");
}

struct CompressedNameCase {
  std::string name;
  std::string expected;
};
void PrintTo(const CompressedNameCase& c, std::ostream* os) {
  *os << c.name;
}

class LzCompressedName : public ::testing::TestWithParam<CompressedNameCase> {};

TEST_P(LzCompressedName, ReplacesTheLastCharacter) {
  EXPECT_EQ(platform::lz::CompressedName(GetParam().name), GetParam().expected);
}

// A name that already ends in '_' stays. The last case ends in a two-byte UTF-8 character;
// replacing its final byte would leave half a character, so '_' is appended.
INSTANTIATE_TEST_SUITE_P(Names, LzCompressedName,
                         ::testing::Values(CompressedNameCase{"FMKEEP.EXE", "FMKEEP.EX_"},
                                           CompressedNameCase{"README", "READM_"},
                                           CompressedNameCase{"A", "_"},
                                           CompressedNameCase{"FOO_", "FOO_"},
                                           CompressedNameCase{"caf\xC3\xA9", "caf\xC3\xA9_"}));

struct CompressTargetCase {
  const char* src;
  const char* dst;  // empty: the directory
  const char* written;
  char stored;
  const char* expanded;
};
void PrintTo(const CompressTargetCase& c, std::ostream* os) {
  *os << c.src << " -> " << c.dst;
}

class LzCompressNaming : public LzTest, public ::testing::WithParamInterface<CompressTargetCase> {};

TEST_P(LzCompressNaming, StoresTheReplacedCharacter) {
  const CompressTargetCase& c = GetParam();
  // Nothing else here creates "in", so WriteFile has to make the parent directory.
  fs::path src = Put(std::string("in/") + c.src, Text(500));
  fs::create_directories(Dir() / "out");
  // With an empty DST the path ends in a separator and still names the directory, so Compress
  // chooses the file name.
  platform::lz::LzResult r = platform::lz::Compress(src, Dir() / "out" / c.dst);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.written, Dir() / "out" / c.written);
  std::optional<platform::lz::SzddInfo> info = platform::lz::Inspect(r.written);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->stored_char, c.stored);
  EXPECT_EQ(platform::lz::ExpandedName(r.written), c.expanded);
}

// The stored character follows the target's spelling: fmkeep.exe written to FMKEEP.EX_ stores 'E',
// not 'e'. Zero is stored where no character was replaced, either because '_' was appended or
// because the target name is unrelated; ExpandedName then drops a final '_' or keeps the name.
INSTANTIATE_TEST_SUITE_P(
    Targets, LzCompressNaming,
    ::testing::Values(
        CompressTargetCase{"FMKEEP.EXE", "", "FMKEEP.EX_", 'E', "FMKEEP.EXE"},
        CompressTargetCase{"fmkeep.exe", "", "fmkeep.ex_", 'e', "fmkeep.exe"},
        CompressTargetCase{"fmkeep.exe", "FMKEEP.EX_", "FMKEEP.EX_", 'E', "FMKEEP.EXE"},
        CompressTargetCase{"FMKEEP.EXE", "FMKEEP.EXE_", "FMKEEP.EXE_", 0, "FMKEEP.EXE"},
        CompressTargetCase{"notes.txt", "archive.szdd", "archive.szdd", 0, "archive.szdd"}));

// --- file handling -------------------------------------------------------------------------

TEST_F(LzTest, ExpandCopiesAnUncompressedFileAndReplacesTheDestination) {
  const std::string data = RandomBytes(10000, 3);
  fs::path src = Put("PLAIN.DAT", data);
  fs::path dst = Put("COPY.DAT", "old");
  platform::lz::LzResult r = platform::lz::Expand(src, dst);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_TRUE(ReadFile(dst) == data);
  // The old content is gone, and no temporary file remains beside the two.
  EXPECT_EQ(Entries(Dir()), (std::vector<std::string>{"COPY.DAT", "PLAIN.DAT"}));
}

struct FileErrorCase {
  const char* name;
  bool compress;  // else expand
  const char* src;
  const char* dst;
  LzError expected;
};
void PrintTo(const FileErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class LzFileErrors : public LzTest, public ::testing::WithParamInterface<FileErrorCase> {};

TEST_P(LzFileErrors, AreReportedAndChangeNothing) {
  const FileErrorCase& c = GetParam();
  Put("FILE.DAT", "some data to work on");
  const std::vector<std::string> before = Entries(Dir());
  fs::path src = Dir() / c.src;
  // An empty DST means the home directory itself.
  fs::path dst = std::string(c.dst).empty() ? Dir() : Dir() / c.dst;
  platform::lz::LzResult r =
      c.compress ? platform::lz::Compress(src, dst) : platform::lz::Expand(src, dst);
  EXPECT_EQ(r.error, c.expected) << r.message;
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(Entries(Dir()), before);
  EXPECT_EQ(ReadFile(Dir() / "FILE.DAT"), "some data to work on");
}

// FILE.DAT is not compressed, so it expands under its own name; with the directory as target that
// leads back to the source, hence kSameFile. A directory as source counts as one that cannot be
// opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, LzFileErrors,
    ::testing::Values(
        FileErrorCase{"expand_missing", false, "NONE.DA_", "NONE.DAT", LzError::kCannotOpenSource},
        FileErrorCase{"compress_missing", true, "NONE.DAT", "NONE.DA_", LzError::kCannotOpenSource},
        FileErrorCase{"expand_directory", false, ".", "X", LzError::kCannotOpenSource},
        FileErrorCase{"expand_no_dest_dir", false, "FILE.DAT", "no/such/FILE.DAT",
                      LzError::kCannotCreateDest},
        FileErrorCase{"expand_over_itself", false, "FILE.DAT", "", LzError::kSameFile},
        FileErrorCase{"compress_over_itself", true, "FILE.DAT", "FILE.DAT", LzError::kSameFile}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the szdd command ----------------------------------------------------------------------

fs::path SzddTool() {
  return fs::path(ZEL_BIN_DIR) / "szdd";
}

TEST_F(LzTest, SzddCommandCompressesNamesAndExpands) {
  // The three commands form a chain: the file packed into "media" is the one that is named and
  // then expanded into "back", so a wrong name or header in the first step shows in the later
  // ones.
  const std::string data = Mixed(30000);
  Put("FMKEEP.EXE", data);
  fs::create_directory(Dir() / "media");
  fs::create_directory(Dir() / "back");
  ASSERT_EQ(RunProgram({SzddTool(), "compress", "FMKEEP.EXE", "media"}, Dir()).status, 0);
  ASSERT_TRUE(fs::exists(Dir() / "media/FMKEEP.EX_"));
  ASSERT_EQ(
      RunProgram({SzddTool(), "name", "media/FMKEEP.EX_"}, Dir(), {}, Dir() / "name.txt").status,
      0);
  EXPECT_EQ(ReadFile(Dir() / "name.txt"), "FMKEEP.EXE\n");
  ASSERT_EQ(RunProgram({SzddTool(), "expand", "media/FMKEEP.EX_", "back"}, Dir()).status, 0);
  EXPECT_TRUE(ReadFile(Dir() / "back/FMKEEP.EXE") == data);
}

struct ToolFailure {
  const char* name;
  std::vector<std::string> args;
  // 2 for a command line that cannot be used, 1 for an operation that failed.
  int status;
};
void PrintTo(const ToolFailure& c, std::ostream* os) {
  *os << c.name;
}

class SzddToolFailures : public LzTest, public ::testing::WithParamInterface<ToolFailure> {};

TEST_P(SzddToolFailures, ExitNonZeroWithAMessage) {
  // Just the eight signature bytes, so the header ends before the length.
  Put("BAD.EX_", std::string("SZDD\x88\xF0\x27\x33", 8));
  std::vector<std::string> argv{SzddTool()};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  Ran ran = RunProgram(argv, Dir());
  EXPECT_EQ(ran.status, GetParam().status);
  EXPECT_NE(ran.err.find("szdd"), std::string::npos) << ran.err;
}

// The "missing_argument" case names a damaged file but expects 2, so the argument count has to be
// checked before the file is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, SzddToolFailures,
    ::testing::Values(ToolFailure{"no_command", {}, 2},
                      ToolFailure{"unknown_command", {"explode", "a", "b"}, 2},
                      ToolFailure{"missing_argument", {"expand", "BAD.EX_"}, 2},
                      ToolFailure{"missing_input", {"compress", "NONE", "OUT"}, 1},
                      ToolFailure{"damaged_input", {"expand", "BAD.EX_", "BAD.EXE"}, 1},
                      ToolFailure{"damaged_name", {"name", "BAD.EX_"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
