/*
 * Flushes and ends Qt socket connections held as a plain QIODevice. The public functions find the
 * concrete class with qobject_cast, since flush and abort are not part of QIODevice; a null
 * pointer or another kind of device is left alone.
 */
#include "platform/dde/dde_socket.h"

#include <QLocalSocket>
#include <QTcpSocket>
#include <QTimer>
#include <type_traits>

namespace platform::dde {

namespace {

// How long a closing end waits for its last frames.
constexpr int kGoodbyeWaitMs = 200;

template <typename Socket>
void Flush(Socket* socket, int wait_ms) {
  socket->flush();
  if (wait_ms > 0 && socket->bytesToWrite() > 0) socket->waitForBytesWritten(wait_ms);
}

template <typename Socket>
void CloseSoon(Socket* socket, QObject* keeper) {
  socket->flush();
  // With nothing left to write the socket is dropped now; deletion still waits for the event loop,
  // as the caller may be inside one of its signals.
  if (socket->bytesToWrite() == 0) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  socket->setParent(keeper);
  QObject::connect(socket, &Socket::disconnected, socket, &QObject::deleteLater);
  if constexpr (std::is_same_v<Socket, QLocalSocket>)
    socket->disconnectFromServer();
  else
    socket->disconnectFromHost();
  // The socket is the timer's context, so the callback is cancelled if a finished disconnect has
  // deleted it first.
  QTimer::singleShot(kGoodbyeWaitMs, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

}  // namespace

void CloseSocketSoon(QIODevice* dev, QObject* keeper) {
  if (auto* local = qobject_cast<QLocalSocket*>(dev))
    CloseSoon(local, keeper);
  else if (auto* tcp = qobject_cast<QTcpSocket*>(dev))
    CloseSoon(tcp, keeper);
}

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
