/*
 * Writes small report layouts for the report tests and returns their paths. layout fills one XML
 * template with a query and writes it through TestFiles::write. companyLayout looks a company up
 * by the integer parameter Bedrijf, which defaults to 0 and so finds no row. brokenQueryLayout
 * names a table that does not exist, so the file loads but its query fails.
 */
#include "ReportFiles.h"

#include "TestFiles.h"

#include <QFile>

namespace {
QString layout(const QString& path, const QString& sql) {
    const QString text = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report formatVersion="1" title="Bedrijf">
  <dataset name="bedrijf">
    <parameter name="Bedrijf" type="integer" default="0"/>
    <sql>%1</sql>
  </dataset>
  <detail height="6">
    <field x="0" y="0" width="150" height="5" expression="bdr_bedrijfsnaam"/>
  </detail>
  <noData height="6">
    <text x="0" y="0" width="150" height="5">Geen bedrijf</text>
  </noData>
</report>
)")
                             .arg(sql);
    TestFiles::write(path, text.toUtf8());
    return path;
}
} // namespace

QString ReportFiles::companyLayout(const QString& folder) {
    return layout(folder + QStringLiteral("Bedrijf.QR3"),
                  QStringLiteral("SELECT bdr_bedrijfsnaam FROM BEDRIJVEN WHERE bdr_id = :Bedrijf"));
}

QString ReportFiles::brokenQueryLayout(const QString& folder) {
    return layout(folder + QStringLiteral("Kapot.QR3"),
                  QStringLiteral("SELECT bdr_bedrijfsnaam FROM BestaatNiet WHERE bdr_id = :Bedrijf"));
}
