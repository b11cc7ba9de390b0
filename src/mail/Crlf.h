#pragma once

#include <QByteArray>

namespace zelvan::mail {

// The line end of every SMTP command and of every line of a message.
inline const QByteArray kCrlf = QByteArrayLiteral("\r\n");

} // namespace zelvan::mail
