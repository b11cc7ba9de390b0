/*
 * Maps an errno value to a Dutch sentence for six common codes and otherwise falls back to
 * strerror, decoded with the local 8-bit encoding.
 */
#include "update/DiskErrorText.h"

#include <cerrno>
#include <cstring>

namespace zelvan::update {

namespace DiskErrorText {

QString of(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("de schijf is vol");
    case EDQUOT:
        return QStringLiteral("de schijfruimte die deze gebruiker mag gebruiken is op");
    // Both permission codes share the same sentence.
    case EACCES:
    case EPERM:
        return QStringLiteral("geen toestemming om hier te schrijven");
    case EROFS:
        return QStringLiteral("het bestandssysteem is alleen-lezen");
    case EIO:
        return QStringLiteral("de schijf meldt een lees- of schrijffout");
    default:
        // Here the text is whatever the C library gives for the current locale.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace DiskErrorText

} // namespace zelvan::update
