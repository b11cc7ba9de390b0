// The main connection's mapping from typed values to the FreeTDS connection text. Input: the server,
// database, login and password edits, one a line. Whatever they hold, the mapping either refuses a
// value or produces a text that FreeTDS reads back as exactly the pairs the connection string stands
// for, with no attribute added or changed and nothing that Qt's ODBC driver would take for a file
// data source.
#include "FuzzInput.h"

#include "core/AppError.h"
#include "db/ConnectionString.h"
#include "db/MainConnection.h"

#include <QList>
#include <QPair>
#include <QString>

using namespace zelvan::core;
using namespace zelvan::db;

namespace {
using Pairs = QList<QPair<QString, QString>>;

// FreeTDS's reading: a key up to "=", then a braced value up to the first "};" or a plain one up to ";".
Pairs readAsFreeTds(const QString& text) {
    Pairs pairs;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), at);
        FuzzInput::require(equals >= 0);
        const QString key = text.mid(at, equals - at);
        qsizetype end;
        QString value;
        if (text.mid(equals + 1, 1) == QStringLiteral("{")) {
            end = text.indexOf(QStringLiteral("};"), equals + 1);
            value = text.mid(equals + 2, end - equals - 2);
            ++end;
        } else {
            end = text.indexOf(QLatin1Char(';'), equals + 1);
            value = text.mid(equals + 1, end - equals - 1);
        }
        FuzzInput::require(end >= 0);
        pairs.append({key, value});
        at = end + 1;
    }
    return pairs;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = QString::fromUtf8(FuzzInput::bytes(data, size)).split(QLatin1Char('\n'));
    DatabaseSettings edits;
    QString* fields[] = {&edits.server, &edits.database, &edits.login, &edits.password};
    for (qsizetype i = 0; i < lines.size() && i < 4; ++i)
        *fields[i] = lines[i];
    try {
        const ConnectionString parsed(ConnectionString::build(edits));
        const QString text = MainConnection::sqlServerAttributes(parsed).text();
        FuzzInput::require(text.endsWith(QLatin1Char(';')));
        FuzzInput::require(!text.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive));
        const Pairs pairs = readAsFreeTds(text);
        const QString dataSource = parsed.value(QStringLiteral("Data Source"));
        const qsizetype comma = dataSource.indexOf(QLatin1Char(','));
        Pairs expected{{QStringLiteral("DRIVER"), QStringLiteral("FreeTDS")},
                       {QStringLiteral("Server"), dataSource.left(comma).trimmed()}};
        if (comma >= 0)
            expected.append({QStringLiteral("Port"), dataSource.mid(comma + 1).trimmed()});
        expected.append({QStringLiteral("Database"), parsed.value(QStringLiteral("Initial Catalog"))});
        expected.append({QStringLiteral("UID"), parsed.value(QStringLiteral("User ID"))});
        expected.append({QStringLiteral("PWD"), parsed.value(QStringLiteral("Password"))});
        expected.append({QStringLiteral("ClientCharset"), QStringLiteral("UTF-8")});
        FuzzInput::require(pairs.size() == expected.size() + 2);
        FuzzInput::require(pairs.mid(0, expected.size()) == expected);
        FuzzInput::require(pairs.at(expected.size()).first == QStringLiteral("TDS_Version"));
        FuzzInput::require(pairs.last() == qMakePair(QStringLiteral("Timeout"), QStringLiteral("15")));
    } catch (const AppError&) {
        // A refused value or a malformed connection string: the connection is not made.
    }
    return 0;
}
