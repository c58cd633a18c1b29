// Certificates for network DDE: fingerprints, and making a key and its certificate (a
// server's self-signed one, or a CA and what it signs).

#include <fcntl.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dde/dde_tls.h"

namespace platform::dde {

namespace fs = std::filesystem;

namespace {

// Turns a C free function into a deleter type without state, so the unique_ptr aliases below stay
// as small as a plain pointer and release on every early return.
template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// The Deleter template takes only functions returning void, and fclose returns an int, hence this
// wrapper. The close result is dropped here, so code that writes through a FilePtr must check
// fflush first.
void CloseFile(FILE* f) {
  std::fclose(f);
}
using FilePtr = std::unique_ptr<FILE, Deleter<FILE, CloseFile>>;

// FILE opened for writing, made anew with MODE.
FilePtr CreateFile(const fs::path& file, mode_t mode, std::string* error) {
  // The old file is removed rather than truncated, so the new one never inherits its permissions
  // or its readers. A failed removal needs no check: O_EXCL then makes the open fail, and that is
  // reported. The fchmod after it sets MODE exactly, whatever the umask took away.
  std::error_code ec;
  fs::remove(file, ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  ::fchmod(fd, mode);
  // Once fdopen succeeds the FILE owns the descriptor and fclose closes it; only on failure does
  // it still have to be closed by hand.
  FILE* f = ::fdopen(fd, "w");
  if (!f) ::close(fd);
  return FilePtr(f);
}

// The context names both certificates because some values are computed from them: "hash" reads the
// public key of CERT, "keyid" the key identifier of ISSUER. For a self-signed certificate both are
// the same object. X509_add_ext stores a copy, so the extension is freed whether or not adding
// worked.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Null both when the file does not open and when it holds no PEM certificate; callers report the
// two alike.
X509Ptr ReadCertificate(const fs::path& file) {
  FilePtr f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return X509Ptr(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

KeyPtr ReadKey(const fs::path& file) {
  FilePtr f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return KeyPtr(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

}  // namespace

// A SHA-256 digest has 32 bytes, so the result is 7 characters of scheme, 64 digits and 31 colons:
// 102 in all. The byte 0xAB gives kHex[10] and kHex[11], "AB".
std::string FingerprintOfDer(std::string_view der) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(der.data(), der.size(), md, &len, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "sha256:";
  for (unsigned int i = 0; i < len; ++i) {
    if (i) out += ':';
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

// Brings a pin typed by hand to the one spelling FingerprintOfDer produces, so that fingerprints
// can be compared as plain strings.
std::optional<std::string> ParseFingerprint(const std::string& text) {
  std::string hex;
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // Seven is the length of "sha256:". The subtraction cannot wrap, since the loop above stops at
  // the end of the text at the latest.
  if (text.size() - at < 7) return std::nullopt;
  std::string scheme = text.substr(at, 7);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "sha256:") return std::nullopt;
  for (std::size_t i = at + 7; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Separators are skipped wherever they stand, so "ab:cd", "AB CD" and "abcd" all collect ABCD;
    // any other character that is not a hex digit rejects the whole text.
    if (c == ':' || std::isspace(c)) continue;
    if (!std::isxdigit(c)) return std::nullopt;
    hex += static_cast<char>(std::toupper(c));
  }
  if (hex.size() != 64) return std::nullopt;
  std::string out = "sha256:";
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i) out += ':';
    out += hex.substr(i, 2);
  }
  return out;
}

std::optional<std::string> CertificateFileFingerprint(const fs::path& file, std::string* error) {
  X509Ptr cert = ReadCertificate(file);
  if (!cert) {
    *error = "cannot read a certificate from " + file.string();
    return std::nullopt;
  }
  // With a null pointer passed in, i2d_X509 allocates the buffer itself, which is why it is given
  // back with OPENSSL_free.
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert.get(), &der);
  if (len <= 0) {
    *error = "cannot encode the certificate of " + file.string();
    return std::nullopt;
  }
  std::string fp = FingerprintOfDer(std::string_view(reinterpret_cast<char*>(der), len));
  OPENSSL_free(der);
  return fp;
}

// Builds and signs the certificate entirely in memory and touches the two output files only
// afterwards, so a failure before that point leaves an existing pair as it was.
std::optional<std::string> MakeCertificate(const CertificateRequest& request,
                                           const fs::path& certificate, const fs::path& key,
                                           std::string* error) {
  KeyPtr pkey(EVP_EC_gen("P-256"));
  X509Ptr cert(X509_new());
  if (!pkey || !cert) {
    *error = "cannot make a key";
    return std::nullopt;
  }
  // ISSUER stays null for a self-signed certificate; the issuer name, the signer and the signing
  // key below are all chosen by testing it.
  X509Ptr issuer;
  KeyPtr issuer_key;
  if (!request.issuer_certificate.empty()) {
    issuer = ReadCertificate(request.issuer_certificate);
    issuer_key = ReadKey(request.issuer_key);
    if (!issuer || !issuer_key) {
      *error = "cannot read the issuer " + request.issuer_certificate.string();
      return std::nullopt;
    }
  }
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  // Sixteen random bytes keep serial numbers distinct without a record of those already given out.
  unsigned char serial[16];
  FILE* random = std::fopen("/dev/urandom", "rb");
  if (!random || std::fread(serial, 1, sizeof serial, random) != sizeof serial) {
    if (random) std::fclose(random);
    *error = "cannot read /dev/urandom";
    return std::nullopt;
  }
  std::fclose(random);
  // Clearing the top bit lets the number encode as a positive DER integer without an extra zero
  // byte in front.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // The start is set a minute back by default, so a peer whose clock runs slightly behind does not
  // find the certificate not yet valid.
  const std::time_t from = request.not_before ? request.not_before : std::time(nullptr) - 60;
  // Ten years of 366 days make 3660 days, a few more than ten calendar years.
  const std::time_t to = request.not_after ? request.not_after : from + 10L * 366 * 24 * 3600;
  ASN1_TIME_set(X509_getm_notBefore(cert.get()), from);
  ASN1_TIME_set(X509_getm_notAfter(cert.get()), to);
  X509_set_pubkey(cert.get(), pkey.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(request.common_name.c_str()),
                             -1, -1, 0);
  // A self-signed certificate copies its own subject here, so the subject must be complete by now.
  X509_set_issuer_name(
      cert.get(), issuer ? X509_get_subject_name(issuer.get()) : X509_get_subject_name(cert.get()));
  X509* signer = issuer ? issuer.get() : cert.get();
  // The order matters: the authority identifier is read from the signer's subject identifier, and
  // when the certificate signs itself that is the extension just added. The public key must
  // already be set too, as "hash" is computed from it.
  bool ok = AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
            AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (request.ca) {
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // Builds OpenSSL's comma-separated list. The DNS names a and localhost with the address ::1
    // give "DNS:a,DNS:localhost,IP:::1". The names of a CA request are not used.
    std::string alt;
    for (const std::string& n : request.dns_names) alt += (alt.empty() ? "DNS:" : ",DNS:") + n;
    for (const std::string& ip : request.ip_addresses) alt += (alt.empty() ? "IP:" : ",IP:") + ip;
    // With no names at all the extension is left out rather than added with an empty value.
    ok = ok && AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         (alt.empty() || AddExtension(cert.get(), signer, NID_subject_alt_name, alt));
  }
  // Signing comes last because the signature covers every field and extension set above; a later
  // change would invalidate it. X509_sign returns the signature's size, so zero or less is
  // failure.
  if (!ok || X509_sign(cert.get(), issuer ? issuer_key.get() : pkey.get(), EVP_sha256()) <= 0) {
    *error = "cannot sign the certificate";
    return std::nullopt;
  }
  // Errors from making the directories are left to CreateFile, whose open then fails and says why.
  std::error_code ec;
  fs::create_directories(key.parent_path(), ec);
  fs::create_directories(certificate.parent_path(), ec);
  {
    FilePtr f = CreateFile(key, 0600, error);
    if (!f) return std::nullopt;
    // The flush pushes buffered bytes out while a failure can still be reported; the FilePtr's
    // close would lose it.
    if (PEM_write_PrivateKey(f.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        std::fflush(f.get()) != 0) {
      *error = "cannot write " + key.string();
      return std::nullopt;
    }
  }
  {
    FilePtr f = CreateFile(certificate, 0644, error);
    if (!f) return std::nullopt;
    if (PEM_write_X509(f.get(), cert.get()) != 1 || std::fflush(f.get()) != 0) {
      *error = "cannot write " + certificate.string();
      return std::nullopt;
    }
  }
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert.get(), &der);
  std::string fp = FingerprintOfDer(std::string_view(reinterpret_cast<char*>(der), len));
  OPENSSL_free(der);
  return fp;
}

std::vector<std::string> HostNames(std::vector<std::string>* ips) {
  std::vector<std::string> names;
  // Keeps the first of equal names, compared in small letters, so a canonical name equal to the
  // host name is not listed twice.
  auto add = [&names](std::string n) {
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.empty()) return;
    for (const std::string& known : names)
      if (known == n) return;
    names.push_back(n);
  };
  // One byte is held back from gethostname, so the zeroed buffer stays terminated even if a long
  // name is cut.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) {
    add(host);
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &info) == 0) {
      // The resolver puts the canonical name in the first entry only, so the rest of the list is
      // not walked. When the lookup fails the host name and localhost still stand.
      if (info && info->ai_canonname) add(info->ai_canonname);
      ::freeaddrinfo(info);
    }
  }
  add("localhost");
  if (ips) *ips = {"127.0.0.1", "::1"};
  return names;
}

}  // namespace platform::dde
