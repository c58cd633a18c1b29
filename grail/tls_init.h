#pragma once
// grail tls-init: the key and self-signed certificate of the network share's TLS.

#include <QStringList>

namespace grail {

int RunTlsInitCommand(const QStringList& args);

}  // namespace grail
