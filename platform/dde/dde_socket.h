#pragma once
// The connection under a conversation, local (QLocalSocket) or network (QTcpSocket), as client
// and server hold it: a QIODevice. Shared by both ends.

class QIODevice;
class QObject;

namespace platform::dde {

// Hands what DEV has buffered to the system now. With WAIT_MS, waits up to that long for it to
// be written (a last frame that must leave before the connection is dropped).
void FlushSocket(QIODevice* dev, int wait_ms = 0);

// Drops the connection of DEV at once, after giving what it has buffered a brief chance to
// leave.
void AbortSocket(QIODevice* dev);

// Closes the connection of DEV without waiting: what it has buffered may leave for the same
// brief time, then it is dropped. DEV becomes a child of KEEPER until then and deletes itself.
void CloseSocketSoon(QIODevice* dev, QObject* keeper);

}  // namespace platform::dde
