/*
 * Converts the list of conference settings to one block of bytes and back: a header with version
 * and count, then tagged records of fixed size. Both directions use the same offsets by hand, so a
 * change to one needs the same change in the other. Decoding gives the whole list or none of it.
 */
#include "fmkeep/model/settings_file.h"

#include <cstring>
#include <new>

#include "fmkeep/model/replies.h"

namespace fmkeep {

namespace {

constexpr char kClassName[] = "TConfSetting";
// The twelve letters without the closing zero, which is not stored.
constexpr std::uint32_t kClassNameLength = 12;
constexpr std::uint32_t kStreamVersion = 0x00000101;
constexpr std::uint32_t kClassVersion = 1;
constexpr char kTagObject = 0x02;

std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

std::string EncodeSettings(const TSettingList& settings) {
  std::string out(kSettingsHeaderSize + kSettingRecordSize * settings.Count(), '\0');
  out[0] = ':';
  WriteU32(out, 1, kStreamVersion);
  WriteU32(out, 5, settings.Count());
  std::size_t at = kSettingsHeaderSize;
  for (const TConfSetting& s : settings) {
    out[at] = kTagObject;
    out[at + 1] = '[';
    WriteU32(out, at + 2, kClassNameLength);
    std::memcpy(&out[at + 6], kClassName, kClassNameLength);
    WriteU32(out, at + 18, kClassVersion);
    WriteU32(out, at + 22, s.ConferenceId);
    std::memcpy(&out[at + 26], s.Description, kDescriptionSize);
    WriteU16(out, at + 87, s.Pack);
    WriteU16(out, at + 89, s.MaxAgeDays);
    WriteU16(out, at + 91, s.Selected);
    out[at + 93] = ']';
    at += kSettingRecordSize;
  }
  return out;
}

TDecodedSettings DecodeSettings(std::string_view bytes) {
  TDecodedSettings result;
  // Empty input is not damage: it gives no settings and the same status as a complete decode.
  if (bytes.empty()) return result;
  if (bytes.size() < kSettingsHeaderSize || bytes[0] != ':' ||
      ReadU32(bytes, 1) != kStreamVersion) {
    result.status = TDecodedSettings::kDamaged;
    return result;
  }
  const std::uint16_t n = static_cast<std::uint16_t>(ReadU32(bytes, 5) & 0xFFFF);
  std::size_t at = kSettingsHeaderSize;
  for (std::uint16_t i = 0; i < n; ++i, at += kSettingRecordSize) {
    // The size test comes first, so the reads after it stay inside BYTES. AT never passes the end,
    // as the header and each earlier record were checked, so the subtraction cannot wrap.
    if (bytes.size() - at < kSettingRecordSize || bytes[at] != kTagObject || bytes[at + 1] != '[' ||
        ReadU32(bytes, at + 2) != kClassNameLength ||
        bytes.substr(at + 6, kClassNameLength) != kClassName ||
        ReadU32(bytes, at + 18) != kClassVersion || bytes[at + 93] != ']') {
      result.status = TDecodedSettings::kDamaged;
      result.settings.clear();
      return result;
    }
    std::unique_ptr<TConfSetting> s(new (std::nothrow) TConfSetting());
    if (!s) {
      result.status = TDecodedSettings::kNoMemory;
      result.settings.clear();
      return result;
    }
    s->ConferenceId = ReadU32(bytes, at + 22);
    s->SetDescription(FieldText(bytes.data() + at + 26, kDescriptionSize));
    s->Pack = ReadU16(bytes, at + 87);
    s->MaxAgeDays = ReadU16(bytes, at + 89);
    s->Selected = ReadU16(bytes, at + 91);
    // Growing the vector can throw even though the setting itself was allocated. Lack of memory
    // must not count as damage, because LoadSettings renames the file on kDamaged.
    try {
      result.settings.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
      result.status = TDecodedSettings::kNoMemory;
      result.settings.clear();
      return result;
    }
  }
  return result;
}

}  // namespace fmkeep
