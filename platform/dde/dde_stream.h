#pragma once
// The byte stream under a conversation: a connected, non-blocking socket (Unix or TCP) read
// straight into a frame decoder and written with the frame's head and its data side by side,
// so that no payload is copied on its way in or out. Reading and writing are driven by socket
// notifiers on the thread that made the stream; nothing is queued through the event loop.

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dde/dde_frame.h"

class QSocketNotifier;

namespace platform::dde {

class Stream : public QObject {
 public:
  // Takes FD (a connected socket; made non-blocking and close-on-exec here). READ_CHUNK is
  // the room offered to each read.
  Stream(int fd, std::size_t read_chunk, QObject* parent = nullptr);
  ~Stream() override;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  wire::Decoder& decoder() { return decoder_; }

  // Called after new bytes went into decoder() (take the frames there), and once when the
  // peer has closed or the socket failed (after the last bytes were handed over). Neither
  // is called again while one of them runs, nor after Close.
  std::function<void()> on_bytes;
  std::function<void()> on_closed;

  // Writes HEAD and then DATA. What the socket does not take at once is kept and written when
  // it can take more. False when the stream is closed or broken.
  bool Send(std::string_view head, std::string_view data = {});
  bool Send(const std::string& frame) { return Send(std::string_view(frame)); }
  // Bytes given to Send and not yet written to the socket.
  std::size_t Unsent() const { return out_.size() - out_offset_; }

  // Stops reading (the peer's bytes stay in the socket until reading resumes) or resumes.
  void SetReading(bool on);
  // Reads what the socket holds now, as if it had signalled (a stream taken over with bytes
  // already waiting, or reading resumed).
  void ReadNow();

  // Gives unsent bytes up to WAIT_MS to leave, then closes the socket. No callback follows.
  void Close(int wait_ms);

 private:
  void OnReadable();
  void OnWritable();
  bool WriteOut();
  void Broken();
  void TellClosed();

  int fd_;
  std::size_t read_chunk_;
  QSocketNotifier* read_notifier_ = nullptr;
  QSocketNotifier* write_notifier_ = nullptr;
  wire::Decoder decoder_;
  std::string out_;
  std::size_t out_offset_ = 0;
  bool reading_ = true;
  bool in_callback_ = false;
  bool ended_ = false;  // nothing more is read or written
  bool told_ = false;   // on_closed was called (or the stream was closed)
};

// A connected Unix socket to PATH, or -1 (errno set). Non-blocking; the connection is made
// at once or refused (a local listener's backlog is the only wait, and it is not waited for).
int ConnectUnixSocket(const std::string& path);

// Makes FD non-blocking and close-on-exec, and for TCP turns off the delay of small writes.
void PrepareSocket(int fd);

}  // namespace platform::dde
