// Reading profile files: values, integers, key and section lists.

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <ostream>
#include <string>

#include "platform/profile/profile.h"
#include "tests/platform/profile/profile_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;

using zeltest::ProfileFile;

// --- text values -------------------------------------------------------------------------

struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  const char* default_value;
  // The size told to the reader. The real buffer is 8 bytes longer, so that an overrun is seen.
  int buf_size;
  std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins the file fixture with a table row, so every row starts with its own home.
class ProfileRead : public ProfileFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, CopiesValueOrDefault) {
  const ReadCase& c = GetParam();
  Write(c.file);
  // The last 8 bytes are guards. With a buf_size of 6 the string holds 14 bytes, and bytes 6 to 13
  // must still be '#' after the call.
  std::string buf(static_cast<std::size_t>(c.buf_size) + 8, '#');
  const int n =
      GetPrivateProfileString(c.section, c.key, c.default_value, buf.data(), c.buf_size, Path());
  // The result counts the copied characters without the final NUL, so a cut value returns buf_size
  // - 1.
  EXPECT_EQ(n, static_cast<int>(c.expected.size()));
  EXPECT_EQ(std::string(buf.data()), c.expected);
  // Nothing is written past the buffer.
  EXPECT_EQ(buf.substr(static_cast<std::size_t>(c.buf_size)), std::string(8, '#'));
}

// One file serves most rows, so a change to a line can affect several of them. Language occurs
// twice within [Settings], and [settings] repeats the whole section under another spelling. Its
// key Second is there to show that lookup stops at the first section of a name.
const std::string kSample =
    "; settings of the test\r\n"
    "orphan=before any section\r\n"
    "[Settings]\r\n"
    "Language=2\r\n"
    "  WinX   =   17   \r\n"
    "Quoted=\"  spaced out  \"\r\n"
    "HalfQuoted=\"open\r\n"
    "JustQuote=\"\r\n"
    "Empty=\r\n"
    "Equation=a=b\r\n"
    "no equals sign here\r\n"
    "; Commented=yes\r\n"
    "Language=3\r\n"
    "\tTabbed\t=\tvalue\t\r\n"
    "[ Spaced Section ]\r\n"
    "k=spaced\r\n"
    "[settings]\r\n"
    "Second=only in the duplicate\r\n";

// Rows that expect "d" show the default was used, while Empty shows that a present key with no
// text gives "" instead. Quotes come off before the cut: a buffer of 6 keeps 5 characters of the
// unquoted text, "  spa". The ANSI literals are split before "e" because a hex escape takes every
// hex digit that follows, and e is one.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileRead,
    testing::Values(
        ReadCase{"Plain", kSample, "Settings", "Language", "d", 64, "2"},
        ReadCase{"NamesIgnoreCase", kSample, "SETTINGS", "language", "d", 64, "2"},
        ReadCase{"FirstDuplicateKeyWins", kSample, "settings", "LANGUAGE", "d", 64, "2"},
        ReadCase{"BlanksTrimmed", kSample, "Settings", "WinX", "d", 64, "17"},
        ReadCase{"GivenNamesTrimmed", kSample, " Settings ", " WinX ", "d", 64, "17"},
        ReadCase{"TabsTrimmed", kSample, "Settings", "Tabbed", "d", 64, "value"},
        ReadCase{"MatchingQuotesRemoved", kSample, "Settings", "Quoted", "d", 64, "  spaced out  "},
        ReadCase{"UnmatchedQuoteKept", kSample, "Settings", "HalfQuoted", "d", 64, "\"open"},
        ReadCase{"LoneQuoteKept", kSample, "Settings", "JustQuote", "d", 64, "\""},
        ReadCase{"EmptyValueIsNotMissing", kSample, "Settings", "Empty", "d", 64, ""},
        ReadCase{"ValueMayHoldEquals", kSample, "Settings", "Equation", "d", 64, "a=b"},
        ReadCase{"SectionNameTrimmed", kSample, "Spaced Section", "k", "d", 64, "spaced"},
        ReadCase{"MissingKey", kSample, "Settings", "Nope", "fallback", 64, "fallback"},
        ReadCase{"MissingSection", kSample, "Nope", "Language", "fallback", 64, "fallback"},
        ReadCase{"NullDefault", kSample, "Settings", "Nope", nullptr, 64, ""},
        ReadCase{"CommentIsNoKey", kSample, "Settings", "; Commented", "d", 64, "d"},
        ReadCase{"LineWithoutEqualsIsNoKey", kSample, "Settings", "no equals sign here", "d", 64,
                 "d"},
        ReadCase{"LinesBeforeFirstSectionIgnored", kSample, "", "orphan", "d", 64, "d"},
        ReadCase{"DuplicateSectionIgnored", kSample, "Settings", "Second", "d", 64, "d"},
        ReadCase{"CutToBufferLessOne", kSample, "Settings", "Quoted", "d", 6, "  spa"},
        ReadCase{"DefaultCutToo", kSample, "Settings", "Nope", "abcdef", 4, "abc"},
        ReadCase{"BufferOfOne", kSample, "Settings", "Language", "d", 1, ""},
        ReadCase{"LfOnly", "[A]\nk=lf\n", "A", "k", "d", 64, "lf"},
        ReadCase{"NoFinalLineBreak", "[A]\r\nk=last", "A", "k", "d", 64, "last"},
        ReadCase{"AnsiBytesKept",
                 "[A]\r\nk=Gr\xFC\xDF"
                 "e \x80\r\n",
                 "a", "K", "d", 64,
                 "Gr\xFC\xDF"
                 "e \x80"},
        ReadCase{"EmptyFile", "", "A", "k", "d", 64, "d"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A file that does not exist is no error for a reader: values and integers fall back to the
// default. A list request ignores its default and gives an empty list, hence 0 and not 4.
TEST_F(ProfileFile, MissingFileReadsAsEmpty) {
  char buf[16];
  EXPECT_EQ(GetPrivateProfileString("A", "k", "dflt", buf, sizeof buf, Path()), 4);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "dflt", buf, sizeof buf, Path()), 0);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(GetPrivateProfileInt("A", "k", 42, Path()), 42);
  EXPECT_EQ(platform::GetProfileValue("A", "k", "dflt", Path()), "dflt");
}

// With size 0 there is no room even for the final NUL, so the buffer must stay untouched, for a
// value as well as for a list.
TEST_F(ProfileFile, BufferSizeZeroCopiesNothing) {
  Write("[A]\r\nk=v\r\n");
  char buf[2] = {'#', '#'};
  EXPECT_EQ(GetPrivateProfileString("A", "k", "d", buf, 0, Path()), 0);
  EXPECT_EQ(GetPrivateProfileString("A", nullptr, "d", buf, 0, Path()), 0);
  EXPECT_EQ(buf[0], '#');
}

// --- integers ----------------------------------------------------------------------------

struct IntCase {
  const char* name;
  const char* value;  // null: the key is missing
  int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileInt : public ProfileFile, public testing::WithParamInterface<IntCase> {};

// The default of 77 appears in no value, so it tells a missing key (77) from a key whose text has
// no leading number (0).
TEST_P(ProfileInt, ReadsLeadingNumber) {
  const IntCase& c = GetParam();
  // A null value leaves just the section header and a blank line, so the section exists but the
  // key does not.
  Write(std::string("[Preferences]\r\n") + (c.value ? std::string("Days=") + c.value : "") +
        "\r\n");
  EXPECT_EQ(GetPrivateProfileInt("preferences", "DAYS", 77, Path()), c.expected);
}

// Reading takes one optional sign, then digits up to the first other character: "42A9" gives 42,
// "0x10" stops at x and gives 0, and "+-5" has no digit after its sign. Large numbers wrap modulo
// 2^32 instead of stopping at the limit: 4294967297 - 4294967296 = 1, and 2147483648 becomes
// INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileInt,
    testing::Values(
        IntCase{"Missing", nullptr, 77}, IntCase{"Plain", "90", 90}, IntCase{"PlusSign", "+1", 1},
        IntCase{"MinusSign", "-17", -17}, IntCase{"TrailingJunk", "42A9", 42},
        IntCase{"LeadingJunk", "B12", 0}, IntCase{"EmptyValue", "", 0},
        IntCase{"Blanks", "   12   ", 12}, IntCase{"Quoted", "\"12\"", 12},
        IntCase{"SignOnly", "-", 0}, IntCase{"TwoSigns", "+-5", 0}, IntCase{"Hex", "0x10", 0},
        IntCase{"LeadingZeros", "007", 7}, IntCase{"Decimal", "3.9", 3},
        IntCase{"MaxInt", "2147483647", INT_MAX}, IntCase{"WrapsToMin", "2147483648", INT_MIN},
        IntCase{"MinInt", "-2147483648", INT_MIN}, IntCase{"NegativeWraps", "-2147483649", INT_MAX},
        IntCase{"AllOnes", "4294967295", -1}, IntCase{"TwoToThe32", "4294967296", 0},
        IntCase{"PastTwoToThe32", "4294967297", 1},
        // 10^12 mod 2^32 = 3567587328, as a signed 32-bit number.
        IntCase{"LongNumber", "1000000000000", -727379968}),
    [](const testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

// --- key and section lists ---------------------------------------------------------------

struct ListCase {
  const char* name;
  std::string file;
  const char* section;  // null: list the sections
  int buf_size;
  std::string expected;  // the bytes up to and including the list's two final NULs
  // The characters stored, counting the NUL after each complete name but not the one that ends the
  // list.
  int expected_result;
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class ProfileList : public ProfileFile, public testing::WithParamInterface<ListCase> {};

// The text "default" is passed in every row and must not show up: a missing section gives an empty
// list.
TEST_P(ProfileList, ListsNamesInFileOrder) {
  const ListCase& c = GetParam();
  Write(c.file);
  std::string buf(static_cast<std::size_t>(c.buf_size) + 8, '#');
  const int n =
      GetPrivateProfileString(c.section, nullptr, "default", buf.data(), c.buf_size, Path());
  EXPECT_EQ(n, c.expected_result);
  // Compares just the bytes that the list defines. What lies between its end and buf_size is left
  // open, while the guards behind buf_size are checked next.
  EXPECT_EQ(buf.substr(0, c.expected.size()), c.expected);
  EXPECT_EQ(buf.substr(static_cast<std::size_t>(c.buf_size)), std::string(8, '#'));
}

// Names each NUL-terminated, then the list's final NUL.
std::string L(std::initializer_list<const char*> names) {
  // The NULs are appended as single characters, because appending a C string stops before its NUL.
  // L({"Setup", "Fi"}) gives Setup, NUL, Fi, NUL, NUL, which is 10 bytes. L({""}) gives the two
  // NULs of an empty list.
  std::string list;
  for (const char* name : names) list += std::string(name) + '\0';
  return list + '\0';
}

// The first [Responses] yields 002, 001, alpha and 003 in file order, not sorted. The comment, the
// line without an equals sign and the second spelling ALPHA are left out, and 999 belongs to a
// repeated section that is not read.
const std::string kKeys =
    "[Responses]\r\n"
    "002=Re:\r\n"
    "; 004=commented\r\n"
    "001=AW:\r\n"
    "not a key\r\n"
    "alpha = x\r\n"
    "ALPHA=duplicate\r\n"
    "003=\r\n"
    "\r\n"
    "[Other]\r\n"
    "o=1\r\n"
    "[responses]\r\n"
    "999=in the duplicate\r\n";

// Yields Setup, Files and Text. The nameless section is skipped, and SETUP counts as a repeat of
// Setup.
const std::string kSections =
    "top=ignored\r\n"
    "[Setup]\r\n"
    "[ Files ]\r\n"
    "[]\r\n"
    "[SETUP]\r\n"
    "[Text]\r\n";

// The four keys take 4 + 4 + 6 + 4 = 18 bytes with their NULs, and the final NUL makes 19, the
// exact fit. A smaller buffer keeps size - 2 characters and ends with two NULs: size 18 keeps 16
// and cuts 003 to 00, and size 12 keeps 10 and cuts alpha to al. Size 10 ends right after 001 and
// its NUL, so an empty name seems to follow. Size 1 has room for a single NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileList,
    testing::Values(
        ListCase{"Keys", kKeys, "responses", 64, L({"002", "001", "alpha", "003"}), 18},
        ListCase{"KeysExactFit", kKeys, "Responses", 19, L({"002", "001", "alpha", "003"}), 18},
        ListCase{"KeysCutOneShort", kKeys, "Responses", 18, L({"002", "001", "alpha", "00"}), 16},
        ListCase{"KeysCutInName", kKeys, "Responses", 12, L({"002", "001", "al"}), 10},
        ListCase{"KeysCutAfterName", kKeys, "Responses", 10, L({"002", "001", ""}), 8},
        ListCase{"BufferOfTwo", kKeys, "Responses", 2, L({""}), 0},
        ListCase{"BufferOfOne", kKeys, "Responses", 1, std::string(1, '\0'), 0},
        ListCase{"EmptySection", "[A]\r\n[B]\r\nk=v\r\n", "A", 16, L({""}), 0},
        ListCase{"MissingSection", kKeys, "Nope", 16, L({""}), 0},
        ListCase{"SectionsOnceEachFirstSpelling", kSections, nullptr, 64,
                 L({"Setup", "Files", "Text"}), 17},
        ListCase{"SectionsCut", kSections, nullptr, 10, L({"Setup", "Fi"}), 8},
        ListCase{"NoSections", "k=v\r\n", nullptr, 16, L({""}), 0}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The vector forms have no buffer to cut names, but must skip and order them just as the buffer
// form does.
TEST_F(ProfileFile, NameListsWithoutCut) {
  Write(kKeys);
  EXPECT_EQ(platform::GetProfileKeyNames("RESPONSES", Path()),
            (std::vector<std::string>{"002", "001", "alpha", "003"}));
  EXPECT_EQ(platform::GetProfileSectionNames(Path()),
            (std::vector<std::string>{"Responses", "Other"}));
}

}  // namespace
