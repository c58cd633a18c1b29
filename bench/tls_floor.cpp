/*
 * Exchanges frames over TLS 1.3 between a client link and a forked server. TlsLink writes a
 * request and lets its FrameReader pull the reply through the TLS session; in the child,
 * FrameServer reads frames, has them answered and writes the replies back. RoundTrip works only
 * after a successful Connect and returns false without one.
 */
#include "bench/tls_floor.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bench/floor.h"

namespace benchfloor {

namespace {

bool WriteAll(SSL* ssl, std::string_view bytes) {
  std::size_t done = 0;
  return SSL_write_ex(ssl, bytes.data(), bytes.size(), &done) == 1 && done == bytes.size();
}

}  // namespace

TlsLink::TlsLink() {
  ctx_ = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
}

TlsLink::~TlsLink() {
  Close();
  SSL_CTX_free(ctx_);
}

// Closes first, so a link can be connected again with no leftover frame data. The context made in
// the constructor serves every connection.
bool TlsLink::Connect(std::uint16_t port) {
  Close();
  fd_ = ConnectTcp(port);
  if (fd_ < 0) return false;
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd_);
  if (SSL_connect(ssl_) == 1) return true;
  Close();
  return false;
}

// SSL_free leaves a descriptor given by SSL_set_fd open, so it is closed separately. Resetting
// both members makes a second call harmless, which the destructor and Connect rely on.
void TlsLink::Close() {
  if (ssl_) SSL_free(ssl_);
  ssl_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  frames_.Clear();
}

bool TlsLink::RoundTrip(std::string_view request) {
  return ssl_ && WriteAll(ssl_, request) && frames_.ReadFrame([this](char* at, std::size_t room) {
    std::size_t n = 0;
    // The reader gets a byte count, or -1 for an error as well as for the end of the connection.
    return SSL_read_ex(ssl_, at, room, &n) == 1 ? static_cast<long>(n) : -1L;
  });
}

pid_t ServeTlsFrames(int listen_fd, const std::string& certificate, const std::string& key,
                     std::function<std::string_view(std::string_view)> answer) {
  const pid_t pid = ::fork();
  // The parent leaves here with the child's pid, or with -1 when fork failed. The child never
  // returns to the caller: it loops below or exits.
  if (pid != 0) return pid;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  // A TLS 1.3 server otherwise sends session tickets after the handshake, which would add traffic
  // beside the frames.
  SSL_CTX_set_num_tickets(ctx, 0);
  if (SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1)
    std::_Exit(1);
  for (;;) {
    const int fd = ::accept(listen_fd, nullptr, nullptr);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    FrameServer frames;
    if (SSL_accept(ssl) == 1) {
      while (frames.Serve(
          [ssl](char* at, std::size_t room) {
            std::size_t n = 0;
            return SSL_read_ex(ssl, at, room, &n) == 1 ? static_cast<long>(n) : -1L;
          },
          answer, [ssl](std::string_view reply) { return WriteAll(ssl, reply); })) {
      }
    }
    SSL_free(ssl);
    ::close(fd);
  }
}

}  // namespace benchfloor
