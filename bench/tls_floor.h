#pragma once
// The floor of the benchmarks inside TLS: the same prepared frames as floor.h, over TCP
// loopback, carried by plain OpenSSL code (blocking sockets, TLS 1.3, no checks of the peer)
// after its handshake. What network DDE over TLS costs above this is the layer's own.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor.h"

struct ssl_st;
struct ssl_ctx_st;

namespace benchfloor {

// One TLS connection's client side to 127.0.0.1:PORT.
class TlsLink {
 public:
  TlsLink();
  ~TlsLink();
  TlsLink(const TlsLink&) = delete;
  TlsLink& operator=(const TlsLink&) = delete;

  // Connects and does the handshake; false when either fails.
  bool Connect(std::uint16_t port);
  void Close();
  bool Open() const { return ssl_ != nullptr; }
  bool RoundTrip(std::string_view request);
  std::string_view Reply() const { return frames_.Reply(); }

 private:
  ssl_ctx_st* ctx_ = nullptr;
  ssl_st* ssl_ = nullptr;
  int fd_ = -1;
  FrameReader frames_;
};

// A server process forked from this one: accepts connections on LISTEN_FD one after the
// other, does the TLS handshake with CERTIFICATE and KEY (PEM files), and answers each whole
// frame with the bytes ANSWER gives for it, until the client closes. Its pid, -1 on failure.
pid_t ServeTlsFrames(int listen_fd, const std::string& certificate, const std::string& key,
                     std::function<std::string_view(std::string_view frame)> answer);

}  // namespace benchfloor
