#include "db/OdbcAttributes.h"

#include "core/AppError.h"

namespace zelvan::db {

namespace {
// FreeTDS ends a braced value at the first "};" and takes "}}" literally, so braces carry any value that
// does not hold "};". Qt's ODBC driver takes a connection text holding ".dsn" for a file data source, and
// a NUL ends the text for the C libraries below.
QString uncarriable(const QString& value) {
    for (const QString& piece : {QStringLiteral("};"), QStringLiteral(".dsn")})
        if (value.contains(piece, Qt::CaseInsensitive))
            return QLatin1Char('"') + piece + QLatin1Char('"');
    if (value.contains(QChar(0)))
        return QStringLiteral("een nulteken");
    return {};
}

bool needsBraces(const QString& value) {
    return value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('{')) || value != value.trimmed();
}
} // namespace

OdbcAttributes& OdbcAttributes::add(const QString& key, const QString& value, const QString& field) {
    const QString piece = uncarriable(value);
    if (!piece.isEmpty())
        throw core::AppError(
            QStringLiteral("\"%1\" bevat %2; zo kan de databaseverbinding het niet ongewijzigd "
                           "doorgeven")
                .arg(field.isEmpty() ? key : field, piece));
    m_text += key + QLatin1Char('=');
    m_text += needsBraces(value) ? QLatin1Char('{') + value + QLatin1Char('}') : value;
    m_text += QLatin1Char(';');
    return *this;
}

} // namespace zelvan::db
