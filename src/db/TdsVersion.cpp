#include "db/TdsVersion.h"

#include <QFileInfo>
#include <QStringList>
#include <odbcinst.h>

namespace {
QString profileString(const QString& section, const char* key, const char* file) {
    char buffer[1024] = {};
    const int length =
        SQLGetPrivateProfileString(section.toUtf8().constData(), key, "", buffer, int(sizeof buffer), file);
    return length > 0 ? QString::fromUtf8(buffer, length) : QString();
}
} // namespace

bool TdsVersion::valid(const QString& version) {
    static const QStringList versions{QStringLiteral("7.0"), QStringLiteral("7.1"), QStringLiteral("7.2"),
                                      QStringLiteral("7.3"), QStringLiteral("7.4")};
    return versions.contains(version);
}

bool TdsVersion::missingIn(const QString& dataSource) {
    // An empty section would list every data source instead of reading one.
    if (dataSource.isEmpty() || !profileString(dataSource, "TDS_Version", "odbc.ini").isEmpty())
        return false;
    QString driver = profileString(dataSource, "Driver", "odbc.ini");
    if (!driver.contains(QLatin1Char('/')))
        driver = profileString(driver, "Driver", "odbcinst.ini");
    return QFileInfo(driver).fileName().startsWith(QStringLiteral("libtdsodbc"));
}
