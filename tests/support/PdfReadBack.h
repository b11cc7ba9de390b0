#pragma once

#include <QString>
#include <QStringList>

// What poppler reads back from a PDF the tests wrote: the proof that a report really says what it should.
namespace PdfReadBack {
// The output of a poppler tool (pdftotext, pdfinfo, pdfimages ...); empty when it fails.
QString tool(const QString& program, const QStringList& arguments);
// The whole text in reading order; empty when the file is not a readable PDF.
QString text(const QString& pdf);
// One page (from 1) with the words where they stand, so columns stay apart.
QString pageText(const QString& pdf, int page);
int pageCount(const QString& pdf);
} // namespace PdfReadBack
