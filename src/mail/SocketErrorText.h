#pragma once

#include <QAbstractSocket>
#include <QString>

namespace zelvan::mail {

// Why a socket failed, in Dutch, for the activity log: "verbinding geweigerd". Errors whose cause
// only the system can word (TLS, the unexpected) keep its text after the Dutch one.
QString socketErrorText(const QAbstractSocket& socket);

} // namespace zelvan::mail
