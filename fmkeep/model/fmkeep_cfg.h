#pragma once
// The writer is fmkeep_cfg.cpp, which also holds TModel::LoadSettings and SaveSettings.
// FMKEEP.CFG bytes: ':' and the stream version 0x00000101, the count N (32-bit, of which the
// low 16 bits are read), then N tagged object records of class "TConfSetting", version 1:
// 02 '[' len=12 "TConfSetting" version ConferenceId Description[61] Pack MaxAgeDays Selected ']'.
// All integers little-endian.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/model/records.h"

namespace fmkeep {

inline constexpr std::size_t kSettingsHeaderSize = 9;
inline constexpr std::size_t kSettingRecordSize = 94;

std::string EncodeSettings(const TSettingList& settings);

struct TDecodedSettings {
  enum TStatus {
    kOk,
    kDamaged,   // ends early, bad header, tag, bracket, class name or version
    kNoMemory,  // a setting could not be made
  };
  TStatus Status = kOk;
  std::vector<std::unique_ptr<TConfSetting>> Settings;  // in file order
};

// An empty input is an empty list. Bytes after the N records are not looked at.
TDecodedSettings DecodeSettings(std::string_view bytes);

}  // namespace fmkeep
