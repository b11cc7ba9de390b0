/*
 * Tests PdfWriter by writing PDFs into a temporary folder and reading them back with pdftotext,
 * pdfinfo, pdffonts, pdfimages, pdftoppm and qpdf. A five-page report drawn once in initTestCase
 * is shared by the checks on validity, A4 size, title, embedded fonts, filled-in page counts and a
 * single stored image. Other slots write their own small file or a QBuffer to check text
 * extraction, the alignment of deferred page-count text, font widths and metrics, family
 * resolution, failing devices, misuse and damaged font files. runTool runs one program and
 * collects its merged output, and pageText and lineExtent build on it.
 */
#include "engine/PdfWriter.h"
#include "core/AppError.h"
#include "engine/TrueTypeFont.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::core;
using namespace zelvan::engine;

namespace {

// A4 in points: 210 mm and 297 mm at 72 points per inch, where 210 / 25.4 × 72 ≈ 595.276.
constexpr double a4Width = 595.276;
constexpr double a4Height = 841.89;
constexpr int fixturePages = 5;
// The footer box spans 42.52 to 552.52 across the page, so centred text must have its midpoint at
// 297.52.
const QRectF footerBox(42.52, 800, 510, 16);

// exitCode stays -1 when the program did not finish, could not start or crashed, so any check for
// 0 fails.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Merged channels put a tool's error messages into output, which the checks print when they
    // fail.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The wait is at most a minute; a tool that hangs or cannot start gives the default ToolRun.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QString pageText(const QString& pdf, int page) {
    // -layout keeps the columns' spacing, -f and -l limit the output to one page, and "-" sends
    // the text to standard output.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")})
        .output;
}

// A logo-like picture with a transparent corner, so that it carries a soft mask.
QImage logo() {
    // The image is filled transparent first, then its left 30 of 40 columns are painted opaque
    // red, which leaves a transparent strip on the right.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, 30, 20, QColor(200, 30, 30));
    return image;
}

// draw receives the writer and adds the pages, and finish() completes the document before the
// QFile closes at the end of the scope.
template <typename Draw> void writePdf(const QString& path, Draw draw) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    PdfWriter writer(file);
    draw(writer);
    writer.finish();
}

// Horizontal extent of the words on the line that holds `firstWord`, from pdftotext's word boxes.
QPair<double, double> lineExtent(const QString& pdf, const QString& firstWord) {
    // -bbox makes pdftotext write each word with its box as markup, which the expression below
    // picks apart.
    const QString html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).output;
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    // lineY stays -1 until firstWord is found. left and right start beyond any page, so the first
    // word on the line sets both.
    double lineY = -1, left = 1e9, right = -1e9;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const double y = match.captured(2).toDouble();
        // The first occurrence of firstWord fixes the line; after that, any word whose top lies
        // within half a point of it counts toward the extent.
        if (lineY < 0 && match.captured(4) == firstWord)
            lineY = y;
        if (lineY >= 0 && qAbs(y - lineY) < 0.5) {
            left = qMin(left, match.captured(1).toDouble());
            right = qMax(right, match.captured(3).toDouble());
        }
    }
    // If firstWord never appears, the result is (1e9, -1e9).
    return {left, right};
}

} // namespace

class PdfWriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_report; // a few pages the way the report engine draws them

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Draws the shared report once. Every one of the five pages gets the logo, a bold heading with
    // a rule, 40 text rows with every second one shaded, a frame, and a footer with the page
    // count.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_report = path(QStringLiteral("report.pdf"));
        writePdf(m_report, [](PdfWriter& pdf) {
            pdf.setTitle(QStringLiteral("Ritoverzicht – Zoë"));
            pdf.setProducer(QStringLiteral("Zelvan test"));
            // Arial and Helvetica are asked for; fontsAreEmbeddedOnceEach expects them embedded as
            // LiberationSans-Bold and LiberationSans.
            const PdfFontId bold = pdf.font(QStringLiteral("Arial"), true, false);
            const PdfFontId regular = pdf.font(QStringLiteral("Helvetica"), false, false);
            const QImage picture = logo();
            for (int page = 1; page <= fixturePages; ++page) {
                pdf.beginPage(a4Width, a4Height);
                // The same cacheKey on every page lets the writer store the picture once, which
                // imageIsStoredOnceForAllPages checks.
                pdf.drawImage(QRectF(500, 40, 40, 20), picture, picture.cacheKey());
                pdf.setFillColor(Qt::black);
                pdf.drawText(42.52, 58.52, bold, 14, QStringLiteral("Ritoverzicht"));
                pdf.setLineWidth(0.5);
                pdf.drawLine(QPointF(42.52, 66.52), QPointF(552.52, 66.52));
                for (int row = 0; row < 40; ++row) {
                    const double y = 90 + row * 11;
                    if (row % 2 == 1) {
                        pdf.setFillColor(QColor::fromRgbF(0.92f, 0.92f, 0.92f));
                        pdf.fillRect(QRectF(42.52, y, 510, 11));
                        // The fill colour goes back to black after the shading, so the row's text
                        // is not drawn grey.
                        pdf.setFillColor(Qt::black);
                    }
                    pdf.drawText(44.52, y + 8, regular, 8,
                                 QStringLiteral("Rit %1 op pagina %2").arg(row).arg(page));
                }
                pdf.strokeRect(QRectF(42.52, 90, 510, 440));
                // Only the page number is known while the page is drawn. The empty second part
                // stands for the total, which must read 5 on every page, as in "Pagina 3 van 5".
                pdf.drawPageCountText(footerBox, 814, regular, 8, Qt::AlignLeft,
                                      {QStringLiteral("Pagina %1 van ").arg(page), QString()});
                // While drawing, pageCount is the number of pages begun so far.
                QCOMPARE(pdf.pageCount(), page);
                pdf.endPage();
            }
        });
    }

    void documentIsValidPdfWithTitleAndA4Pages() {
        // qpdf --check must exit with 0 for the file's structure to count as sound.
        const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_report});
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        const QString info = runTool(QStringLiteral("pdfinfo"), {m_report}).output;
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\n").arg(fixturePages))),
                 qPrintable(info));
        QVERIFY2(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.276 x 841.89 pts \\(A4\\)"))),
            qPrintable(info));
        // The title's en dash and ë check that non-ASCII metadata survives.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Ritoverzicht – Zoë\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+Zelvan test\n"))),
                 qPrintable(info));
    }

    void fontsAreEmbeddedOnceEach() {
        const QString fonts = runTool(QStringLiteral("pdffonts"), {m_report}).output;
        // pdffonts prints two header lines, then one line for each font.
        const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QCOMPARE(lines.size(), 2);
        QStringList names;
        for (const QString& line : lines) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The subset prefix before "+" is cut off, which leaves the base font name.
            names << columns.first().section(QLatin1Char('+'), -1);
            // Each font must be TrueType with WinAnsi encoding, and embedded ("yes").
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("TrueType\\s+WinAnsi\\s+yes"))),
                     qPrintable(line));
        }
        names.sort();
        QCOMPARE(names, QStringList({"LiberationSans", "LiberationSans-Bold"}));
    }

    void pageCountIsFilledInOnEveryPage() {
        // On the first page as well as the last, the total must be 5, not the number of pages
        // there were when that page was drawn.
        for (int page : {1, fixturePages}) {
            const QString text = pageText(m_report, page);
            QVERIFY2(text.contains(QStringLiteral("Pagina %1 van %2").arg(page).arg(fixturePages)),
                     qPrintable(text));
            // Row 39 is the last of the 40 rows, so the page's whole body was written.
            QVERIFY(text.contains(QStringLiteral("Rit 39 op pagina %1").arg(page)));
        }
    }

    void imageIsStoredOnceForAllPages() {
        // pdfimages -list prints two header lines, then one line for each image use; column 2 is
        // the kind and column 10 the object number.
        const QString list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_report}).output;
        QSet<QString> imageObjects, maskObjects;
        int uses = 0;
        for (const QString& line : list.split(QLatin1Char('\n')).mid(2)) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Skips the trailing blank line and any line that is not a full row.
            if (columns.size() < 12)
                continue;
            (columns[2] == QLatin1String("smask") ? maskObjects : imageObjects).insert(columns[10]);
            uses += columns[2] == QLatin1String("image");
        }
        // There must be five uses, one per page, but only one image object and one soft-mask
        // object.
        QCOMPARE(uses, fixturePages);
        QCOMPARE(imageObjects.size(), 1);
        QCOMPARE(maskObjects.size(), 1);
    }

    // The embedded font is cut down to the characters shown; accented letters are built from other glyphs,
    // which must come along or the letter prints blank or without its accent.
    void embeddedSubsetDrawsEveryCharacter() {
        const QString pdf = path(QStringLiteral("subset.pdf"));
        writePdf(pdf, [](PdfWriter& writer) {
            const PdfFontId font = writer.font(QStringLiteral("Arial"), false, false);
            // Page 1 shows ë three times and page 2 shows plain e, both at 60 points, so only the
            // diaeresis makes the ink differ.
            for (const char16_t* text : {u"ëëë", u"eee"}) {
                writer.beginPage(200, 100);
                writer.drawText(10, 80, font, 60, text);
            }
        });
        // Staying under 50 000 bytes shows the embedded font was cut down to a subset.
        QVERIFY(QFileInfo(pdf).size() < 50000);
        // Renders one page to a greyscale PGM and counts the pixels darker than mid-grey.
        const auto ink = [this, &pdf](int page) {
            const QString image = path(QStringLiteral("page%1").arg(page));
            runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-gray"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                     QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, image});
            const QImage grey(image + QStringLiteral(".pgm"));
            int dark = 0;
            for (int y = 0; y < grey.height(); ++y) {
                for (int x = 0; x < grey.width(); ++x)
                    dark += qGray(grey.pixel(x, y)) < 128;
            }
            return dark;
        };
        const int withDiaeresis = ink(1), plain = ink(2);
        // Over 1000 dark pixels rules out a blank page, and the ë page needs at least 5% more ink
        // than the e page, or its diaeresis is missing.
        QVERIFY2(
            plain > 1000 && withDiaeresis > plain * 1.05,
            qPrintable(QStringLiteral("%1 dark pixels for ëëë, %2 for eee").arg(withDiaeresis).arg(plain)));
    }

    void textComesBackAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extracted");
        QTest::newRow("plain") << "Totaal generaal: 1.234 ritten"
                               << "Totaal generaal: 1.234 ritten";
        // Ĳ is not in Windows-1252, so it must come back as "?", while €, ë, ï and é survive.
        QTest::newRow("euro and Dutch letters") << "€ 1.234,56 Zoë Ruïne café Ĳ"
                                                << "€ 1.234,56 Zoë Ruïne café ?";
        QTest::newRow("Windows-1252 punctuation") << "‘a’ “b” – — … ™ Š ž"
                                                  << "‘a’ “b” – — … ™ Š ž";
        QTest::newRow("outside Windows-1252") << "Łódź 東京"
                                              << "?ód? ??";
        // 😀 is two UTF-16 units but must become a single "?", not two.
        QTest::newRow("beyond the BMP is one character") << "a😀b"
                                                         << "a?b";
        // Parentheses and backslashes delimit PDF strings, so the writer must escape them for the
        // text to come back unchanged.
        QTest::newRow("string delimiters") << R"(x (y) \z\ ))"
                                           << R"(x (y) \z\ ))";
    }
    void textComesBackAsWritten() {
        QFETCH(QString, text);
        QFETCH(QString, extracted);
        const QString pdf = path(QStringLiteral("text.pdf"));
        writePdf(pdf, [&text](PdfWriter& writer) {
            writer.beginPage(a4Width, a4Height);
            writer.drawText(50, 100, writer.font(QStringLiteral("Liberation Sans"), false, false), 10, text);
        });
        // Trimming removes the page break and newlines that pdftotext adds around the text.
        QCOMPARE(pageText(pdf, 1).trimmed(), extracted);
    }

    void deferredTextIsAlignedInItsBox_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("expectedLeft"); // of the text, or -1 when only the right edge is fixed
        QTest::addColumn<double>("expectedRight");
        // Left alignment fixes the text's left edge at 42.52 and right alignment its right edge at
        // 552.52; centred text is checked by its midpoint.
        QTest::newRow("left") << int(Qt::AlignLeft) << footerBox.left() << -1.0;
        QTest::newRow("right") << int(Qt::AlignRight) << -1.0 << footerBox.right();
        QTest::newRow("centre") << int(Qt::AlignHCenter) << -1.0 << -1.0;
    }
    void deferredTextIsAlignedInItsBox() {
        QFETCH(int, alignment);
        QFETCH(double, expectedLeft);
        QFETCH(double, expectedRight);
        const QString pdf = path(QStringLiteral("aligned.pdf"));
        double width = 0;
        writePdf(pdf, [&](PdfWriter& writer) {
            const PdfFontId font = writer.font(QStringLiteral("Arial"), false, false);
            // Twelve pages give the total two digits. The final text is therefore wider than
            // anything known while the earlier pages were drawn, and only the last page's text is
            // measured.
            for (int page = 1; page <= 12; ++page) {
                writer.beginPage(a4Width, a4Height);
                writer.drawPageCountText(footerBox, 814, font, 8, Qt::Alignment(alignment),
                                         {QStringLiteral("Blad %1/").arg(page), QString()});
            }
            // The width of the final text, measured with the same font and size.
            width = writer.textWidth(font, 8, QStringLiteral("Blad 12/12"));
        });
        QVERIFY2(pageText(pdf, 12).contains(QStringLiteral("Blad 12/12")), qPrintable(pageText(pdf, 12)));
        const auto [left, right] = lineExtent(pdf, QStringLiteral("Blad"));
        // The words must span that width to within 0.05 pt, so the total was placed using the
        // width of the finished text.
        QVERIFY2(qAbs(right - left - width) < 0.05,
                 qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        if (expectedLeft >= 0)
            QVERIFY2(qAbs(left - expectedLeft) < 0.05, qPrintable(QString::number(left)));
        if (expectedRight >= 0)
            QVERIFY2(qAbs(right - expectedRight) < 0.05, qPrintable(QString::number(right)));
        if (expectedLeft < 0 && expectedRight < 0)
            QVERIFY2(qAbs((left + right) / 2 - footerBox.center().x()) < 0.05,
                     qPrintable(QString::number(left)));
    }

    void widthsAndMetricsComeFromTheFont_data() {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("helloWidth");
        // Advances of H, e, l, l, o in the hmtx tables (2048 units per em): 1479+1139+455+455+1139 regular,
        // 1479+1139+569+569+1251 bold.
        QTest::newRow("regular") << false << 4667 * 10 / 2048.0;
        // 5007 units at 10 points over 2048 units per em gives about 24.45 points; the regular
        // width gives about 22.79.
        QTest::newRow("bold") << true << 5007 * 10 / 2048.0;
    }
    void widthsAndMetricsComeFromTheFont() {
        QFETCH(bool, bold);
        QFETCH(double, helloWidth);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfWriter writer(buffer);
        const PdfFontId font = writer.font(QStringLiteral("Liberation Sans"), bold, false);
        // The width is the sum of the glyph advances scaled by the size over units per em, and an
        // empty text is exactly 0.
        QVERIFY(qAbs(writer.textWidth(font, 10, u"Hello") - helloWidth) < 1e-4);
        QCOMPARE(writer.textWidth(font, 10, u""), 0.0);
        const PdfFontMetrics metrics = writer.metrics(font);
        // Metrics are per point of font size, so the ascent 1854 / 2048 is about 0.905.
        QCOMPARE(metrics.ascent, 1854 / 2048.0);
        QCOMPARE(metrics.descent, 434 / 2048.0);
        QCOMPARE(metrics.lineGap, 67 / 2048.0);
    }

    void familiesResolveToInstalledFontsOrRefuse_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("embeddedName"); // empty: must be refused
        // The family is matched without regard to case: Times New Roman resolves to the Serif face
        // and courier to the Mono face of the Liberation fonts.
        QTest::newRow("Times New Roman italic")
            << "Times New Roman" << false << true << "LiberationSerif-Italic";
        QTest::newRow("Courier bold italic") << "courier" << true << true << "LiberationMono-BoldItalic";
        QTest::newRow("unknown family") << "Zelvan Nergens Sans" << false << false << "";
        QTest::newRow("empty family") << "" << false << false << "";
    }
    void familiesResolveToInstalledFontsOrRefuse() {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, embeddedName);
        const QString pdf = path(QStringLiteral("family.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        PdfWriter writer(file);
        // An empty expected name means the family must be refused, with the family named in quotes
        // in the message.
        if (embeddedName.isEmpty()) {
            try {
                writer.font(family, bold, italic);
                QFAIL("a font that is not installed was accepted");
            } catch (const AppError& error) {
                QVERIFY2(error.message().contains(QLatin1Char('"') + family + QLatin1Char('"')),
                         qPrintable(error.message()));
            }
            return;
        }
        const PdfFontId font = writer.font(family, bold, italic);
        // Asking for the same family and style again must return the same id.
        QCOMPARE(writer.font(family, bold, italic), font);
        writer.beginPage(a4Width, a4Height);
        writer.drawText(50, 100, font, 10, u"Xyz");
        writer.finish();
        file.close();
        const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf}).output;
        QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("\\b%1 +TrueType").arg(embeddedName))),
                 qPrintable(fonts));
    }

    void aDeviceThatFailsToWriteThrows_data() {
        QTest::addColumn<QString>("device");
        // /dev/full opens for writing but fails every write; the buffer opened read-only refuses
        // writing from the start.
        QTest::newRow("disk full") << "/dev/full";
        QTest::newRow("opened for reading") << "";
    }
    void aDeviceThatFailsToWriteThrows() {
        QFETCH(QString, device);
        QFile full(device);
        QBuffer readOnly;
        QIODevice* out = &readOnly;
        if (device.isEmpty()) {
            readOnly.open(QIODevice::ReadOnly);
        } else {
            QVERIFY(full.open(QIODevice::WriteOnly));
            out = &full;
        }
        // The throw may come at any step from the constructor to finish(), so all of them sit
        // inside the check.
        QVERIFY_THROWS_EXCEPTION(AppError, {
            PdfWriter writer(*out);
            writer.beginPage(a4Width, a4Height);
            writer.drawText(50, 100, writer.font(QStringLiteral("Arial"), false, false), 10, u"Niets");
            writer.finish();
        });
    }

    void misuseIsRefused() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfWriter writer(buffer);
        const PdfFontId font = writer.font(QStringLiteral("Arial"), false, false);
        QVERIFY_THROWS_EXCEPTION(AppError, writer.drawText(0, 0, font, 10, u"no page"));
        // The refused calls leave the writer usable, because the finish() after beginPage below
        // must succeed.
        QVERIFY_THROWS_EXCEPTION(AppError, writer.finish()); // a PDF needs a page
        writer.beginPage(a4Width, a4Height);
        // font + 1 is an id never handed out, since only one font was asked for.
        QVERIFY_THROWS_EXCEPTION(AppError, writer.drawText(0, 0, font + 1, 10, u"unknown font"));
        QVERIFY_THROWS_EXCEPTION(AppError, writer.drawText(qQNaN(), 0, font, 10, u"nowhere"));
        writer.finish();
        QVERIFY_THROWS_EXCEPTION(AppError, writer.beginPage(a4Width, a4Height));
    }

    // A damaged font file must be refused with an error, never read past its end.
    void damagedFontFilesAreRefused_data() {
        // Every damaged variant starts from a real font file and differs from it in one place.
        QFile file(QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray font = file.readAll();
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // 40 bytes hold the 12-byte header and only part of the first 16-byte table record.
        QTest::newRow("directory cut off") << font.left(40);
        QTest::newRow("tables cut off") << font.left(font.size() / 2);
        QByteArray farOffset = font;
        // Table records begin after the 12-byte header, and bytes 8 to 11 of a record hold the
        // table's offset.
        farOffset.replace(12 + 8, 4, QByteArray("\x7F\xFF\xFF\xF0", 4)); // first table's offset
        QTest::newRow("table beyond the end") << farOffset;
        QByteArray manyTables = font;
        // Bytes 4 and 5 of the header hold the table count, here set to 65535.
        manyTables.replace(4, 2, QByteArray("\xFF\xFF", 2));
        QTest::newRow("more tables than the file holds") << manyTables;
        QByteArray shortLocations = font; // the long glyph locations read as short ones go back and forth
        // The first "head" in the file is taken as the head table's record tag, and the four bytes
        // 8 further on as that table's offset.
        const qsizetype headRecord = font.indexOf("head");
        const auto head = qFromBigEndian<quint32>(font.constData() + headRecord + 8);
        // Byte 51 of the head table is the low byte of its indexToLocFormat field.
        shortLocations[head + 51] = 0;
        QTest::newRow("glyph locations out of order") << shortLocations;
        // 1000 bytes of "x" have no valid header at all.
        QTest::newRow("not a font") << QByteArray(1000, 'x');
    }
    void damagedFontFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        // Each variant must throw as the font is constructed, before any glyph is asked for.
        QVERIFY_THROWS_EXCEPTION(AppError, TrueTypeFont(bytes, QStringLiteral("kapot.ttf")));
    }
};

QTEST_GUILESS_MAIN(PdfWriterTest)
#include "PdfWriterTest.moc"
