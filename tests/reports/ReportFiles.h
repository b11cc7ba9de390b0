#pragma once

#include <QString>

// Small layouts on the fixture's database and what a PDF says, for the report tests.
namespace ReportFiles {
// A layout that prints the name of the company whose id its integer parameter "Bedrijf" names, or
// "Geen bedrijf" when there is none.
QString companyLayout(const QString& folder);
// A layout that loads but whose query fails when it runs.
QString brokenQueryLayout(const QString& folder);
} // namespace ReportFiles
