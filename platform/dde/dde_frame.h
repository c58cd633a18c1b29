#pragma once
// The DDE wire format: frames and the messages they carry (README.md, "Wire protocol").
// Pure code: bytes in, messages or an error out; no sockets, no Qt.
//
// Frame: u32 length (little-endian) of what follows, then u8 type, then the body of that type.
// LENGTH must be 1..kMaxFrameLength; a frame that says more is refused as soon as its four
// length bytes are seen, before anything is buffered for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dde::wire {

inline constexpr std::uint16_t kProtocolVersion = 1;
// Upper bound of the length field: type byte plus body. Room for a 64 KB reply with headers,
// and a little more for larger pokes.
inline constexpr std::uint32_t kMaxFrameLength = 1u << 20;
inline constexpr std::size_t kMaxNameLength = 255;

enum class Type : std::uint8_t {
  kConnect = 0x01,         // client: u16 version, name service, name topic
  kConnectAck = 0x02,      // server: u16 version
  kConnectRefused = 0x03,  // server: (empty)
  kRequest = 0x10,         // client: u32 txid, name item, name format
  kPoke = 0x11,            // client: u32 txid, name item, name format, data
  kExecute = 0x12,         // client: u32 txid, data
  kData = 0x20,            // server: u32 txid, name format, data
  kAck = 0x21,             // server: u32 txid
  kNack = 0x22,            // server: u32 txid
  kAdviseData = 0x30,      // server: name item, name format, data
  kTerminate = 0x40,       // either: (empty)
};

// One decoded message. Fields a type does not carry stay empty / 0.
struct Message {
  Type type = Type::kTerminate;
  std::uint16_t version = 0;
  std::uint32_t txid = 0;
  std::string service;  // kConnect
  std::string topic;    // kConnect
  std::string item;     // kRequest, kPoke, kAdviseData
  std::string format;   // kRequest, kPoke, kData, kAdviseData
  std::string data;     // kPoke, kExecute, kData, kAdviseData: the rest of the frame
};

// Builders for each message type.
Message MakeConnect(std::string service, std::string topic);
Message MakeConnectAck();
Message MakeConnectRefused();
Message MakeRequest(std::uint32_t txid, std::string item, std::string format);
Message MakePoke(std::uint32_t txid, std::string item, std::string format, std::string data);
Message MakeExecute(std::uint32_t txid, std::string data);
Message MakeData(std::uint32_t txid, std::string format, std::string data);
Message MakeAck(std::uint32_t txid);
Message MakeNack(std::uint32_t txid);
Message MakeAdviseData(std::string item, std::string format, std::string data);
Message MakeTerminate();

// The frame for MSG, or an empty string when it cannot be framed (a name over
// kMaxNameLength bytes, or a frame over kMaxFrameLength).
std::string Encode(const Message& msg);

// The frame for MSG up to where its data part begins, its length field counting DATA_SIZE
// bytes of data (MSG.data is not looked at): a sender writes this, then the data from where it
// lies, and copies no payload. Empty as for Encode; for a type without data, DATA_SIZE must
// be 0.
std::string EncodeHead(const Message& msg, std::size_t data_size);

// Largest data part that fits in one frame of TYPE with these names.
std::size_t MaxDataSize(Type type, std::size_t item_size, std::size_t format_size);

// A server's answer to request TXID in FORMAT: a kData frame with DATA, or a kNack when there
// is none or it does not fit in one frame (refused rather than cut). HEAD is the frame up to
// its data, BODY the data where it lies (in DATA: valid while DATA is).
struct AnswerFrame {
  std::string head;
  std::string_view body;
};
AnswerFrame EncodeAnswer(std::uint32_t txid, const std::string& format,
                         const std::optional<std::string>& data);

// The length field of the frame that begins at P (four bytes there).
std::uint32_t FrameLength(const char* p);

// Parses one frame body (type byte and body, without the length field). False, with *ERROR
// set, when the type is unknown, the body is short, a name is over-long, or bytes are left over.
[[nodiscard]] bool DecodeBody(std::string_view body, Message* msg, std::string* error);

// Collects frames from a byte stream.
class Decoder {
 public:
  enum class Status { kNeedMore, kMessage, kError };

  // Appends bytes read from the stream.
  void Feed(const char* bytes, std::size_t size);
  void Feed(std::string_view bytes) { Feed(bytes.data(), bytes.size()); }

  // Reading straight into the decoder, without a buffer of the reader's own: Space gives room
  // for at least MIN bytes (with WHOLE_FRAME, more when the frame begun needs more, so that one
  // read can take all of it) and its size in *SIZE; Commit then counts the N bytes read into
  // it. Space may move earlier bytes, so each read asks again.
  char* Space(std::size_t min, std::size_t* size, bool whole_frame = true);
  void Commit(std::size_t n);

  // Next complete message into *MSG (kMessage), kNeedMore when the buffer holds no complete
  // frame, kError (with *ERROR) on a bad frame. After kError the decoder stays in error.
  Status Next(Message* msg, std::string* error);

  // Bytes of an incomplete frame still buffered: a stream that ends with this not 0 was cut.
  std::size_t Pending() const { return size_ - offset_; }
  // Whether the buffer holds a whole frame that Next has not yet taken (a peer that sent
  // ahead). A bad length counts as whole: Next reports it.
  [[nodiscard]] bool HasWholeFrame() const;
  // Memory the buffer holds (at least Pending()): what a server counts against its limits.
  std::size_t Held() const { return capacity_; }

 private:
  void Fail(std::string why);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;    // bytes in buffer_
  std::size_t offset_ = 0;  // of the first byte not yet decoded
  bool failed_ = false;
  std::string failure_;
};

}  // namespace platform::dde::wire
