#include "platform/dde/dde_socket.h"

#include <QLocalSocket>
#include <QTcpSocket>

namespace platform::dde {

namespace {

// How long a closing end waits for its last frames.
constexpr int kGoodbyeWaitMs = 200;

template <typename Socket>
void Flush(Socket* socket, int wait_ms) {
  socket->flush();
  if (wait_ms > 0 && socket->bytesToWrite() > 0) socket->waitForBytesWritten(wait_ms);
}

}  // namespace

void FlushSocket(QIODevice* dev, int wait_ms) {
  if (auto* local = qobject_cast<QLocalSocket*>(dev))
    Flush(local, wait_ms);
  else if (auto* tcp = qobject_cast<QTcpSocket*>(dev))
    Flush(tcp, wait_ms);
}

void AbortSocket(QIODevice* dev) {
  FlushSocket(dev, kGoodbyeWaitMs);
  if (auto* local = qobject_cast<QLocalSocket*>(dev))
    local->abort();
  else if (auto* tcp = qobject_cast<QTcpSocket*>(dev))
    tcp->abort();
}

}  // namespace platform::dde
