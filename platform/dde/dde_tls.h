#pragma once
// TLS 1.3 under network DDE (OpenSSL 3). The frames of README.md travel unchanged inside the
// TLS stream; local conversations (Unix sockets) never use it.
//
// A Stream gets a TlsSession (Stream::StartTls): the handshake then runs from the socket's
// notifiers without ever waiting, and every read and write of the stream goes through the
// session, which reads and writes the socket itself (MSG_DONTWAIT, as the stream does).
//
// Settings, in the platform settings file <home>/platform.ini, for clients and servers alike:
//
//   [NetDDE]
//   TLS=auto|required|optional|off   ; servers: auto is required off loopback, optional on it
//   Certificate=<home>/netdde/cert.pem
//   Key=<home>/netdde/key.pem        ; the server's secret: mode 0600
//   CAFile=                          ; clients: trust servers whose certificate this CA signed
//   [NetDDE.Trust]
//   HOST=sha256:AB:CD:...            ; clients: the pinned certificate of HOST

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace platform::dde {

enum class TlsMode { kAuto, kRequired, kOptional, kOff };

// "auto", "required", "optional", "off" (any case); nullopt for anything else.
[[nodiscard]] std::optional<TlsMode> ParseTlsMode(const std::string& text);
const char* TlsModeName(TlsMode mode);

struct TlsSettings {
  TlsMode mode = TlsMode::kAuto;
  std::string mode_text;  // as written, for messages about a bad value
  bool mode_valid = true;
  std::filesystem::path certificate;
  std::filesystem::path key;
  std::filesystem::path ca_file;  // empty: none
};
// [NetDDE] of the platform settings file; relative paths are taken from the platform home.
TlsSettings ReadTlsSettings();
std::filesystem::path DefaultCertificatePath();  // <home>/netdde/cert.pem
std::filesystem::path DefaultKeyPath();          // <home>/netdde/key.pem

// What a server listening on ADDRESS (empty: loopback) runs with MODE: auto is required on
// any address but loopback and optional on loopback.
TlsMode ServerTlsMode(TlsMode mode, const std::string& address);

// ---- certificates and fingerprints --------------------------------------------------------

// "sha256:" and the SHA-256 of the DER bytes, in pairs of capital hex digits with colons.
std::string FingerprintOfDer(std::string_view der);
// A pin as written (case, colons and spaces free) in the form FingerprintOfDer gives;
// nullopt when it is not "sha256:" and 64 hex digits.
[[nodiscard]] std::optional<std::string> ParseFingerprint(const std::string& text);
// The fingerprint of the first certificate of a PEM file.
[[nodiscard]] std::optional<std::string> CertificateFileFingerprint(
    const std::filesystem::path& file, std::string* error);

// A certificate to make: self-signed, or signed by ISSUER (a certificate and key made so).
struct CertificateRequest {
  std::string common_name;
  std::vector<std::string> dns_names;
  std::vector<std::string> ip_addresses;
  std::time_t not_before = 0;  // 0: now
  std::time_t not_after = 0;   // 0: not_before + 10 years
  bool ca = false;
  std::filesystem::path issuer_certificate;  // empty: self-signed
  std::filesystem::path issuer_key;
};
// Writes a new P-256 key (mode 0600, made anew) and its certificate (0644) as PEM, and returns
// the certificate's fingerprint; nullopt with *ERROR when it cannot.
[[nodiscard]] std::optional<std::string> MakeCertificate(const CertificateRequest& request,
                                                         const std::filesystem::path& certificate,
                                                         const std::filesystem::path& key,
                                                         std::string* error);
// The names this host is known by, for its own certificate: its host name, the canonical name
// the resolver gives for it, and localhost; with the loopback addresses in *IPS.
std::vector<std::string> HostNames(std::vector<std::string>* ips);

// ---- the trust of a client ----------------------------------------------------------------

// The pin of HOST in [NetDDE.Trust] (the key is HOST in small letters), normalised; nullopt
// when none or not a fingerprint.
std::optional<std::string> PinnedFingerprint(const std::string& host);
// The pin of HOST as written; empty when none.
std::string PinText(const std::string& host);
// Writes HOST's pin into the platform settings file.
[[nodiscard]] bool SavePin(const std::string& host, const std::string& fingerprint,
                           std::string* error);
// Trusts FINGERPRINT for HOST in this process only, until it ends.
void TrustOnce(const std::string& host, const std::string& fingerprint);
bool TrustedForThisProcess(const std::string& host, const std::string& fingerprint);

// Whether a client speaks TLS to HOST (whose address is loopback or not): always with a pin
// for it, a CA file or TLS=required; never with TLS=off (unless pinned); otherwise on every
// address but loopback, where the demo's server takes plain clients.
bool ClientUsesTls(const std::string& host, bool peer_loopback);

enum class TrustAnswer { kCancel, kOnce, kAlways };
// Asked by DdeConnect on first contact with a host whose certificate is neither pinned nor
// signed by the CA file (HOST as the program gave it, FINGERPRINT as FingerprintOfDer): kOnce
// trusts it for this process, kAlways writes the pin, and the connection is then made again.
// Not set (the default), the connection is refused with a message naming the fingerprint
// and the line to add. Called outside any socket handler, so it may show a modal dialog.
using TrustPrompt =
    std::function<TrustAnswer(const std::string& host, const std::string& fingerprint)>;
void SetTrustPrompt(TrustPrompt prompt);
const TrustPrompt& CurrentTrustPrompt();

// Why the last network connection of this process failed at the TLS step (or was refused
// in a way that points to it); kind kNone after a connection that did not.
struct TlsRefusal {
  enum class Kind {
    kNone,
    kUnknownHost,   // neither pinned nor signed by the CA file
    kChanged,       // the pin says another certificate
    kExpired,       // out of its validity
    kUntrusted,     // the CA file does not vouch for it, or not for this host name
    kNoTls,         // the server did not answer TLS
    kPlainRefused,  // a plain conversation was refused (a server requiring TLS refuses those)
    kHandshake,     // the handshake broke for another reason
  };
  Kind kind = Kind::kNone;
  std::string host;
  std::string fingerprint;
  std::string text;  // one or more sentences for the user
};
const TlsRefusal& LastTlsRefusal();
void SetTlsRefusal(TlsRefusal refusal);

// ---- sessions -----------------------------------------------------------------------------

// A server's certificate and key, loaded once and shared by its sessions.
class ServerTlsContext {
 public:
  // Nullopt with *ERROR when the files are missing, unreadable, do not match, or the key can
  // be read by others than its owner.
  static std::shared_ptr<ServerTlsContext> Load(const std::filesystem::path& certificate,
                                                const std::filesystem::path& key,
                                                std::string* error);
  ~ServerTlsContext();
  ssl_ctx_st* ctx() const { return ctx_; }
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  ssl_ctx_st* ctx_ = nullptr;
  std::string fingerprint_;
};

class TlsSession {
 public:
  // A server's side on FD. The first two bytes tell a TLS client (a handshake record) from a
  // plain one, whose first bytes Handshake then leaves in TakePrefix.
  static std::unique_ptr<TlsSession> ForServer(std::shared_ptr<ServerTlsContext> context, int fd);
  // A client's side on FD to HOST, trusted as the settings say (pin, trusted once, CA file).
  static std::unique_ptr<TlsSession> ForClient(int fd, const std::string& host, std::string* error);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  enum class Step { kDone, kWantRead, kWantWrite, kPlain, kFailed };
  // One step of the handshake, never waiting.
  Step Handshake();
  // After kFailed: what went wrong, for the log (server) or the user (client, see Refusal).
  const std::string& error() const { return error_; }
  // After a client's kFailed: why, for LastTlsRefusal.
  const TlsRefusal& refusal() const { return refusal_; }
  // After kPlain: the bytes read while telling.
  std::string TakePrefix() { return std::move(prefix_); }
  // The peer's certificate, after the handshake (clients).
  const std::string& peer_fingerprint() const { return peer_fingerprint_; }

  // As recv/send on the socket: bytes done, 0 at the end of the stream (Recv), or -1 with
  // errno EAGAIN (nothing now) or another (broken). Recv takes as many records as fit; only
  // the first read may wait (FLAGS without MSG_DONTWAIT on a blocking socket).
  ssize_t Recv(char* buffer, std::size_t size, int flags);
  ssize_t SendSome(const char* data, std::size_t size);
  // HEAD then DATA, as SendHeadAndData: head and the start of data in one record.
  std::size_t Send(std::string_view head, std::string_view data, bool* broken);

  // The socket I/O of the session's BIO, and its check of the peer's certificate
  // (dde_tls.cpp).
  int BioRead(char* buffer, int size);
  int BioWrite(const char* data, int size);
  int Verify(int preverified, void* store);

 private:
  TlsSession() = default;
  std::string Describe(int ssl_error);

  ssl_st* ssl_ = nullptr;
  std::shared_ptr<ServerTlsContext> server_context_;
  ssl_ctx_st* client_ctx_ = nullptr;
  int fd_ = -1;
  int read_flags_ = 0;
  bool server_ = false;
  bool telling_ = false;  // a server still reading the first two bytes
  std::string prefix_;
  std::string first_bytes_;  // a client: what the server sent first, for the diagnosis
  std::string host_;
  std::optional<std::string> pin_;
  bool use_ca_ = false;
  std::string peer_fingerprint_;
  TlsRefusal refusal_;
  std::string error_;
  std::string scratch_;
  int saved_errno_ = 0;
};

}  // namespace platform::dde
