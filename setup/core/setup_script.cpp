/*
 * Reads the installation script, a profile file, into a SetupScript. LoadSetupScript goes through
 * the sections in turn, puts defaults in place of missing values and of some out-of-range ones,
 * and hands each [Files] value to ParseFileValue before it adds the names. It checks that the
 * listed source files are on the medium and gives up at the first one missing, so a caller must
 * look at Ok before using the lists. ReadScriptTitle reads the title separately, and
 * LoadSetupScript leaves Title untouched.
 */
#include "setup/core/setup_script.h"

#include <optional>

#include "platform/codepage/codepage.h"
#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_path.h"
#include "platform/lz/lz.h"
#include "platform/profile/profile.h"
#include "setup/core/setup_texts.h"

namespace setup {

namespace {

// SIZE counts the terminating zero, so kTextBuffer (255) yields at most 254 characters; a negative
// count gives an empty string.
std::string Text(const char* section, const char* key, const char* def, int size,
                 const std::string& file) {
  std::string buf(static_cast<std::size_t>(size), '\0');
  const int n = platform::GetPrivateProfileString(section, key, def, buf.data(), size, file);
  buf.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  return buf;
}

// DEF stands in for a missing key, BAD for a value outside 0 to 255: BkGndRed=300 gives 0,
// TxtRed=300 gives 255.
int Component(const char* key, int def, int bad, const std::string& file) {
  const int v = platform::GetPrivateProfileInt("Setup", key, def, file);
  return v < 0 || v > 255 ? bad : v;
}

// The key names of SECTION in file order, as the old enumeration gave them.
std::vector<std::string> Keys(const char* section, const std::string& file) {
  std::string buf(kKeyListBuffer, '\0');
  // With a null key the read returns the key names, each ended by a zero, and an empty name ends
  // the list.
  platform::GetPrivateProfileString(section, nullptr, "", buf.data(), kKeyListBuffer, file);
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at < buf.size() && buf[at] != '\0') {
    const std::size_t end = buf.find('\0', at);
    keys.push_back(buf.substr(at, end - at));
    at = end + 1;
  }
  return keys;
}

// The description: from FROM on, cut at the first comma.
std::string DescriptionFrom(const std::string& value, std::size_t from) {
  std::string d = from <= value.size() ? value.substr(from) : std::string();
  const std::size_t comma = d.find(',');
  if (comma != std::string::npos) d.resize(comma);
  return d;
}

}  // namespace

std::string ReadScriptTitle(const std::string& script_file) {
  const std::string fallback = SetupText(TSetupText::kDefaultTitle, false);
  return Text("Setup", "Title", fallback.c_str(), kTextBuffer, script_file);
}

// Of "Program,Programm,S,0,1" English takes "Program" and German "Programm"; counted from the end,
// DestCode is 'S', Shared false and GroupItem true. Counting from the end finds the flags however
// long the descriptions are.
FileEntry ParseFileValue(const std::string& value, SetupLanguage language) {
  FileEntry e;
  if (language == SetupLanguage::kGerman) {
    const std::size_t comma = value.find(',');
    // Without a comma there is no German field: the whole value stands for it.
    e.Description = DescriptionFrom(value, comma == std::string::npos ? 0 : comma + 1);
  } else {
    e.Description = DescriptionFrom(value, 0);
  }
  const auto from_end = [&value](std::size_t n) {
    return value.size() >= n ? value[value.size() - n] : '\0';
  };
  e.DestCode = from_end(5);
  e.Shared = from_end(3) == '1';
  e.GroupItem = from_end(1) == '1';
  return e;
}

TScriptLoad LoadSetupScript(const std::string& file, const TSetupPaths& paths,
                            SetupLanguage language, SetupScript& s,
                            const std::function<void()>& pump) {
  s.FontName = Text("Setup", "FontName", "Arial", kTextBuffer, file);
  s.FontBold = platform::GetPrivateProfileInt("Setup", "FontBold", 1, file) == 1;
  s.FontItalic = platform::GetPrivateProfileInt("Setup", "FontItalic", 1, file) == 1;
  s.TopLine = Text("Setup", "TopLine(Title)", "Setup", kTextBuffer, file);
  s.BottomLine = Text("Setup", "BottomLine(Version)", "", kTextBuffer, file);
  s.MaxLineWidth =
      platform::GetPrivateProfileInt("Setup", "MaxLineWidth(% of ScreenWidth)", 75, file);
  if (s.MaxLineWidth < 10 || s.MaxLineWidth > 100) s.MaxLineWidth = 75;
  s.TextColour = {Component("TxtRed", 255, 255, file), Component("TxtGreen", 255, 255, file),
                  Component("TxtBlue", 255, 255, file)};
  s.BackColour = {Component("BkGndRed", 0, 0, file), Component("BkGndGreen", 0, 0, file),
                  Component("BkGndBlue", 0, 0, file)};
  // An all-zero background, whether by default or asked for, becomes blue. This must come before
  // the shadow is derived, which is then 0, 0, 127.
  if (s.BackColour == TRgb{0, 0, 0}) s.BackColour.Blue = 255;
  s.ShadowColour = {s.BackColour.Red / 2, s.BackColour.Green / 2, s.BackColour.Blue / 2};
  // A 16-bit count of kilobytes, as the old script held it.
  const auto kilobytes =
      static_cast<std::uint16_t>(platform::GetPrivateProfileInt("Setup", "MinDiskFree", 0, file));
  // The cast keeps the low 16 bits, so 65537 counts as 1 and gives 1024 bytes; the largest
  // product, 65535 * 1024, fits in 32 bits.
  s.MinDiskFree = static_cast<std::uint32_t>(kilobytes) * 1024u;
  s.Initialize = Text("Setup", "Initialize", "", kTextBuffer, file);

  s.DestPath = AnsiUpper(paths.WindowsDrive + "\\" +
                         Text("Defaults", "DestDir(w/o drive)", "SETUP", kTextBuffer, file));
  s.DefaultGroup = Text("Defaults", "DestGroup", "", kTextBuffer, file);
  s.AddToGroup = !s.DefaultGroup.empty();
  s.Group = s.DefaultGroup;

  const bool german = language == SetupLanguage::kGerman;
  s.Notice = Text("Text", german ? "GerCopyright" : "EngCopyright", "", kNoticeBuffer, file);
  s.Info = Text("Text", german ? "GerInfo" : "EngInfo", "", kInfoBuffer, file);
  s.EndText = Text("Text", german ? "GerEnd" : "EngEnd", "", kNoticeBuffer, file);

  s.SubDirs.clear();
  for (const std::string& key : Keys("SubDirs", file)) {
    if (pump) pump();
    s.SubDirs.push_back({AnsiUpper(Text("SubDirs", key.c_str(), "", kTextBuffer, file))});
  }

  // Cleared first so that a second load does not append; FileCount stays 0 unless the whole list
  // is read.
  s.Files.clear();
  s.FileCount = 0;
  for (const std::string& key : Keys("Files", file)) {
    if (pump) pump();
    const std::string value = Text("Files", key.c_str(), "", kTextBuffer, file);
    FileEntry e = ParseFileValue(value, language);
    const std::string source = paths.SourceDir + "\\" + key;
    const std::optional<std::filesystem::path> host = platform::ToHostPath(source);
    std::error_code ec;
    // The host path is tested before it is dereferenced, and the error code form returns false
    // rather than throwing, so a file that cannot be examined counts as missing.
    if (!platform::DosFileExists(source) || !host || !std::filesystem::is_regular_file(*host, ec))
      return {false, key};
    e.SourceName = key;
    std::string dest = key;
    // An expanded name, where there is one, replaces the key. Any directory part is then cut:
    // "DATA\README.TXT" installs as "README.TXT".
    if (std::optional<std::string> expanded = platform::lz::ExpandedName(*host))
      dest = platform::Utf8ToCp1252(*expanded);
    const std::size_t slash = dest.find_last_of("\\/");
    if (slash != std::string::npos) dest = dest.substr(slash + 1);
    e.DestName = dest;
    s.Files.push_back(std::move(e));
  }
  s.FileCount = s.Files.size();
  return {};
}

}  // namespace setup
