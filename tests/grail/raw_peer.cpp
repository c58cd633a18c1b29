/*
 * Drives one stream socket to the server at the level of bytes and frames, and turns what arrives
 * into wire messages. A connect call comes first and sets network_, from which Hello picks the
 * names it sends. Incoming bytes go from Fill into decoder_, and Next hands them out one whole
 * message at a time. fd_ is -1 while no socket is open here, whereas closed_ records that the
 * stream ended or broke while reading.
 */
#include "tests/grail/raw_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/dde/dde_runtime.h"

namespace grailtest {

namespace wire = platform::dde::wire;

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as forever: a deadline 5 ms past must give
// 0, not -5. Fractions are cut, so 0.9 ms left also counts as none.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

RawPeer::~RawPeer() {
  Close();
}

RawPeer::RawPeer(RawPeer&& other) noexcept
    : fd_(other.fd_),
      network_(other.network_),
      closed_(other.closed_),
      decoder_(std::move(other.decoder_)) {
  // The source gives up the descriptor, or its destructor would close the one now held here.
  other.fd_ = -1;
}

RawPeer& RawPeer::operator=(RawPeer&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    network_ = other.network_;
    closed_ = other.closed_;
    decoder_ = std::move(other.decoder_);
    other.fd_ = -1;
  }
  return *this;
}

void RawPeer::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawPeer::ConnectLocal() {
  std::string error;
  auto path = platform::dde::LocalSocketPath("GRAIL", false, &error);
  if (!path) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = path->string();
  // The copy below includes the ending zero, so a name exactly as long as sun_path is already too
  // long.
  if (name.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  network_ = false;
  if (fd_ < 0) return false;
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return true;
}

bool RawPeer::ConnectTcp(uint16_t port, const std::string& source) {
  // Blocking until connected: a non-blocking TCP connect would return EINPROGRESS, which the check
  // below takes as a failure. The flag is added at the end.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  network_ = true;
  if (fd_ < 0) return false;
  if (!source.empty()) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      Close();
      return false;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) == 0;
}

std::optional<wire::Type> RawPeer::Hello(int ms) {
  wire::Message hello =
      network_ ? wire::MakeConnect("NDDE$", "GRAIL$") : wire::MakeConnect("GRAIL", "GRAIL");
  // A server over its limits refuses at once and closes, maybe before the hello is out: the
  // refusal is still there to read.
  Send(wire::Encode(hello), ms);
  // Send and Next each get the full MS, so the call can last twice as long.
  std::optional<wire::Message> answer = Next(ms);
  if (!answer) return std::nullopt;
  return answer->type;
}

size_t RawPeer::SendSome(const std::string& bytes) {
  if (fd_ < 0) return 0;
  // MSG_NOSIGNAL turns a write to a closed peer into an error; a SIGPIPE would end the test
  // process. A full buffer and an error both give 0.
  ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

bool RawPeer::Send(const std::string& bytes, int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    int left = MsLeft(deadline);
    if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
  }
  return sent == bytes.size();
}

// Reads what there is into the decoder, waiting up to MS for something; false on a close,
// an error or a time-out.
bool RawPeer::Fill(int ms) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return false;
  char buf[65536];
  ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n > 0) {
    decoder_.Feed(buf, static_cast<size_t>(n));
    return true;
  }
  // Readiness without data is no close: true lets the caller try again with the time it has left.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  closed_ = true;
  return false;
}

std::optional<wire::Message> RawPeer::Next(int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    wire::Message msg;
    std::string error;
    // The decoder is asked before the socket, since one read can bring several messages, and those
    // already read must still come out after a close.
    auto status = decoder_.Next(&msg, &error);
    if (status == wire::Decoder::Status::kMessage) return msg;
    if (status == wire::Decoder::Status::kError) return std::nullopt;
    if (!Fill(MsLeft(deadline))) return std::nullopt;
  }
}

bool RawPeer::WaitForClose(int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_) {
    if (fd_ < 0) return false;
    // A time-out leaves closed_ false, so without this check a silent server would keep the loop
    // running for good.
    if (MsLeft(deadline) == 0) return false;
    Fill(MsLeft(deadline));
    // What the server sent before closing is of no interest here.
    wire::Message msg;
    std::string error;
    while (decoder_.Next(&msg, &error) == wire::Decoder::Status::kMessage) {
    }
  }
  return true;
}

std::string RequestFrame(uint32_t txid, const std::string& item) {
  return wire::Encode(wire::MakeRequest(txid, item, "Grail"));
}

std::string ExecuteFrame(uint32_t txid, const std::string& command) {
  return wire::Encode(wire::MakeExecute(txid, command + std::string(1, '\0')));
}

size_t ResidentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    // For a line such as "VmRSS: 1234 kB" the six characters of the label are cut, the stream
    // skips the blanks, and 1234 * 1024 = 1263616 is returned.
    std::istringstream in(line.substr(6));
    size_t kb = 0;
    in >> kb;
    return kb * 1024;
  }
  return 0;
}

}  // namespace grailtest
