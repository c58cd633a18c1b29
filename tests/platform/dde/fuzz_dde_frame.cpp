// Feeds arbitrary bytes to the frame decoder, whole and in two pieces; every message it
// accepts must encode back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dde/dde_frame.h"

namespace wire = platform::dde::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::size_t split = size ? data[0] % (size + 1) : 0;
  wire::Decoder whole, pieces;
  whole.Feed(bytes, size);
  pieces.Feed(bytes, split);
  std::string consumed;
  wire::Message a, b;
  std::string error;
  while (whole.Next(&a, &error) == wire::Decoder::Status::kMessage) {
    std::string frame = wire::Encode(a);
    if (frame.empty() || consumed.size() + frame.size() > size ||
        std::string(bytes + consumed.size(), frame.size()) != frame)
      __builtin_trap();
    consumed += frame;
    auto s = pieces.Next(&b, &error);
    if (s == wire::Decoder::Status::kNeedMore) {
      pieces.Feed(bytes + split, size - split);
      split = size;
      s = pieces.Next(&b, &error);
    }
    if (s != wire::Decoder::Status::kMessage || wire::Encode(b) != frame) __builtin_trap();
  }
  return 0;
}
