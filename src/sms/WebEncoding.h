#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zelvan::sms {

// Text on the wire of the form poster is single-byte Windows-1252, as the gateways have always received it.
namespace WebEncoding {

// One byte per character; control characters stay themselves, characters Windows-1252 lacks become '?'.
QByteArray ansiBytes(QStringView text);
// One character per byte, the reverse of ansiBytes; the five codes Windows-1252 leaves free stay themselves.
QString fromAnsi(QByteArrayView bytes);
// Every byte except letters, digits and "-._~" as %XX, so that "+", "&", "=", "%" and spaces arrive as
// themselves at a gateway that decodes its query form-style.
QString percentEncoded(QStringView text);
// A name or value of a form body: as percentEncoded, but a space becomes "+".
QByteArray formField(QStringView text);

} // namespace WebEncoding

} // namespace zelvan::sms
