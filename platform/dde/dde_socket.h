#pragma once
// The connection under a conversation, local (QLocalSocket) or network (QTcpSocket), as client
// and server hold it: a QIODevice. Shared by both ends.

class QIODevice;

namespace platform::dde {

// Hands what DEV has buffered to the system now. With WAIT_MS, waits up to that long for it to
// be written (a last frame that must leave before the connection is dropped).
void FlushSocket(QIODevice* dev, int wait_ms = 0);

// Drops the connection of DEV at once, after giving what it has buffered a brief chance to
// leave.
void AbortSocket(QIODevice* dev);

}  // namespace platform::dde
