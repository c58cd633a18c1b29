#pragma once
// The floor of the benchmarks: plain sockets carrying bytes that were framed before the clock
// started. No DDE library, no Qt, no encoding or decoding while timed: a client writes a
// prepared frame and reads one whole frame back into a buffer it keeps; a server process
// answers each frame with prepared bytes. What a layer costs above this is its own.

#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace benchfloor {

// Frames of the DDE wire format (u32 little-endian length of what follows, u8 type, body),
// built by hand here so the floor owes nothing to the layer it is measured against.
std::string ConnectFrame(std::string_view service, std::string_view topic);
std::string RequestFrame(std::uint32_t txid, std::string_view item, std::string_view format);
std::string PokeFrame(std::uint32_t txid, std::string_view item, std::string_view format,
                      std::string_view data);
std::string ExecuteFrame(std::uint32_t txid, std::string_view data);
std::string DataFrame(std::uint32_t txid, std::string_view format, std::string_view data);

// The type byte of a whole frame (0 when it is too short to have one).
std::uint8_t FrameType(std::string_view frame);
inline constexpr std::uint8_t kConnectAck = 0x02, kData = 0x20, kAck = 0x21, kNack = 0x22;

// Listening sockets: a Unix socket at PATH, or TCP on 127.0.0.1 at a free port (into *PORT).
// -1 on failure.
int ListenUnix(const std::string& path);
int ListenTcp(std::uint16_t* port);
// Connected sockets; TCP with TCP_NODELAY. -1 on failure.
int ConnectUnix(const std::string& path);
int ConnectTcp(std::uint16_t port);

// The largest frame length the floor's readers take.
inline constexpr std::uint32_t kMaxFrameLength = 1u << 20;

// The length field at the front of a frame (u32 little-endian).
inline std::uint32_t FrameLength(const char* frame) {
  const auto* b = reinterpret_cast<const unsigned char*>(frame);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// A client's buffer of whole frames read from a stream; the frame read last is Reply().
class FrameReader {
 public:
  // Drops the frame read last and reads one whole frame (length field included) through READ:
  // READ(at, room) puts at most ROOM bytes at AT and returns how many, 0 or less when the stream
  // ended or failed. False then, or when a length is out of range.
  template <class Read>
  bool ReadFrame(Read read) {
    // A ping-pong leaves nothing behind the frame read last.
    if (reply_size_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + reply_size_, filled_ - reply_size_);
      filled_ -= reply_size_;
      reply_size_ = 0;
    }
    std::size_t want = 4;
    for (;;) {
      if (filled_ >= 4) {
        const std::uint32_t length = FrameLength(buffer_.data());
        if (length == 0 || length > kMaxFrameLength) return false;
        want = 4 + length;
        if (buffer_.size() < want) buffer_.resize(want);
        if (filled_ >= want) break;
      }
      const long n = read(buffer_.data() + filled_, buffer_.size() - filled_);
      if (n <= 0) return false;
      filled_ += static_cast<std::size_t>(n);
    }
    reply_size_ = want;
    return true;
  }
  std::string_view Reply() const { return {buffer_.data(), reply_size_}; }
  void Clear() { filled_ = reply_size_ = 0; }

 private:
  std::vector<char> buffer_ = std::vector<char>(1 << 17);
  std::size_t filled_ = 0;      // bytes in buffer_
  std::size_t reply_size_ = 0;  // the frame at the front of buffer_
};

// A server's buffer of the frames one client sends.
class FrameServer {
 public:
  // Reads once through READ (as FrameReader::ReadFrame's), then answers every whole frame it
  // holds with the bytes ANSWER gives for it (none when empty), written through WRITE (true when
  // all went); keeps a frame read in part for the next call. False when the stream ended, a
  // length was out of range or a write failed.
  // With GATHER the answers to the frames of one read go out in one write.
  template <class Read, class Answer, class Write>
  bool Serve(Read read, const Answer& answer, Write write, bool gather = false) {
    const long n = read(buffer_.data() + filled_, buffer_.size() - filled_);
    if (n <= 0) return false;
    filled_ += static_cast<std::size_t>(n);
    std::size_t used = 0;
    gathered_.clear();
    while (filled_ - used >= 4) {
      const std::uint32_t length = FrameLength(buffer_.data() + used);
      if (length == 0 || length > kMaxFrameLength) return false;
      if (filled_ - used - 4 < length) {
        if (buffer_.size() < 4 + length) buffer_.resize(4 + length);
        break;
      }
      const std::string_view reply = answer(std::string_view(buffer_.data() + used, 4 + length));
      if (gather)
        gathered_.append(reply);
      else if (!reply.empty() && !write(reply))
        return false;
      used += 4 + length;
    }
    if (!gathered_.empty() && !write(std::string_view(gathered_))) return false;
    std::memmove(buffer_.data(), buffer_.data() + used, filled_ - used);
    filled_ -= used;
    return true;
  }

 private:
  std::vector<char> buffer_ = std::vector<char>(1 << 17);
  std::size_t filled_ = 0;
  std::string gathered_;
};

// One connection's client side: writes prepared frames, reads whole frames.
class Link {
 public:
  explicit Link(int fd = -1) : fd_(fd) {}
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  bool Open() const { return fd_ >= 0; }

  // Writes REQUEST, then reads one whole frame (length field included) into Reply(). False
  // when the peer went away or sent a length out of range.
  bool RoundTrip(std::string_view request);
  // Writes REQUESTS (several frames) at once, then reads COUNT whole frames, the last of them
  // into Reply().
  bool RoundTrips(std::string_view requests, std::size_t count);
  std::string_view Reply() const { return frames_.Reply(); }

 private:
  int fd_;
  FrameReader frames_;
};

// A server process forked from this one: accepts one connection on LISTEN_FD and answers every
// whole frame it reads with the bytes ANSWER gives for it (no answer when empty), until the
// client closes. Returns its pid (-1 on failure). ANSWER runs in the child only, on memory
// the parent prepared before the fork.
// With GATHER the answers to the frames of one read go out in one write, as a server that
// takes requests sent ahead answers them.
pid_t ServeFrames(int listen_fd, std::function<std::string_view(std::string_view frame)> answer,
                  bool gather = false);

// The same for many clients at once: a server process that accepts every connection on
// LISTEN_FD and answers the whole frames of each, one process on one thread (poll), until
// SIGTERM.
pid_t ServeFramesToMany(int listen_fd,
                        std::function<std::string_view(std::string_view frame)> answer);

// SIGTERM and wait.
void Stop(pid_t pid);

}  // namespace benchfloor
