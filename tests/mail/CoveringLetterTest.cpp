/*
 * Checks CoveringLetter::compose, which turns a mail subscription, company settings, a PDF path
 * and an optional stored letter into a ReportMail: the letter as a list of HTML lines, plus
 * subject, sender and recipients. A FakeClock fixes the time so the date cell is predictable. A
 * letter is checked as the kDocumentStart frame, the body, kDisclaimer and kDocumentEnd. A stored
 * text that is already an HTML document keeps its own frame. Inserted values are checked both as
 * escaped lines and as the text Python's HTML parser finds.
 */
#include "mail/CoveringLetter.h"
#include "FakeClock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelvan::mail;

using LineMap = QMap<int, QString>; // 1-based line number of the letter -> expected text
// Registers std::optional<QString> so QTest data columns can hold it, which distinguishes "no
// stored letter" from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Lines every wrapped letter starts with, before its body.
const QStringList kDocumentStart = {
    "<!DOCTYPE html>", "<html>", "<head>", "<meta charset=\"utf-8\">", "</head>", "<body>",
};
const QStringList kDocumentEnd = {"</body>", "</html>"};

// Lines that follow the body in every case, even when the stored letter is empty.
const QStringList kDisclaimer = {
    "<BR><SMALL>** DISCLAIMER **<BR>",
    "De inhoud van dit bericht en de eventueel daarbij behorende bijlagen zijn persoonlijk gericht aan en "
    "derhalve uitsluitend bestemd voor de geadresseerde. Zij kunnen gegevens met betrekking tot een derde "
    "bevatten. ",
    "De ontvanger die niet de geadresseerde is, noch bevoegd is dit bericht namens geadresseerde te "
    "ontvangen, "
    "wordt verzocht de afzender onmiddellijk op de hoogte te stellen van de ontvangst. ",
    "Elk gebruik van de inhoud van dit bericht en/of van de daarbij behorende bijlagen door een ander dan de "
    "geadresseerde is onrechtmatig jegens afzender respectievelijk de hiervoor bedoelde derde.<BR>",
    "</SMALL><BR><BR>",
};

// One cell of the built-in letter's table, in the given colour.
QString cell(const QString& color, const QString& text) {
    return QStringLiteral(R"(<td><font face="Arial" size="2" color="%1">%2</font></td>)").arg(color, text);
}

// The text a reader sees, as Python's HTML parser finds it between the tags, with the character
// references resolved and the line breaks of the source dropped.
QString visibleText(const QStringList& lines) {
    QProcess python;
    // The script collects only handle_data text. HTMLParser resolves character references by
    // default, so "&amp;" comes back as "&".
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import html.parser, sys\n"
                                                       "class Text(html.parser.HTMLParser):\n"
                                                       "    parts = []\n"
                                                       "    def handle_data(self, data):\n"
                                                       "        self.parts.append(data)\n"
                                                       "parser = Text()\n"
                                                       "parser.feed(sys.stdin.read())\n"
                                                       "parser.close()\n"
                                                       "sys.stdout.write(''.join(parser.parts))\n")});
    python.write(lines.join(QLatin1Char('\n')).toUtf8());
    // Closing the write channel ends stdin, so sys.stdin.read() in the script returns.
    python.closeWriteChannel();
    // A failure message is returned as the text, so the contains checks fail and show it.
    if (!python.waitForFinished() || python.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError());
    // With the newlines gone, the text of adjacent lines runs together; for example, the "Rapport"
    // cell and the file name cell read as "Rapport<name>.pdf".
    return QString::fromUtf8(python.readAllStandardOutput()).remove(QLatin1Char('\n'));
}

// Renders each recipient as "name <address>", or as the bare address when the name is empty, so
// recipient lists compare as strings.
QStringList addressTexts(const QList<MailAddress>& addresses) {
    QStringList texts;
    for (const MailAddress& address : addresses)
        texts << (address.name.isEmpty() ? address.address : address.name + " <" + address.address + ">");
    return texts;
}

} // namespace

class CoveringLetterTest : public QObject {
    Q_OBJECT

private slots:
    void composesLetterSubjectSenderAndRecipients_data() {
        QTest::addColumn<std::optional<QString>>("storedText");
        QTest::addColumn<bool>("pdfExists");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("email1");
        QTest::addColumn<QString>("email2");
        QTest::addColumn<int>("letterLength"); // without the document's frame and the disclaimer
        QTest::addColumn<LineMap>("expectedLines");
        QTest::addColumn<QStringList>("expectedRecipients");

        // Body lines shared by both built-in cases. Only the ASCII letters of the report name are
        // lower-cased, so "ÉÉN" becomes "ÉÉn". The clock's 09:05:59 shows as 09:05, with the
        // seconds dropped rather than rounded.
        const LineMap builtIn = {
            {1, "<table>"},
            {5, R"(<font face="Arial" size="2" color="#000000">In de bijlage ontvangt u het rapport )"
                "omzet ritten ÉÉn [a] met onderstaande kenmerken.</font><br><br>"},
            {9, cell("#000000", "14-03-2026 09:05")},
            {13, cell("#000000", "1.4.0.27")},
            {17, cell("#000000", "7")},
        };
        // With the PDF present, rows 27 to 30 show its file name, lower-cased in the same
        // ASCII-only way, and the letter has 55 lines.
        LineMap withPdf = builtIn;
        withPdf.insert(
            {{27, "<tr>"},
             {28, cell("#FF0000", "Rapport")},
             {29, cell("#FF0000", "zel_vodo_omzet Äb.pdf")},
             {30, "</tr>"},
             {31, "</table>"},
             {50, R"(<td><font face="Arial" size="2" color="#000000">Met vriendelijke groet,<br><br>)"
                  "Taxi Ster</font></td>"},
             {55, "</table>"}});
        LineMap withoutPdf = builtIn;
        // Without the PDF those four rows drop out, so the later lines move up by 4: 30→26, 31→27
        // and 55→51.
        withoutPdf.insert({{26, "</tr>"}, {27, "</table>"}, {51, "</table>"}});

        QTest::newRow("built-in letter, PDF present")
            << std::optional<QString>() << true << "Omzet RITTEN ÉÉN [A]"
            << "a@taxi.nl"
            << "" << 55 << withPdf << QStringList{"a@taxi.nl"};
        QTest::newRow("built-in letter, no PDF: rows 27-30 left out")
            << std::optional<QString>() << false << "Omzet RITTEN ÉÉN [A]"
            << "a@taxi.nl"
            << "" << 51 << withoutPdf << QStringList{"a@taxi.nl"};
        // \r\n, \n and a lone \r each end a line, so "Groet\r\rEinde\r\n" gives "Groet", "" and
        // "Einde", and the final line end adds no empty line. [A] and [E] stay as written. The
        // recipients come from email1 and email2 together.
        QTest::newRow("stored letter: its own lines, markers kept")
            << std::optional<QString>("Beste klant,\r\nZie [A] en [E].\nGroet\r\rEinde\r\n") << true
            << "Omzet"
            << "a@taxi.nl, b@taxi.nl"
            << "c@taxi.nl" << 5
            << LineMap{{1, "Beste klant,"}, {2, "Zie [A] en [E]."}, {3, "Groet"}, {4, ""}, {5, "Einde"}}
            << QStringList{"a@taxi.nl", "b@taxi.nl", "c@taxi.nl"};
        // An empty stored text gives a body of 0 lines. Blanks and the empty item between ";;" are
        // dropped, and the name form of the first recipient is kept.
        QTest::newRow("empty stored letter: disclaimer only")
            << std::optional<QString>("") << true << "Omzet"
            << ""
            << " Jan <jan@taxi.nl> ;; ,d@taxi.nl " << 0 << LineMap{}
            << QStringList{"Jan <jan@taxi.nl>", "d@taxi.nl"};
        // " ; " holds no address, so the list is empty, yet the letter is still built.
        QTest::newRow("no recipients") << std::optional<QString>("x") << false << "Omzet"
                                       << " ; "
                                       << "" << 1 << LineMap{{1, "x"}} << QStringList{};
    }

    void composesLetterSubjectSenderAndRecipients() {
        QFETCH(std::optional<QString>, storedText);
        QFETCH(bool, pdfExists);
        QFETCH(QString, reportName);
        QFETCH(QString, email1);
        QFETCH(QString, email2);
        QFETCH(int, letterLength);
        QFETCH(LineMap, expectedLines);
        QFETCH(QStringList, expectedRecipients);

        QTemporaryDir dir;
        // Upper case, a non-ASCII letter and ".PDF", so the lower-cased file name in the withPdf
        // lines can be checked.
        const QString pdfPath = dir.filePath("ZEL_VODO_Omzet ÄB.PDF");
        // Creates an empty file only when the row wants the PDF present; compose decides whether
        // to include the attachment rows from this file.
        if (pdfExists) {
            QFile pdf(pdfPath);
            QVERIFY(pdf.open(QIODevice::WriteOnly));
        }
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 59)));
        CompanySettings company;
        company.CompanyName = "Taxi Ster";
        // The blanks around the postmaster address are trimmed in the sender.
        company.Postmaster = " post@taxi.nl ";
        MailSubscription subscription{reportName,
                                      7,
                                      email1,
                                      email2,
                                      QDateTime(QDate(2026, 3, 7), QTime(8, 0)),
                                      QDateTime(QDate(2026, 3, 14), QTime(8, 0))};

        const ReportMail mail =
            CoveringLetter(clock, "1.4.0.27").compose(subscription, company, pdfPath, storedText);

        // The whole letter is the frame, the body and the disclaimer, so a wrong body length
        // shifts everything after it.
        QCOMPARE(mail.letter.size(),
                 kDocumentStart.size() + letterLength + kDisclaimer.size() + kDocumentEnd.size());
        QCOMPARE(mail.letter.mid(0, kDocumentStart.size()), kDocumentStart);
        const QStringList letter = mail.letter.mid(kDocumentStart.size(), letterLength);
        QCOMPARE(mail.letter.mid(kDocumentStart.size() + letterLength, kDisclaimer.size()), kDisclaimer);
        QCOMPARE(mail.letter.mid(mail.letter.size() - kDocumentEnd.size()), kDocumentEnd);
        // Only the lines named in the row are compared; LineMap keys are 1-based.
        for (auto it = expectedLines.cbegin(); it != expectedLines.cend(); ++it)
            QCOMPARE(letter.at(it.key() - 1), it.value());
        // The subject keeps the report name exactly as given, unlike the lower-cased name in the
        // body.
        QCOMPARE(mail.subject, reportName);
        QCOMPARE(mail.sender.name, company.CompanyName);
        QCOMPARE(mail.sender.address, QString("post@taxi.nl"));
        QCOMPARE(addressTexts(mail.recipients), expectedRecipients);
    }

    // Names go into the HTML as text: each shows exactly as stored (the report and file name in lower
    // case), and none of its characters opens a tag or a character reference.
    void insertedValuesShowAsText_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("markup characters") << "taxi \"de ster\" & <zn> b.v."
                                           << "taxi &quot;de ster&quot; &amp; &lt;zn&gt; b.v.";
        // Existing references are escaped again, so "&amp;" shows literally instead of turning
        // into "&".
        QTest::newRow("a character reference") << "r&amp;d &#60;b&#62;"
                                               << "r&amp;amp;d &amp;#60;b&amp;#62;";
        QTest::newRow("half a tag") << "<!-- of <td"
                                    << "&lt;!-- of &lt;td";
    }

    void insertedValuesShowAsText() {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QTemporaryDir dir;
        // One value serves as report name, company name, version and PDF base name, so every place
        // a value is inserted gets checked. The file exists so the attachment row is present.
        const QString pdfPath = dir.filePath(value + ".pdf");
        QFile pdf(pdfPath);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5)));
        CompanySettings company;
        company.CompanyName = value;
        MailSubscription subscription{value, 7, "a@taxi.nl", "", {}, {}};

        // An empty optional asks for the built-in letter.
        const ReportMail mail = CoveringLetter(clock, value).compose(subscription, company, pdfPath, {});

        const QStringList letter = mail.letter.mid(kDocumentStart.size());
        QCOMPARE(letter.at(4), R"(<font face="Arial" size="2" color="#000000">In de bijlage ontvangt u het )"
                               "rapport " +
                                   escaped + " met onderstaande kenmerken.</font><br><br>");
        QCOMPARE(letter.at(12), cell("#000000", escaped));
        QCOMPARE(letter.at(28), cell("#FF0000", escaped + ".pdf"));
        QCOMPARE(letter.at(49), R"(<td><font face="Arial" size="2" color="#000000">Met vriendelijke groet,)"
                                "<br><br>" +
                                    escaped + "</font></td>");
        // Parsing the escaped HTML must give back each value unchanged, which shows that nothing
        // was read as a tag or a reference.
        const QString text = visibleText(mail.letter);
        QVERIFY2(text.contains("In de bijlage ontvangt u het rapport " + value + " met onderstaande"),
                 qPrintable(text));
        // The label and the version cell are on separate lines, so with newlines dropped they read
        // joined.
        QVERIFY2(text.contains("Versienummer rapport:" + value), qPrintable(text));
        QVERIFY2(text.contains("Rapport" + value + ".pdf"), qPrintable(text));
        QVERIFY2(text.contains("Met vriendelijke groet," + value), qPrintable(text));
    }

    // A stored letter that is an HTML document already keeps its own frame; its text is the stored HTML.
    void aStoredDocumentIsNotWrappedAgain() {
        FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 5)));
        const QString stored = "<HTML><body>Beste klant &amp; partner</body></HTML>";
        // An empty PDF path and default company settings; the stored HTML alone decides the body.
        const ReportMail mail = CoveringLetter(clock, "1.0.0.0")
                                    .compose(MailSubscription{"Omzet", 7, "a@taxi.nl", "", {}, {}},
                                             CompanySettings{}, QString(), stored);
        // The stored document comes back as one line, followed only by the disclaimer, with
        // neither kDocumentStart nor kDocumentEnd.
        QCOMPARE(mail.letter, QStringList{stored} + kDisclaimer);
    }
};

QTEST_GUILESS_MAIN(CoveringLetterTest)
#include "CoveringLetterTest.moc"
