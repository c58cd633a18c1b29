#pragma once
// Where local DDE servers listen, and how names are folded. Shared by client and server;
// public for tests and tools that speak the wire protocol directly.

#include <filesystem>
#include <optional>
#include <string>

namespace platform::dde {

// NAME with ASCII and code page 1252 capitals made small: the form names are compared in.
std::string FoldName(const std::string& name);

// The per-user runtime directory of the current platform home: <home>/dde, a directory of
// mode 0700 owned by this user. When <home>/dde would make socket paths too long for a Unix
// socket address (107 bytes), <home>/dde is instead a symbolic link to a short private
// directory under $TMPDIR or /tmp, and the path returned is that directory.
// With CREATE the directory (and link) is made or repaired as needed; without, a missing or
// unsafe directory (not ours, not 0700, a link to one such) is an error. Nullopt with *ERROR
// on failure.
[[nodiscard]] std::optional<std::filesystem::path> RuntimeDirectory(bool create,
                                                                    std::string* error);

// The socket file of SERVICE in the runtime directory (see RuntimeDirectory for CREATE).
[[nodiscard]] std::optional<std::filesystem::path> LocalSocketPath(const std::string& service,
                                                                   bool create, std::string* error);

// For a network service name "\\HOST\NDDE$" (any case): true, with HOST in *HOST.
[[nodiscard]] bool ParseNetworkService(const std::string& service, std::string* host);

}  // namespace platform::dde
