#include "db/OdbcDataSource.h"

#include <QFileInfo>
#include <odbcinst.h>

namespace zelvan::db {

namespace {
QString profileString(const QString& section, const char* key, const char* file) {
    // An empty section would list every section instead of reading one.
    if (section.isEmpty())
        return {};
    char buffer[1024] = {};
    const int length =
        SQLGetPrivateProfileString(section.toUtf8().constData(), key, "", buffer, int(sizeof buffer), file);
    return length > 0 ? QString::fromUtf8(buffer, length) : QString();
}
} // namespace

QString OdbcDataSource::entry(const char* key) const {
    return profileString(m_name, key, "odbc.ini");
}

bool OdbcDataSource::servedByFreeTds() const {
    // The driver is named by its odbcinst.ini section or by the library's path.
    QString driver = entry("Driver");
    if (!driver.contains(QLatin1Char('/')))
        driver = profileString(driver, "Driver", "odbcinst.ini");
    return QFileInfo(driver).fileName().startsWith(QStringLiteral("libtdsodbc"));
}

} // namespace zelvan::db
