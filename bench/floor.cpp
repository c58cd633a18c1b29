/*
 * Builds length-prefixed frames by hand and moves them over plain blocking sockets, from both the
 * client's and the server's end. Each frame builder fills a body with the Put helpers and hands it
 * to Framed. A listening socket has to exist before its server is forked, because the child
 * inherits the descriptor; clients can connect from then on, as the kernel queues them until the
 * child accepts. Link writes prepared bytes and leaves finding the frame's end to FrameReader, as
 * the servers leave it to FrameServer.
 */
#include "bench/floor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace benchfloor {

namespace {

// Low byte first: 300 goes out as 2C 01. Only 16 bits are kept, so a name passed to PutName has to
// stay below 65536 bytes for its count to match.
void PutU16(std::string& out, std::size_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutName(std::string& out, std::string_view name) {
  PutU16(out, name.size());
  out += name;
}

// The length field in front of TYPE and BODY.
std::string Framed(std::uint8_t type, const std::string& body) {
  std::string frame;
  frame.reserve(5 + body.size());
  // The length counts the type byte but not itself. A request for "size:16" in "CF_TEXT" has a
  // body of 4 + 2 + 7 + 2 + 7 = 22 bytes, so the field says 23 and the whole frame is 27.
  PutU32(frame, static_cast<std::uint32_t>(1 + body.size()));
  frame.push_back(static_cast<char>(type));
  frame += body;
  return frame;
}

// A send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
// vanished peer into a false return, where SIGPIPE would end the process.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string ConnectFrame(std::string_view service, std::string_view topic) {
  std::string body;
  PutU16(body, 1);  // protocol version
  PutName(body, service);
  PutName(body, topic);
  return Framed(0x01, body);
}

std::string RequestFrame(std::uint32_t txid, std::string_view item, std::string_view format) {
  std::string body;
  PutU32(body, txid);
  PutName(body, item);
  PutName(body, format);
  return Framed(0x10, body);
}

std::string PokeFrame(std::uint32_t txid, std::string_view item, std::string_view format,
                      std::string_view data) {
  std::string body;
  PutU32(body, txid);
  PutName(body, item);
  PutName(body, format);
  body += data;
  return Framed(0x11, body);
}

std::string ExecuteFrame(std::uint32_t txid, std::string_view data) {
  std::string body;
  PutU32(body, txid);
  body += data;
  return Framed(0x12, body);
}

std::string DataFrame(std::uint32_t txid, std::string_view format, std::string_view data) {
  std::string body;
  PutU32(body, txid);
  PutName(body, format);
  // The data carries no count: it runs to the end of the frame. With 16 bytes in "CF_TEXT" the
  // frame is 5 + 4 + 2 + 7 + 16 = 34 bytes.
  body += data;
  return Framed(0x20, body);
}

std::uint8_t FrameType(std::string_view frame) {
  return frame.size() < 5 ? 0 : static_cast<std::uint8_t>(frame[4]);
}

int ListenUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  // A socket file left at the path would make bind fail with EADDRINUSE even with no process
  // behind it, hence the unlink first.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ListenTcp(std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still zero, so bind lets the kernel choose a free one and getsockname
  // reads it back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

int ConnectUnix(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectTcp(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const int one = 1;
  // Without TCP_NODELAY a small frame could wait for the acknowledgement of earlier data, and that
  // delay would be timed too.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Link::~Link() {
  if (fd_ >= 0) ::close(fd_);
}

bool Link::RoundTrip(std::string_view request) {
  return WriteAll(fd_, request) && frames_.ReadFrame([this](char* at, std::size_t room) {
    return static_cast<long>(::recv(fd_, at, room, 0));
  });
}

// Nothing is read until every request is written, so a batch must be small enough that the server
// can't block on unread replies while this side still sends.
bool Link::RoundTrips(std::string_view requests, std::size_t count) {
  if (!WriteAll(fd_, requests)) return false;
  // One recv may bring several frames; ReadFrame keeps the surplus and serves the next turn from
  // it, without a read if a whole frame is there.
  for (std::size_t i = 0; i < count; ++i) {
    if (!frames_.ReadFrame([this](char* at, std::size_t room) {
          return static_cast<long>(::recv(fd_, at, room, 0));
        }))
      return false;
  }
  return true;
}

pid_t ServeFrames(int listen_fd, std::function<std::string_view(std::string_view)> answer,
                  bool gather) {
  const pid_t pid = ::fork();
  // Taken by the parent and also when fork failed, with -1.
  if (pid != 0) return pid;
  const int fd = ::accept(listen_fd, nullptr, nullptr);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // fails harmlessly on Unix
  FrameServer frames;
  while (
      fd >= 0 &&
      frames.Serve(
          [fd](char* at, std::size_t room) { return static_cast<long>(::recv(fd, at, room, 0)); },
          answer, [fd](std::string_view reply) { return WriteAll(fd, reply); }, gather)) {
  }
  // Leaves without running the exit handlers and static destructors inherited from the parent, or
  // flushing its copied stdio buffers.
  std::_Exit(0);
}

pid_t ServeFramesToMany(int listen_fd, std::function<std::string_view(std::string_view)> answer) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::vector<pollfd> fds{{listen_fd, POLLIN, 0}};
  std::vector<FrameServer> peers(1);  // beside fds; the listener's is unused
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Goes from the back so that an erase shifts only entries already visited. Index 0, the
    // listener, is never reached: with three entries i is 2, then 1.
    for (std::size_t i = fds.size(); i-- > 1;) {
      // A hangup or error counts as well: the recv in Serve then fails or returns 0, and the
      // client is dropped.
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      const bool ok = peers[i].Serve(
          [fd](char* at, std::size_t room) { return static_cast<long>(::recv(fd, at, room, 0)); },
          answer, [fd](std::string_view reply) { return WriteAll(fd, reply); });
      if (!ok) {
        ::close(fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // Accepted after the walk, so a new entry isn't visited before poll has reported on it.
    // Further waiting clients make the next poll return at once.
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        fds.push_back({fd, POLLIN, 0});
        peers.emplace_back();
      }
    }
  }
  std::_Exit(0);
}

void Stop(pid_t pid) {
  // A server that failed to start is held as -1, and kill would take that as every process it may
  // signal, and 0 as its own process group.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace benchfloor
