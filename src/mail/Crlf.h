#pragma once

#include <QByteArray>

// The line end of every SMTP command and of every line of a message.
inline const QByteArray kCrlf = QByteArrayLiteral("\r\n");
