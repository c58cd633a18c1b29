/*
 * Reads and edits INI files by parsing the whole file into a ProfileDocument on each call; nothing
 * is kept between calls. Reads go through Load, which turns a file it cannot read into an empty
 * document, so that callers get their defaults. Writes trim and check their names and text first,
 * then pass an edit to Modify, which loads the file, applies the edit and replaces the file only
 * when the edit reports a change. Failed writes return through Refuse, which leaves the reason in
 * errno.
 */
#include "platform/profile/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/profile/atomic_file.h"
#include "platform/profile/profile_document.h"

namespace platform {

namespace {

// False, with ERROR in errno for the caller's message.
bool Refuse(int error) {
  // A zero code becomes EIO, so that a false return does not come with an errno that means
  // success.
  errno = error ? error : EIO;
  return false;
}

// An empty file name, a missing file and an unreadable one all give an empty document here; Modify
// must tell them apart and so does not use this.
ProfileDocument Load(const std::string& file) {
  FileBytes read = file.empty() ? FileBytes{} : ReadFileBytes(file);
  return ProfileDocument(read.status == FileBytes::kOk ? read.bytes : std::string());
}

// Applies EDIT to FILE and writes it back when it changed anything. A file that exists but
// cannot be read is never replaced: that would lose what it holds.
bool Modify(const std::string& file, const std::function<bool(ProfileDocument&)>& edit) {
  if (file.empty()) return Refuse(ENOENT);
  FileBytes read = ReadFileBytes(file);
  // A missing file passes this test: its bytes are empty, so the edit starts from an empty
  // document and the write creates the file.
  if (read.status == FileBytes::kError) return Refuse(read.error ? read.error : EIO);
  ProfileDocument doc(read.bytes);
  // The edit returns false when it changed nothing. That counts as success, and the file is not
  // rewritten.
  if (!edit(doc)) return true;
  int error = 0;
  return ReplaceFileAtomically(file, doc.Serialize(), &error) || Refuse(error);
}

// BUF_SIZE must be at least 1, or the subtraction would wrap to a huge size. "hello" with BUF_SIZE
// 4 stores "hel" and a NUL and returns 3.
int CopyText(const std::string& text, char* buf, int buf_size) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(buf_size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

// Joins the names with a NUL after each and one more at the end: "a" and "bc" take 5 bytes plus
// the final NUL, so a buffer of 6 holds them and the result is 5.
int CopyList(const std::vector<std::string>& names, char* buf, int buf_size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  const auto size = static_cast<std::size_t>(buf_size);
  if (list.size() + 1 <= size) {
    std::memcpy(buf, list.data(), list.size());
    buf[list.size()] = '\0';
    // An empty list has no name whose NUL could be the first of the pair, so both are written
    // here.
    if (list.empty() && size >= 2) buf[1] = '\0';
    return static_cast<int>(list.size());
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  // The last two bytes are kept for the closing NULs. With "a" and "bc" and a buffer of 5, three
  // bytes are copied, "a", NUL and "b", and 3 is returned.
  std::memcpy(buf, list.data(), size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return buf_size - 2;
}

// NAME must not be null; callers test for that first, since null has a meaning of its own there.
std::string TrimmedName(const char* name) {
  return std::string(ProfileDocument::Trim(name));
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buf, int buf_size, const std::string& file) {
  // CopyText and CopyList rely on this check: both write at least one byte.
  if (buf == nullptr || buf_size <= 0) return 0;
  const ProfileDocument doc = Load(file);
  // A null section is tested before the key, so the section names are listed whatever KEY holds.
  if (section == nullptr) return CopyList(doc.SectionNames(), buf, buf_size);
  if (key == nullptr) return CopyList(doc.KeyNames(TrimmedName(section)), buf, buf_size);
  const std::optional<std::string> value = doc.Value(TrimmedName(section), TrimmedName(key));
  return CopyText(value ? *value : std::string(default_value ? default_value : ""), buf, buf_size);
}

std::string GetProfileValue(const std::string& section, const std::string& key,
                            const std::string& default_value, const std::string& file) {
  const std::optional<std::string> value =
      Load(file).Value(ProfileDocument::Trim(section), ProfileDocument::Trim(key));
  return value ? *value : default_value;
}

std::vector<std::string> GetProfileKeyNames(const std::string& section, const std::string& file) {
  return Load(file).KeyNames(ProfileDocument::Trim(section));
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
  return Load(file).SectionNames();
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value,
                         const std::string& file) {
  if (section == nullptr || key == nullptr) return default_value;
  const std::optional<std::string> value = Load(file).Value(TrimmedName(section), TrimmedName(key));
  if (!value) return default_value;
  std::size_t i = 0;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == '+' || (*value)[i] == '-'))
    negative = (*value)[i++] == '-';
  // Unsigned arithmetic wraps modulo 2^32, as the old 32-bit reader did.
  std::uint32_t number = 0;
  // Stops at the first character that is not a digit, so "-12x" gives 12, negated below to -12,
  // and "4294967297" wraps to 1.
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
    number = number * 10u + static_cast<std::uint32_t>((*value)[i] - '0');
  return static_cast<int>(negative ? 0u - number : number);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file) {
  // With no section, only the call with all three null succeeds, and it does so without opening
  // the file.
  if (section == nullptr) return (key == nullptr && value == nullptr) || Refuse(EINVAL);
  const std::string sec = TrimmedName(section);
  // Names are checked before the file is read, so a refused call leaves it untouched.
  if (!ProfileDocument::IsValidSectionName(sec)) return Refuse(EINVAL);
  if (key == nullptr)
    return Modify(file, [&](ProfileDocument& doc) { return doc.DeleteSection(sec); });
  const std::string name = TrimmedName(key);
  if (!ProfileDocument::IsValidKeyName(name)) return Refuse(EINVAL);
  if (value == nullptr)
    return Modify(file, [&](ProfileDocument& doc) { return doc.DeleteKey(sec, name); });
  if (!ProfileDocument::IsValidValue(value)) return Refuse(EINVAL);
  return Modify(file, [&](ProfileDocument& doc) { return doc.SetValue(sec, name, value); });
}

bool WritePrivateProfileSection(const char* section, const char* lines, const std::string& file) {
  if (section == nullptr) return Refuse(EINVAL);
  const std::string sec = TrimmedName(section);
  if (!ProfileDocument::IsValidSectionName(sec)) return Refuse(EINVAL);
  if (lines == nullptr)
    return Modify(file, [&](ProfileDocument& doc) { return doc.DeleteSection(sec); });
  std::vector<std::string> body;
  // Walks the strings up to the empty one that ends the list. When the first is already empty the
  // body is empty: the section's header stays or is added, unlike with LINES null.
  for (const char* p = lines; *p != '\0'; p += std::strlen(p) + 1) {
    // Every line is checked before Modify runs, so one bad line refuses the whole replacement.
    if (!ProfileDocument::IsValidSectionLine(p)) return Refuse(EINVAL);
    body.emplace_back(p);
  }
  return Modify(file, [&](ProfileDocument& doc) { return doc.ReplaceSection(sec, body); });
}

}  // namespace platform
