/*
 * Runs poppler's command-line tools as child processes and returns what they print; text, pageText
 * and pageCount all go through tool, so a failed run shows up as an empty string or, for the page
 * count, zero.
 */
#include "PdfReadBack.h"

#include <QProcess>
#include <QRegularExpression>

// A timeout after 60 seconds, a crash or a non-zero exit code each give an empty string instead of
// partial output.
QString PdfReadBack::tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfReadBack::text(const QString& pdf) {
    return tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// Passing the same page to -f and -l limits the output to that one page.
QString PdfReadBack::pageText(const QString& pdf, int page) {
    return tool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), pdf, QStringLiteral("-")});
}

// With a failed run or no "Pages:" line there is no match, captured(1) is empty and toInt yields
// 0.
int PdfReadBack::pageCount(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(tool(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}
