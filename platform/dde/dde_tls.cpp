// TLS sessions under network DDE (OpenSSL 3), and the stream's TLS hooks: the handshake
// driven from the socket's notifiers, the check of the server's certificate by the client.

#include "platform/dde/dde_tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dde/dde_stream.h"
#include "platform/home/platform_home.h"

namespace platform::dde {

namespace {

// The most plaintext one TLS record carries.
constexpr std::size_t kRecord = 16384;
// A plain CONNECT_REFUSED frame, which a server over its limits sends before any handshake.
constexpr char kPlainRefusal[] = {1, 0, 0, 0, 3};

// Looks at the newest entry of the thread's OpenSSL error queue and leaves it there. An entry from
// an earlier call would be told as well, so file loads, handshakes and reads run ERR_clear_error
// first. Empty when nothing is queued, which Describe counts as a sign of a plain close.
std::string LastSslReason() {
  const unsigned long e = ERR_peek_last_error();
  if (e == 0) return {};
  const char* reason = ERR_reason_error_string(e);
  return reason ? reason : "error " + std::to_string(e);
}

std::string TimeText(const ASN1_TIME* t) {
  BIO* mem = BIO_new(BIO_s_mem());
  ASN1_TIME_print(mem, t);
  char* data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  // DATA points into the BIO's own memory, so the text is copied before BIO_free releases it.
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(mem);
  return out;
}

// With a null DER, i2d_X509 allocates the buffer itself, and it must go back through OPENSSL_free.
// Empty when the certificate cannot be encoded.
std::string DerFingerprint(X509* cert) {
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  if (len <= 0) return {};
  std::string fp = FingerprintOfDer(std::string_view(reinterpret_cast<char*>(der), len));
  OPENSSL_free(der);
  return fp;
}

int BioWriteFn(BIO* b, const char* data, int size) {
  // A retry flag left from the call before would make a real failure look like a full socket, and
  // the session would wait for ever.
  BIO_clear_retry_flags(b);
  auto* s = static_cast<TlsSession*>(BIO_get_data(b));
  const int n = s->BioWrite(data, size);
  // With the flag set, SSL_get_error says WANT_WRITE; without it the same -1 counts as a broken
  // connection.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(b);
  return n;
}

int BioReadFn(BIO* b, char* buffer, int size) {
  BIO_clear_retry_flags(b);
  auto* s = static_cast<TlsSession*>(BIO_get_data(b));
  const int n = s->BioRead(buffer, size);
  // A result of 0, the peer's close, gets no retry flag, so that OpenSSL does not wait for more.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(b);
  return n;
}

// OpenSSL flushes its handshake messages through the BIO and fails when that does not succeed.
// BioWrite buffers nothing, so there is nothing to do but say 1; every other command is answered
// as unsupported.
long BioCtrlFn(BIO*, int cmd, long, void*) {
  return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreateFn(BIO* b) {
  // A BIO that is not marked as initialised refuses reads and writes. The session pointer follows
  // later, through BIO_set_data.
  BIO_set_init(b, 1);
  return 1;
}

// The session's own socket I/O, so that it reads and writes with the stream's flags.
BIO_METHOD* SocketMethod() {
  // Built once, on first use, and never freed, because every session's BIO points to it.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "network dde");
    BIO_meth_set_write(m, BioWriteFn);
    BIO_meth_set_read(m, BioReadFn);
    BIO_meth_set_ctrl(m, BioCtrlFn);
    BIO_meth_set_create(m, BioCreateFn);
    return m;
  }();
  return method;
}

// OpenSSL passes only the store context, so the session is found through the SSL it belongs to and
// the app data that ForClient set. Without a session the answer is 0, a refusal.
int VerifyPeer(int preverified, X509_STORE_CTX* store) {
  SSL* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* s = ssl ? static_cast<TlsSession*>(SSL_get_app_data(ssl)) : nullptr;
  return s ? s->Verify(preverified, store) : 0;
}

void CommonOptions(SSL_CTX* ctx) {
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  // The stream keeps what a write did not take and gives it again from its own buffer.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // A peer that closes without close_notify is a lost partner, as on a plain socket; the
  // frames tell a cut conversation.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
}

}  // namespace

// ---- server context -----------------------------------------------------------------------

std::shared_ptr<ServerTlsContext> ServerTlsContext::Load(const std::filesystem::path& certificate,
                                                         const std::filesystem::path& key,
                                                         std::string* error) {
  // Each failure returns null with *ERROR filled, so ERROR must not be null. The files are looked
  // at before OpenSSL is used, so that a missing one is named plainly.
  struct stat st {};
  if (::stat(certificate.c_str(), &st) != 0) {
    *error = "no TLS certificate at " + certificate.string();
    return nullptr;
  }
  if (::stat(key.c_str(), &st) != 0) {
    *error = "no TLS key at " + key.string();
    return nullptr;
  }
  // Any permission bit of the group or of others refuses the key: 0600 passes, while 0640 & 077
  // leaves 040 and the message says mode 640.
  if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    *error = "the TLS key " + key.string() + " can be read by others (mode " + mode +
             "): chmod 600 " + key.string();
    return nullptr;
  }
  // From here OUT owns the half-made context, so each early return below frees it through the
  // destructor.
  auto out = std::shared_ptr<ServerTlsContext>(new ServerTlsContext());
  out->ctx_ = SSL_CTX_new(TLS_server_method());
  if (!out->ctx_) {
    *error = "cannot start TLS: " + LastSslReason();
    return nullptr;
  }
  CommonOptions(out->ctx_);
  // No resumption: tickets would be bytes and work for nothing.
  SSL_CTX_set_num_tickets(out->ctx_, 0);
  ERR_clear_error();
  if (SSL_CTX_use_certificate_chain_file(out->ctx_, certificate.c_str()) != 1) {
    *error = "cannot use the TLS certificate " + certificate.string() + ": " + LastSslReason();
    return nullptr;
  }
  // The key is checked against the certificate loaded just before, so the certificate has to come
  // first.
  if (SSL_CTX_use_PrivateKey_file(out->ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(out->ctx_) != 1) {
    *error = "cannot use the TLS key " + key.string() + ": " + LastSslReason();
    return nullptr;
  }
  std::optional<std::string> fp = CertificateFileFingerprint(certificate, error);
  if (!fp) return nullptr;
  out->fingerprint_ = *fp;
  return out;
}

ServerTlsContext::~ServerTlsContext() {
  SSL_CTX_free(ctx_);
}

// ---- sessions -----------------------------------------------------------------------------

std::unique_ptr<TlsSession> TlsSession::ForServer(std::shared_ptr<ServerTlsContext> context,
                                                  int fd) {
  std::unique_ptr<TlsSession> s(new TlsSession());
  s->server_ = true;
  // Makes Handshake look at the first two bytes itself, before OpenSSL sees any, to tell a TLS
  // client from a plain one.
  s->telling_ = true;
  s->fd_ = fd;
  // The session shares the context, so the context lives at least as long as its last session.
  s->server_context_ = std::move(context);
  s->ssl_ = SSL_new(s->server_context_->ctx());
  if (!s->ssl_) return nullptr;
  BIO* bio = BIO_new(SocketMethod());
  // The BIO and the SSL keep a bare pointer to the session. Moving the unique_ptr is fine, since
  // the object itself stays where it is.
  BIO_set_data(bio, s.get());
  // One BIO serves both directions and now belongs to the SSL; SSL_free releases it.
  SSL_set_bio(s->ssl_, bio, bio);
  SSL_set_app_data(s->ssl_, s.get());
  SSL_set_accept_state(s->ssl_);
  return s;
}

std::unique_ptr<TlsSession> TlsSession::ForClient(int fd, const std::string& host,
                                                  std::string* error) {
  std::unique_ptr<TlsSession> s(new TlsSession());
  s->fd_ = fd;
  s->host_ = host;
  const TlsSettings settings = ReadTlsSettings();
  s->pin_ = PinnedFingerprint(host);
  // A pin that is written but cannot be read stops the connection. Taken as no pin, a typing error
  // would quietly move the host to the CA check or to the unknown hosts.
  if (!s->pin_ && !PinText(host).empty()) {
    *error = "the pin of " + host + " in [NetDDE.Trust] of " + PlatformSettingsFile().string() +
             " is not a fingerprint (sha256: and 64 hex digits): " + PinText(host);
    return nullptr;
  }
  s->use_ca_ = !settings.ca_file.empty();
  s->client_ctx_ = SSL_CTX_new(TLS_client_method());
  if (!s->client_ctx_) {
    *error = "cannot start TLS: " + LastSslReason();
    return nullptr;
  }
  CommonOptions(s->client_ctx_);
  // Verify has the last word on every certificate. Without a CA file OpenSSL finds each chain
  // untrusted, and the callback overrules that when the fingerprint is accepted.
  SSL_CTX_set_verify(s->client_ctx_, SSL_VERIFY_PEER, VerifyPeer);
  if (s->use_ca_ && !s->pin_) {
    ERR_clear_error();
    if (SSL_CTX_load_verify_locations(s->client_ctx_, settings.ca_file.c_str(), nullptr) != 1) {
      *error = "cannot read the CA file " + settings.ca_file.string() +
               " ([NetDDE] CAFile=): " + LastSslReason();
      return nullptr;
    }
  }
  s->ssl_ = SSL_new(s->client_ctx_);
  if (!s->ssl_) {
    *error = "cannot start TLS: " + LastSslReason();
    return nullptr;
  }
  QHostAddress address;
  const bool is_ip = address.setAddress(QString::fromStdString(host));
  // OpenSSL then compares the host with the names or addresses in the certificate, and a mismatch
  // reaches Verify as a failed check. With a pin the name is not compared: the fingerprint alone
  // identifies the server.
  if (s->use_ca_ && !s->pin_) {
    X509_VERIFY_PARAM* param = SSL_get0_param(s->ssl_);
    if (is_ip)
      X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    else
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  }
  // The server name extension carries host names only, not IP addresses.
  if (!is_ip) SSL_set_tlsext_host_name(s->ssl_, host.c_str());
  BIO* bio = BIO_new(SocketMethod());
  BIO_set_data(bio, s.get());
  SSL_set_bio(s->ssl_, bio, bio);
  SSL_set_app_data(s->ssl_, s.get());
  SSL_set_connect_state(s->ssl_);
  return s;
}

TlsSession::~TlsSession() {
  // Frees the BIO too, while the session its callbacks point to still exists.
  SSL_free(ssl_);
  SSL_CTX_free(client_ctx_);
}

int TlsSession::BioRead(char* buffer, int size) {
  // The bytes Handshake took to recognise TLS must reach OpenSSL before newer ones. Asked for 5
  // bytes with 2 in the prefix, this returns 2, and the next call goes to the socket.
  if (!prefix_.empty()) {
    const int n = std::min<int>(size, static_cast<int>(prefix_.size()));
    std::memcpy(buffer, prefix_.data(), static_cast<std::size_t>(n));
    prefix_.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  while (true) {
    const ssize_t n = ::recv(fd_, buffer, static_cast<std::size_t>(size), read_flags_);
    if (n < 0 && errno == EINTR) continue;
    // Kept here because OpenSSL may change errno before Describe asks for it.
    if (n < 0) saved_errno_ = errno;
    // A client keeps the first five bytes of the answer, even when they come in pieces (3, then 2
    // of the next read), so that Describe can recognise a peer that does not speak TLS.
    if (n > 0 && !server_ && first_bytes_.size() < sizeof kPlainRefusal)
      first_bytes_.append(buffer,
                          std::min<std::size_t>(static_cast<std::size_t>(n),
                                                sizeof kPlainRefusal - first_bytes_.size()));
    return static_cast<int>(n);
  }
}

int TlsSession::BioWrite(const char* data, int size) {
  while (true) {
    const ssize_t n =
        ::send(fd_, data, static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process; MSG_DONTWAIT keeps writes from waiting even after UseWaitingReads made the
    // socket blocking.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) saved_errno_ = errno;
    return static_cast<int>(n);
  }
}

// OpenSSL calls this for the certificates of the chain: depth 0 is the server's own, higher ones
// its issuers. 1 lets the handshake go on, 0 ends it, with the cause left in refusal_ for
// Describe. A pin goes before the CA file; with neither, the fingerprint must be trusted for this
// process.
int TlsSession::Verify(int preverified, void* store_ptr) {
  auto* store = static_cast<X509_STORE_CTX*>(store_ptr);
  const int depth = X509_STORE_CTX_get_error_depth(store);
  X509* cert = X509_STORE_CTX_get_current_cert(store);
  const std::string file = PlatformSettingsFile().string();
  auto refuse = [this](TlsRefusal::Kind kind, std::string text) {
    if (refusal_.kind == TlsRefusal::Kind::kNone) {
      refusal_.kind = kind;
      refusal_.host = host_;
      refusal_.fingerprint = peer_fingerprint_;
      refusal_.text = std::move(text);
    }
    return 0;
  };
  if (use_ca_ && !pin_) {
    if (depth == 0 && cert) peer_fingerprint_ = DerFingerprint(cert);
    if (preverified) return 1;
    const int err = X509_STORE_CTX_get_error(store);
    // Only the server's own expired certificate gets this text; an expired issuer is told as
    // untrusted below.
    if (err == X509_V_ERR_CERT_HAS_EXPIRED && depth == 0)
      return refuse(TlsRefusal::Kind::kExpired, "the certificate of " + host_ + " expired on " +
                                                    TimeText(X509_get0_notAfter(cert)) +
                                                    "; the connection was refused.");
    return refuse(TlsRefusal::Kind::kUntrusted,
                  "the certificate of " + host_ +
                      " is not trusted: " + X509_verify_cert_error_string(err) +
                      " (checked against the CA file [NetDDE] CAFile= of " + file +
                      "); the connection was refused.");
  }
  if (depth > 0) return 1;  // a pin is of the server's own certificate, whoever signed it
  if (!cert) return 0;
  // OpenSSL may call again for the same certificate, once for each error it found. PREVERIFIED is
  // not looked at on this path, since a self-signed certificate fails it even when its fingerprint
  // is right.
  peer_fingerprint_ = DerFingerprint(cert);
  const std::string key = host_;
  if (pin_ && *pin_ != peer_fingerprint_)
    return refuse(TlsRefusal::Kind::kChanged,
                  "WARNING: THE CERTIFICATE OF " + host_ + " HAS CHANGED. It is now " +
                      peer_fingerprint_ + ", but [NetDDE.Trust] in " + file + " pins " + *pin_ +
                      ". Someone may be intercepting the connection; it was refused. If " + host_ +
                      " really has a new certificate (its sysop ran 'grail tls-init' " +
                      "again), check the new fingerprint there and replace the line " + key + "=" +
                      *pin_ + ".");
  if (!pin_ && !TrustedForThisProcess(host_, peer_fingerprint_))
    return refuse(TlsRefusal::Kind::kUnknownHost,
                  "the certificate of " + host_ + " is not known here. Its SHA-256 fingerprint " +
                      "is " + peer_fingerprint_ + ". If that is the fingerprint 'grail " +
                      "tls-init' printed on " + host_ + ", add this line to the section " +
                      "[NetDDE.Trust] of " + file + ":\n" + key + "=" + peer_fingerprint_);
  // As OpenSSL's verdict is ignored here, the dates are checked by hand. They come after the
  // fingerprint, so a changed or unknown certificate is told as such even when it has expired.
  if (X509_cmp_current_time(X509_get0_notAfter(cert)) < 0)
    return refuse(TlsRefusal::Kind::kExpired, "the certificate of " + host_ + " expired on " +
                                                  TimeText(X509_get0_notAfter(cert)) +
                                                  "; the connection was refused.");
  if (X509_cmp_current_time(X509_get0_notBefore(cert)) > 0)
    return refuse(TlsRefusal::Kind::kUntrusted,
                  "the certificate of " + host_ + " is valid only from " +
                      TimeText(X509_get0_notBefore(cert)) + "; the connection was refused.");
  return 1;
}

TlsSession::Step TlsSession::Handshake() {
  if (telling_) {
    // A TLS client begins with a handshake record (16 03); a plain one with its hello's
    // length, which is below 600: its second byte is 0, 1 or 2.
    while (prefix_.size() < 2) {
      // Asks only for what is missing of two bytes. If one has come, it stays in prefix_, and the
      // call after the next notification asks for the other.
      char b[2];
      const ssize_t n = ::recv(fd_, b, 2 - prefix_.size(), MSG_DONTWAIT);
      if (n > 0) {
        prefix_.append(b, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Step::kWantRead;
      error_ = n == 0 ? "the client closed the connection before the TLS handshake"
                      : std::string("the connection failed: ") + std::strerror(errno);
      return Step::kFailed;
    }
    // Both bytes count: a plain hello of 534 bytes (0x0216) also begins with 16, but its second
    // byte is 2. On kPlain the bytes stay in prefix_ for DriveTls to take.
    if (prefix_[0] != 0x16 || prefix_[1] != 0x03) return Step::kPlain;
    telling_ = false;
  }
  read_flags_ = MSG_DONTWAIT;
  ERR_clear_error();
  saved_errno_ = 0;
  const int r = SSL_do_handshake(ssl_);
  if (r == 1) return Step::kDone;
  // SSL_get_error reads the thread's error queue as well as the result, so no other OpenSSL call
  // may come between it and the handshake.
  const int e = SSL_get_error(ssl_, r);
  if (e == SSL_ERROR_WANT_READ) return Step::kWantRead;
  if (e == SSL_ERROR_WANT_WRITE) return Step::kWantWrite;
  error_ = Describe(e);
  return Step::kFailed;
}

std::string TlsSession::Describe(int ssl_error) {
  // Verify's own text goes first: it names the cause, where OpenSSL knows only that the
  // verification failed.
  if (refusal_.kind != TlsRefusal::Kind::kNone) return refusal_.text;
  const std::string reason = LastSslReason();
  const bool closed = ssl_error == SSL_ERROR_ZERO_RETURN ||
                      (ssl_error == SSL_ERROR_SYSCALL && reason.empty()) ||
                      reason.find("unexpected eof") != std::string::npos;
  TlsRefusal r;
  r.host = host_;
  if (server_) {
    if (closed)
      return saved_errno_ ? std::string("the connection failed: ") + std::strerror(saved_errno_)
                          : "the client closed the connection during the TLS handshake";
    return "the TLS handshake failed: " + (reason.empty() ? "broken connection" : reason);
  }
  if (first_bytes_.size() == sizeof kPlainRefusal &&
      std::memcmp(first_bytes_.data(), kPlainRefusal, sizeof kPlainRefusal) == 0) {
    // Tested before the next case, which a first byte of 1 would satisfy too.
    r.kind = TlsRefusal::Kind::kPlainRefused;
    r.text = host_ + " refused the conversation before the TLS handshake (it is over its " +
             "limits of conversations); try again later.";
  } else if (!first_bytes_.empty() && first_bytes_[0] != 0x16 && first_bytes_[0] != 0x15) {
    // A TLS server's first record is a handshake (16) or an alert (15); any other first byte is
    // not TLS.
    r.kind = TlsRefusal::Kind::kNoTls;
    r.text = host_ + " did not answer in TLS: it offers no TLS on this port ([NetDDE] TLS=off " +
             "there). The connection was refused; it never falls back to plain.";
  } else if (closed && first_bytes_.empty()) {
    // Without a single byte from the server the two causes cannot be told apart, so the text names
    // both.
    r.kind = TlsRefusal::Kind::kNoTls;
    r.text = host_ + " closed the connection during the TLS handshake: it offers no TLS on " +
             "this port ([NetDDE] TLS=off there), or it refused this computer. The connection " +
             "was refused; it never falls back to plain.";
  } else {
    r.kind = TlsRefusal::Kind::kHandshake;
    r.text = "the TLS handshake with " + host_ +
             " failed: " + (reason.empty() ? std::string("the connection broke") : reason) +
             "; the connection was refused.";
  }
  // Kept, so that a later call returns this same text from its first line.
  refusal_ = r;
  return r.text;
}

// Answers as recv does: a count, 0 at the end, or -1 with errno. One SSL_read_ex gives at most one
// record, so the loop goes on until the buffer is full or nothing more is there.
ssize_t TlsSession::Recv(char* buffer, std::size_t size, int flags) {
  std::size_t got = 0;
  bool end = false;
  read_flags_ = flags;
  while (got < size) {
    std::size_t n = 0;
    ERR_clear_error();
    if (SSL_read_ex(ssl_, buffer + got, size - got, &n) == 1) {
      got += n;
      read_flags_ = MSG_DONTWAIT;  // only the first read waits
      continue;
    }
    const int e = SSL_get_error(ssl_, 0);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
    end = true;
    if (e != SSL_ERROR_ZERO_RETURN) error_ = Describe(e);
    break;
  }
  read_flags_ = MSG_DONTWAIT;
  // Bytes read before an end go out first; the next call meets the end again and reports it. After
  // 3000 bytes and a close_notify the results are 3000, then 0.
  if (got > 0) return static_cast<ssize_t>(got);
  if (end) {
    if (!error_.empty()) {
      errno = ECONNRESET;
      return -1;
    }
    return 0;
  }
  errno = EAGAIN;
  return -1;
}

ssize_t TlsSession::SendSome(const char* data, std::size_t size) {
  std::size_t n = 0;
  ERR_clear_error();
  if (SSL_write_ex(ssl_, data, size, &n) == 1) return static_cast<ssize_t>(n);
  const int e = SSL_get_error(ssl_, 0);
  // Sets errno as send would, for Send to test. After EAGAIN the record may already be encrypted
  // and pending, so the caller must offer the same bytes again, and at least as many.
  errno = e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ ? EAGAIN : EPIPE;
  return -1;
}

std::size_t TlsSession::Send(std::string_view head, std::string_view data, bool* broken) {
  *broken = false;
  std::size_t done = 0;
  auto write_all = [&](std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = SendSome(bytes.data() + at, bytes.size() - at);
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (errno != EAGAIN) *broken = true;
      return false;
    }
    return true;
  };
  std::string_view rest = data;
  if (!head.empty()) {
    // The head and the start of the data in one record: a small frame is one record.
    const std::size_t first =
        head.size() < kRecord ? std::min(data.size(), kRecord - head.size()) : 0;
    // With a head of 20 bytes and 100000 of data, FIRST is 16364: one full record of 16384 goes
    // out, and 83636 bytes follow from DATA uncopied. A head of a whole record or more goes alone.
    scratch_.assign(head);
    scratch_.append(data.substr(0, first));
    // DATA must not overtake an unfinished head. DONE counts head and data as one run, so the
    // caller knows where to go on.
    if (!write_all(scratch_)) return done;
    rest = data.substr(first);
  }
  write_all(rest);
  return done;
}

// ---- the stream's TLS hooks ---------------------------------------------------------------

void Stream::StartTls(std::unique_ptr<TlsSession> tls,
                      std::function<void(TlsSession::Step)> on_secured) {
  if (fd_ < 0 || !tls) return;
  tls_ = std::move(tls);
  securing_ = true;
  on_secured_ = std::move(on_secured);
  // On even while the owner has reading turned off, because the handshake needs the bytes;
  // DriveTls goes back to the owner's choice when it ends.
  read_notifier_->setEnabled(true);
  write_notifier_->setEnabled(false);
  // The first step from the loop: a client's hello goes out, a server looks for bytes.
  QMetaObject::invokeMethod(
      this, [this] { DriveTls(); }, Qt::QueuedConnection);
}

void Stream::DriveTls() {
  // The queued first step can arrive after the stream was closed, or after a notifier already
  // finished the handshake.
  if (fd_ < 0 || !securing_ || closing_) return;
  const TlsSession::Step step = tls_->Handshake();
  if (step == TlsSession::Step::kWantRead || step == TlsSession::Step::kWantWrite) {
    // Only the awaited direction is watched: a socket is writable nearly all the time, and its
    // notifier would keep the loop busy.
    read_notifier_->setEnabled(step == TlsSession::Step::kWantRead);
    write_notifier_->setEnabled(step == TlsSession::Step::kWantWrite);
    return;
  }
  securing_ = false;
  if (step == TlsSession::Step::kFailed) {
    // This failure is told through on_secured_. The session is kept, so that its error can still
    // be asked.
    broken_ = true;
    read_notifier_->setEnabled(false);
    write_notifier_->setEnabled(false);
  } else {
    if (step == TlsSession::Step::kPlain) {
      // A plain peer: its first bytes are the start of its first frame.
      const std::string first = tls_->TakePrefix();
      tls_.reset();
      std::size_t room = 0;
      char* at = decoder_.Space(first.size(), &room, false);
      std::memcpy(at, first.data(), first.size());
      decoder_.Commit(first.size());
    }
    read_notifier_->setEnabled(reading_);
    // What was sent during the handshake waited in out_; the write notifier now lets it go.
    write_notifier_->setEnabled(Unsent() > 0);
  }
  // Moved to a local first, so that it runs once and stays alive even if it closes or deletes the
  // stream. No member is touched after the call.
  auto done = std::move(on_secured_);
  on_secured_ = nullptr;
  if (done) done(step);
}

}  // namespace platform::dde
