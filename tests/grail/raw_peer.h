#pragma once
// A peer that speaks the DDE wire protocol to grail on a raw socket, for tests that must do
// what no well-behaved client does: pile up requests without reading, hold frames half sent,
// open more conversations than allowed. Every wait is bounded; nothing here asserts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dde/dde_frame.h"

namespace grailtest {

class RawPeer {
 public:
  RawPeer() = default;
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  RawPeer(RawPeer&& other) noexcept;
  RawPeer& operator=(RawPeer&& other) noexcept;

  // Connects to grail's local socket in the current platform home.
  bool ConnectLocal();
  // Connects to 127.0.0.1:PORT, from the loopback address SOURCE (e.g. "127.0.0.2") if given.
  bool ConnectTcp(uint16_t port, const std::string& source = {});
  // Sends CONNECT for GRAIL/GRAIL (local) or NDDE$/GRAIL$ (TCP) and waits up to MS for the
  // answer: the type that came (kConnectAck, kConnectRefused), none when nothing came.
  std::optional<platform::dde::wire::Type> Hello(int ms = 10000);

  // Sends all of BYTES, waiting up to MS for room. False when not all of it left.
  bool Send(const std::string& bytes, int ms = 10000);
  // Sends what the socket takes now, without waiting; the number of bytes sent.
  size_t SendSome(const std::string& bytes);
  // The next message, waiting up to MS; none on a time-out, a close or a bad frame.
  std::optional<platform::dde::wire::Message> Next(int ms = 10000);
  // Waits up to MS until the server closes the connection (what it sends first is dropped).
  bool WaitForClose(int ms);

  int fd() const { return fd_; }
  bool network() const { return network_; }
  void Close();

 private:
  bool Fill(int ms);

  int fd_ = -1;
  bool network_ = false;
  bool closed_ = false;
  platform::dde::wire::Decoder decoder_;
};

// Frames of the client's messages.
std::string RequestFrame(uint32_t txid, const std::string& item);
std::string ExecuteFrame(uint32_t txid, const std::string& command);  // adds the zero

// Resident memory of process PID in bytes (/proc/PID/status VmRSS); 0 when unknown.
size_t ResidentBytes(int pid);

}  // namespace grailtest
