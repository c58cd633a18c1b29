/*
 * Turns messages into byte frames and a byte stream back into messages. A frame is a four-byte
 * little-endian length, then a body of that many bytes: a type byte, the fields that type carries
 * and, for some types, payload running to the end. The Make functions fill in a Message, and
 * Encode or EncodeHead lays it out. On the receiving side, bytes enter a Decoder through Feed, or
 * through Space followed by Commit, and Next cuts out one frame at a time and passes its body to
 * DecodeBody. The first bad frame puts the Decoder in a failed state, after which it ignores input
 * and repeats the same error.
 */
#include "platform/dde/dde_frame.h"

#include <algorithm>
#include <cstring>

namespace platform::dde::wire {

namespace {

// A decoder that has handed out every frame keeps at most this much buffer for the next: room
// for the 64 KB replies that come one after another, not for a rare large frame.
constexpr std::size_t kKeptCapacity = 256 * 1024;

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes a two-byte length and then the characters. An overlong name writes nothing and returns
// false, and EncodeHead then gives up the whole frame. The cast loses nothing only while
// kMaxNameLength fits in 16 bits.
bool PutName(std::string& out, const std::string& name) {
  if (name.size() > kMaxNameLength) return false;
  PutU16(out, static_cast<std::uint16_t>(name.size()));
  out += name;
  return true;
}

// Takes unsigned bytes because a plain char of 0x80 or more could sign-extend and spoil the higher
// bits. Bytes 00 01 00 00 give 256.
std::uint32_t GetU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Cursor over a body it does not own, so the bytes must outlive it. pos_ never passes s_.size(),
// which keeps the subtraction in each bounds test from wrapping.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool U16(std::uint16_t* v) {
    if (s_.size() - pos_ < 2) return false;
    auto p = reinterpret_cast<const unsigned char*>(s_.data() + pos_);
    *v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    pos_ += 2;
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (s_.size() - pos_ < 4) return false;
    *v = GetU32(reinterpret_cast<const unsigned char*>(s_.data() + pos_));
    pos_ += 4;
    return true;
  }
  bool Name(std::string* v) {
    std::uint16_t n = 0;
    // The limit matches PutName's. A failure here may leave the cursor past the length prefix, so
    // reading must stop at the first false.
    if (!U16(&n) || n > kMaxNameLength || s_.size() - pos_ < n) return false;
    v->assign(s_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  void Rest(std::string* v) {
    v->assign(s_.substr(pos_));
    pos_ = s_.size();
  }
  bool AtEnd() const { return pos_ == s_.size(); }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

Message MakeConnect(std::string service, std::string topic) {
  Message m;
  m.type = Type::kConnect;
  m.version = kProtocolVersion;
  m.service = std::move(service);
  m.topic = std::move(topic);
  return m;
}

Message MakeConnectAck() {
  Message m;
  m.type = Type::kConnectAck;
  m.version = kProtocolVersion;
  return m;
}

Message MakeConnectRefused() {
  Message m;
  m.type = Type::kConnectRefused;
  return m;
}

Message MakeRequest(std::uint32_t txid, std::string item, std::string format) {
  Message m;
  m.type = Type::kRequest;
  m.txid = txid;
  m.item = std::move(item);
  m.format = std::move(format);
  return m;
}

Message MakePoke(std::uint32_t txid, std::string item, std::string format, std::string data) {
  // Poke carries the same txid, item and format as a request, so only the type and payload differ.
  Message m = MakeRequest(txid, std::move(item), std::move(format));
  m.type = Type::kPoke;
  m.data = std::move(data);
  return m;
}

Message MakeExecute(std::uint32_t txid, std::string data) {
  Message m;
  m.type = Type::kExecute;
  m.txid = txid;
  m.data = std::move(data);
  return m;
}

Message MakeData(std::uint32_t txid, std::string format, std::string data) {
  Message m;
  m.type = Type::kData;
  m.txid = txid;
  m.format = std::move(format);
  m.data = std::move(data);
  return m;
}

Message MakeAck(std::uint32_t txid) {
  Message m;
  m.type = Type::kAck;
  m.txid = txid;
  return m;
}

Message MakeNack(std::uint32_t txid) {
  Message m = MakeAck(txid);
  m.type = Type::kNack;
  return m;
}

Message MakeAdviseData(std::string item, std::string format, std::string data) {
  Message m;
  m.type = Type::kAdviseData;
  m.item = std::move(item);
  m.format = std::move(format);
  m.data = std::move(data);
  return m;
}

Message MakeTerminate() {
  // Depends on the defaults of Message: changing its default type changes what this returns.
  return Message{};
}

// Largest payload that still fits in one frame beside the other fields. The four-byte prefix is
// not counted, as the length covers only the body. For kData with a one-character format, fixed is
// 1 + 4 + 2 + 1 = 8. Zero means either no room or a type without payload.
std::size_t MaxDataSize(Type type, std::size_t item_size, std::size_t format_size) {
  std::size_t fixed = 1;  // type byte
  switch (type) {
    case Type::kPoke:
      fixed += 4 + 2 + item_size + 2 + format_size;
      break;
    case Type::kExecute:
      fixed += 4;
      break;
    case Type::kData:
      fixed += 4 + 2 + format_size;
      break;
    case Type::kAdviseData:
      fixed += 2 + item_size + 2 + format_size;
      break;
    default:
      return 0;
  }
  return fixed >= kMaxFrameLength ? 0 : kMaxFrameLength - fixed;
}

// Returns the head and the payload as separate pieces, to be sent in that order. Absent or
// oversized data becomes a nack, so the requester still gets a reply for its txid.
AnswerFrame EncodeAnswer(std::uint32_t txid, const std::string& format,
                         const std::optional<std::string>& data) {
  if (data && data->size() <= MaxDataSize(Type::kData, 0, format.size()))
    return {EncodeHead(MakeData(txid, format, {}), data->size()), *data};
  return {Encode(MakeNack(txid)), {}};
}

std::uint32_t FrameLength(const char* p) {
  return GetU32(reinterpret_cast<const unsigned char*>(p));
}

// Encodes everything except the payload, while the length already counts data_size bytes that the
// caller must send right after. An execute with 10 payload bytes gives a 9-byte head whose length
// field reads 15. An empty string means the message cannot be encoded.
std::string EncodeHead(const Message& msg, std::size_t data_size) {
  std::string frame;
  frame.reserve(64);
  frame.append(4, '\0');  // the length, once known
  frame.push_back(static_cast<char>(msg.type));
  bool ok = true;
  bool has_data = false;
  switch (msg.type) {
    case Type::kConnect:
      PutU16(frame, msg.version);
      ok = PutName(frame, msg.service) && PutName(frame, msg.topic);
      break;
    case Type::kConnectAck:
      PutU16(frame, msg.version);
      break;
    case Type::kConnectRefused:
    case Type::kTerminate:
      break;
    case Type::kRequest:
      PutU32(frame, msg.txid);
      ok = PutName(frame, msg.item) && PutName(frame, msg.format);
      break;
    case Type::kPoke:
      PutU32(frame, msg.txid);
      ok = PutName(frame, msg.item) && PutName(frame, msg.format);
      has_data = true;
      break;
    case Type::kExecute:
      PutU32(frame, msg.txid);
      has_data = true;
      break;
    case Type::kData:
      PutU32(frame, msg.txid);
      ok = PutName(frame, msg.format);
      has_data = true;
      break;
    case Type::kAck:
    case Type::kNack:
      PutU32(frame, msg.txid);
      break;
    case Type::kAdviseData:
      ok = PutName(frame, msg.item) && PutName(frame, msg.format);
      has_data = true;
      break;
    default:
      ok = false;
  }
  if (!ok || (!has_data && data_size != 0)) return {};
  const std::size_t body = frame.size() - 4;
  // Testing data_size alone first keeps the sum from overflowing.
  if (data_size > kMaxFrameLength || body + data_size > kMaxFrameLength) return {};
  const auto length = static_cast<std::uint32_t>(body + data_size);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return frame;
}

std::string Encode(const Message& msg) {
  std::string frame = EncodeHead(msg, msg.data.size());
  if (frame.empty()) return frame;
  switch (msg.type) {
    case Type::kPoke:
    case Type::kExecute:
    case Type::kData:
    case Type::kAdviseData:
      frame += msg.data;
      break;
    default:
      break;
  }
  return frame;
}

// Clears msg first, so no field survives from an earlier message. On false, msg may be partly
// filled and should not be used.
bool DecodeBody(std::string_view body, Message* msg, std::string* error) {
  *msg = Message{};
  if (body.empty()) {
    *error = "empty frame";
    return false;
  }
  msg->type = static_cast<Type>(static_cast<unsigned char>(body[0]));
  Reader r(body.substr(1));
  bool ok = true;
  switch (msg->type) {
    case Type::kConnect:
      ok = r.U16(&msg->version) && r.Name(&msg->service) && r.Name(&msg->topic);
      break;
    case Type::kConnectAck:
      ok = r.U16(&msg->version);
      break;
    case Type::kConnectRefused:
    case Type::kTerminate:
      break;
    case Type::kRequest:
      ok = r.U32(&msg->txid) && r.Name(&msg->item) && r.Name(&msg->format);
      break;
    case Type::kPoke:
      ok = r.U32(&msg->txid) && r.Name(&msg->item) && r.Name(&msg->format);
      if (ok) r.Rest(&msg->data);
      break;
    case Type::kExecute:
      ok = r.U32(&msg->txid);
      if (ok) r.Rest(&msg->data);
      break;
    case Type::kData:
      ok = r.U32(&msg->txid) && r.Name(&msg->format);
      if (ok) r.Rest(&msg->data);
      break;
    case Type::kAck:
    case Type::kNack:
      ok = r.U32(&msg->txid);
      break;
    case Type::kAdviseData:
      ok = r.Name(&msg->item) && r.Name(&msg->format);
      if (ok) r.Rest(&msg->data);
      break;
    default:
      *error = "unknown message type " + std::to_string(static_cast<unsigned char>(body[0]));
      return false;
  }
  if (!ok) {
    *error = "malformed message body";
    return false;
  }
  // Payload types have consumed the rest by now, so this catches extra bytes only in types with
  // fixed fields.
  if (!r.AtEnd()) {
    *error = "bytes left over in message";
    return false;
  }
  return true;
}

void Decoder::Feed(const char* bytes, std::size_t size) {
  if (failed_ || size == 0) return;
  std::size_t room = 0;
  char* at = Space(size, &room);
  std::memcpy(at, bytes, size);
  Commit(size);
}

// Returns a place to write at least min bytes, with the actual room in size. Write there and call
// Commit before any other call that changes the buffer, since those may move or free it.
char* Decoder::Space(std::size_t min, std::size_t* size, bool whole_frame) {
  // Drop what has been consumed before growing, so a long stream keeps one frame at most.
  if (offset_ == size_) {
    size_ = offset_ = 0;
  } else if (offset_ > 4096 && offset_ * 2 > size_) {
    // Runs only when the consumed part exceeds the unread part, so the copying stays in proportion
    // to the bytes handled. With offset_ 5000 and size_ 8000, 3000 bytes move.
    std::memmove(buffer_.get(), buffer_.get() + offset_, size_ - offset_);
    size_ -= offset_;
    offset_ = 0;
  }
  std::size_t want = std::max<std::size_t>(min, 1);
  // A frame begun: room for the rest of it, so that it comes in one read.
  const std::size_t avail = size_ - offset_;
  if (whole_frame && avail >= 4) {
    const std::uint32_t length = FrameLength(buffer_.get() + offset_);
    // With 100 bytes buffered of a frame of length 1000, want becomes 904. An out-of-range length
    // is ignored here, so it cannot force a huge allocation; Next reports it.
    if (length <= kMaxFrameLength && 4 + length > avail) want = std::max(want, 4 + length - avail);
  }
  if (capacity_ - size_ < want) {
    const std::size_t keep = size_ - offset_;
    // Doubles small buffers but adds at most 64 KB of slack to large ones. With capacity_ 4096,
    // keep 4000 and want 1000, the new capacity is 8192.
    const std::size_t capacity =
        std::max(keep + want, std::min(2 * capacity_, keep + want + 65536));
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (keep > 0) std::memcpy(grown.get(), buffer_.get() + offset_, keep);
    buffer_ = std::move(grown);
    capacity_ = capacity;
    size_ = keep;
    offset_ = 0;
  }
  *size = capacity_ - size_;
  return buffer_.get() + size_;
}

void Decoder::Commit(std::size_t n) {
  if (failed_) return;
  // Clamped so that size_ cannot run past the allocation.
  size_ += std::min(n, capacity_ - size_);
}

// True also for an out-of-range length, so that a caller waiting on this goes on to Next and
// receives the error instead of waiting for more bytes.
bool Decoder::HasWholeFrame() const {
  const std::size_t avail = size_ - offset_;
  if (failed_ || avail < 4) return false;
  const std::uint32_t length = FrameLength(buffer_.get() + offset_);
  return length == 0 || length > kMaxFrameLength || avail - 4 >= length;
}

Decoder::Status Decoder::Next(Message* msg, std::string* error) {
  if (failed_) {
    *error = failure_;
    return Status::kError;
  }
  std::size_t avail = size_ - offset_;
  if (avail < 4) return Status::kNeedMore;
  std::uint32_t length = FrameLength(buffer_.get() + offset_);
  if (length == 0 || length > kMaxFrameLength) {
    Fail("frame length " + std::to_string(length) + " out of range");
    *error = failure_;
    return Status::kError;
  }
  if (avail - 4 < length) return Status::kNeedMore;
  std::string_view body(buffer_.get() + offset_ + 4, length);
  // The frame is consumed before decoding; body still points into the buffer, which stays
  // untouched until DecodeBody has copied the fields out.
  offset_ += 4 + length;
  if (!DecodeBody(body, msg, error)) {
    Fail(*error);
    return Status::kError;
  }
  if (offset_ == size_) {
    // All taken: a buffer that grew for a large frame is given back, not kept per stream.
    size_ = offset_ = 0;
    if (capacity_ > kKeptCapacity) {
      buffer_.reset();
      capacity_ = 0;
    }
  }
  return Status::kMessage;
}

// Failure is permanent because, after a bad frame, the start of the next one can no longer be
// relied on. Buffered bytes are dropped and the reason is kept for later Next calls.
void Decoder::Fail(std::string why) {
  failed_ = true;
  failure_ = std::move(why);
  buffer_.reset();
  capacity_ = size_ = offset_ = 0;
}

}  // namespace platform::dde::wire
