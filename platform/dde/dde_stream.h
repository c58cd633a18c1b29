#pragma once
// The byte stream under a conversation: a connected, non-blocking socket (Unix or TCP) read
// straight into a frame decoder and written with the frame's head and its data side by side,
// so that no payload is copied on its way in or out. Reading and writing are driven by socket
// notifiers on the thread that made the stream; nothing is queued through the event loop.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dde/dde_frame.h"
#include "platform/dde/dde_tls.h"

class QSocketNotifier;

namespace platform::dde {

class Stream : public QObject {
 public:
  // Takes FD (a connected socket; made non-blocking and close-on-exec here).
  explicit Stream(int fd, QObject* parent = nullptr);
  ~Stream() override;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  wire::Decoder& decoder() { return decoder_; }

  // Called when the socket has bytes to read (or its end to tell): the owner reads them with
  // Read. Not called again while it runs, nor while reading is off, nor after Close.
  std::function<void()> on_readable;
  // Called once when a write finds the socket broken. Inside on_readable, the next Read
  // reports the end instead; when the owner reads no further, on_broken follows as soon as
  // on_readable returns. Every end of the stream reaches the owner one of these two ways,
  // whichever wait saw it (the notifier, ServeReadableNow, a linger).
  std::function<void()> on_broken;

  enum class Read { kMore, kAll, kEnd, kNothing };
  // Reads up to MAX bytes (with WHOLE_FRAME, more when the frame begun needs more, so that it
  // comes in one read) into the decoder. kMore: the read was full, more may
  // wait; kAll: it took all there was; kNothing: nothing was there; kEnd: the peer closed or
  // the socket failed, after the bytes before it were read.
  Read ReadSome(std::size_t max, bool whole_frame = true);

  // Makes the socket blocking (every other read and write here still returns at once), so
  // that ServeReadableNow waits in one read of up to MAX bytes instead of a poll and a read.
  void UseWaitingReads(std::size_t max);

  // Writes HEAD and then DATA. What the socket does not take at once is kept and written when
  // it can take more. False when the stream is closed or broken.
  [[nodiscard]] bool Send(std::string_view head, std::string_view data = {});
  [[nodiscard]] bool Send(const std::string& frame) { return Send(std::string_view(frame)); }
  // Bytes given to Send and not yet written to the socket.
  std::size_t Unsent() const { return out_.size() - out_offset_; }

  // A server's turn over frames its peer sent ahead: while on, a SendAnswer made while the
  // decoder holds another whole frame is kept (up to kMostHeld bytes in all) and goes out with
  // the next send that is not kept, in one write, so that a peer which asked several things
  // at once is woken once for their answers. Turning it off writes what is kept. The owner
  // turns it on only for its turn over the frames it holds.
  void HoldSends(bool on);
  // As Send, for the answer to a request (data, no change behind it), which HoldSends may
  // keep. An acknowledgement goes out at once with Send, and what was kept before it.
  [[nodiscard]] bool SendAnswer(std::string_view head, std::string_view data);
  static constexpr std::size_t kMostHeld = 64u << 10;
  // Called when unsent bytes went out (Unsent() is lower).
  std::function<void()> on_written;

  // Stops watching for bytes to read (they stay in the socket) or starts again.
  void SetReading(bool on);

  // What the socket holds, seen without reading: kClosed when the peer has closed (or
  // reset) the connection, even with bytes of it not yet read; kBytes when bytes wait;
  // kNothing otherwise. For an owner that does not read now (it awaits an answer of its own)
  // and must not keep a conversation whose client has gone.
  enum class Look { kNothing, kBytes, kClosed };
  Look LookAtSocket() const;

  // Waits up to TIMEOUT on this socket alone, without the event loop, and when it has
  // bytes (or its end) runs on_readable as its notifier would. False when nothing came in that
  // time or the stream is not to be read now (closed, not reading, inside on_readable). With
  // UseWaitingReads the bytes are read already: the first ReadSome in on_readable gives them;
  // the wait is then the socket's read time-out, which the kernel rounds up to its clock tick.
  [[nodiscard]] bool ServeReadableNow(std::chrono::microseconds timeout);
  [[nodiscard]] bool ServeReadableNow(int timeout_ms) {
    return ServeReadableNow(std::chrono::milliseconds(timeout_ms));
  }

  // After each on_readable that the socket's notifier started, while MAY_LINGER says so: waits
  // up to LINGER on this socket alone for the peer's next bytes and serves them at once, as
  // ServeReadableNow does, for at most BUDGET in all; then the event loop has its turn. A peer
  // that answers within LINGER saves the loop's poll and a read each time. Needs
  // UseWaitingReads. A zero LINGER (as at first) turns it off.
  void LingerAfterReads(std::chrono::microseconds linger, std::chrono::microseconds budget,
                        std::function<bool()> may_linger);

  // Gives unsent bytes up to WAIT_MS to leave, waiting here, then closes the socket. No
  // callback follows.
  void Close(int wait_ms);
  // Closes without waiting here: unsent bytes have up to WAIT_MS to leave from the event
  // loop, then the stream closes and deletes itself (it becomes a child of KEEPER, so that it
  // goes with it at the latest). No callback follows.
  void CloseSoon(int wait_ms, QObject* keeper);

  // Puts TLS under the stream (dde_tls.h): the handshake runs from the socket's notifiers,
  // then every read and write goes through TLS. Until it ends nothing is read and what is
  // sent waits. ON_SECURED is called once, from the notifier, when it ended: kDone; kPlain
  // (a server's peer began plain: the stream goes on without TLS, its first bytes in the
  // decoder); kFailed (the stream is broken, see tls()->error()).
  void StartTls(std::unique_ptr<TlsSession> tls, std::function<void(TlsSession::Step)> on_secured);
  TlsSession* tls() const { return tls_.get(); }
  bool Securing() const { return securing_; }

 private:
  void DriveTls();
  void OnNotified();
  void OnReadable();
  void OnWritable();
  Read ReadInto(std::size_t max, bool whole_frame, int flags);
  [[nodiscard]] bool WriteOut();
  // Writes what HoldSends kept; false when the socket broke (reported).
  bool WriteHeld();
  void Broken();

  int fd_;
  QSocketNotifier* read_notifier_ = nullptr;
  QSocketNotifier* write_notifier_ = nullptr;
  wire::Decoder decoder_;
  std::string out_;
  std::size_t out_offset_ = 0;
  bool hold_sends_ = false;           // HoldSends
  bool held_ = false;                 // out_ holds kept answers, not bytes the socket refused
  std::size_t waiting_read_max_ = 0;  // UseWaitingReads
  std::chrono::microseconds receive_timeout_{0};  // SO_RCVTIMEO as set
  std::chrono::microseconds linger_{0};           // LingerAfterReads
  std::chrono::microseconds linger_budget_{0};
  std::function<bool()> may_linger_;
  std::optional<Read> waited_;  // what ServeReadableNow read, for on_readable
  bool reading_ = true;
  bool in_readable_ = false;
  bool broken_ = false;
  bool broken_untold_ = false;  // broken inside on_readable, neither read nor told since
  bool closing_ = false;
  std::unique_ptr<TlsSession> tls_;  // StartTls
  bool securing_ = false;
  std::function<void(TlsSession::Step)> on_secured_;
};

// DdeServer objects alive in this process: a client waiting for a reply must run the event
// loop while there are any (the answer may have to come from this very process).
std::atomic<int>& ServersInProcess();
// Client conversations open in this process: a server must not wait on one socket while there
// are any (the next request may have to come from this very process).
std::atomic<int>& ClientsInProcess();

// A connected Unix socket to PATH, or -1 (errno set). Non-blocking; the connection is made
// at once or refused (a local listener's backlog is the only wait, and it is not waited for).
int ConnectUnixSocket(const std::string& path);

// Makes FD non-blocking and close-on-exec, and for TCP turns off the delay of small writes.
void PrepareSocket(int fd);

// Writes HEAD then DATA to FD without waiting, in as few sendmsg calls as the socket takes:
// the bytes written (head.size() + data.size() when all went). BROKEN is set when the socket
// failed; a full socket just stops the writing.
std::size_t SendHeadAndData(int fd, std::string_view head, std::string_view data, bool* broken);

// Appends to OUT what is left of HEAD then DATA after the first DONE bytes went.
void AppendUnsent(std::string& out, std::string_view head, std::string_view data, std::size_t done);

}  // namespace platform::dde
