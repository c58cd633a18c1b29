#pragma once
// Grail's password from a file instead of the command line: --password-file FILE, or the
// systemd credential "grail-password" ($CREDENTIALS_DIRECTORY/grail-password, put there by
// LoadCredential= or SetCredential= in the unit). The first line of the file is the password
// (its line end taken off); an empty file gives an empty password (none is sent).
//
// FILE is refused when the group or other users may read it: a secret lying open to the
// machine. The credential is not checked: systemd makes it readable by the service alone.

#include <string>

namespace fmkeep {

inline constexpr char kPasswordCredential[] = "grail-password";

struct TPasswordFile {
  enum class TStatus {
    kNone,      // no file named and no credential
    kRead,      // Password holds it
    kReadable,  // FILE may be read by others (Mode says how); nothing read
    kFailed,    // cannot be read (Error says why)
    kTooLong,   // longer than kMaxPassword
  };
  TStatus Status = TStatus::kNone;
  std::string Path;      // the file read or refused
  std::string Password;  // wiped by the destructor
  unsigned Mode = 0;     // the permission bits, for kReadable
  std::string Error;

  TPasswordFile() = default;
  TPasswordFile(TPasswordFile&& other) noexcept;
  TPasswordFile& operator=(TPasswordFile&&) = delete;
  ~TPasswordFile();
};

// FILE when not empty, else the credential when CREDENTIALS_DIRECTORY holds one.
[[nodiscard]] TPasswordFile ReadPasswordFile(const std::string& file);

// The message for a status other than kNone and kRead (UTF-8).
std::string PasswordFileMessage(const TPasswordFile& result, bool german);

}  // namespace fmkeep
