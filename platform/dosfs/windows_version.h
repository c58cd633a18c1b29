#pragma once
// The version of the system the programs run on, as the old GetVersion reported it.
//
// This platform answers as Windows 3.95 (major 3, minor 95): newer than 3.1, so programs that
// bring their own helpers for older versions (a 3-D controls library) leave them out.

#include <cstdint>

namespace platform {

struct WindowsVersion {
  int major = 0;
  int minor = 0;
};

// {3, 95}.
WindowsVersion GetWindowsVersion();

// The old packed form: the major version in the low byte of the low word, the minor version in
// its high byte (0x5F03 for 3.95); the high word (the DOS version) is 0.
std::uint32_t GetVersion();

}  // namespace platform
