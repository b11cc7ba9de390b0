/*
 * Builds the mail for one report run. compose uses either the stored letter text, split into
 * lines, or the built-in Dutch letter, wraps it in an HTML document unless the stored text is
 * already one, and always appends the disclaimer. The built-in letter is assembled from fixed line
 * blocks, HTML-escaped values and an optional row naming the PDF file, after which the bracket
 * markers are replaced with their values. Subject, sender and recipients come from the
 * subscription and company settings.
 */
#include "mail/CoveringLetter.h"

#include "core/AsciiLetters.h"
#include "core/Clock.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <initializer_list>

namespace zelvan::mail {

namespace {

using Lines = std::initializer_list<const char*>;

// The letter's lines go into a complete HTML document, so that mail programs and spam filters see HTML.
const Lines kDocumentStart = {
    R"(<!DOCTYPE html>)", R"(<html>)", R"(<head>)", R"(<meta charset="utf-8">)", R"(</head>)", R"(<body>)",
};
const Lines kDocumentEnd = {R"(</body>)", R"(</html>)"};

// The blocks nest in order: kOpening opens an outer table, row and cell, kParticulars opens an
// inner table, kQuestions closes it and opens a new outer row, and kClosing closes everything, so
// their order in builtInLetter must stay.
const Lines kOpening = {
    R"(<table>)",
    R"(<tr>)",
    R"(<td>)",
    R"(<font face="Arial" size="2" color="#000000">Geachte mevrouw / mijnheer,</font><br><br>)",
};

const char* const kReportNameBefore =
    R"(<font face="Arial" size="2" color="#000000">In de bijlage ontvangt u het rapport )";
const char* const kReportNameAfter = R"( met onderstaande kenmerken.</font><br><br>)";

// [A], [B] and [E] here are filled in by builtInLetter.
const Lines kParticulars = {
    R"(<table align="left" bordercolor="#99CC00" width="500" bgcolor="#FFFFFF" rules="rows">)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#000000">Verwerkingsdatum:</font></td>)",
    R"(<td><font face="Arial" size="2" color="#000000">[A]</font></td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#000000">Versienummer rapport:</font></td>)",
    R"(<td><font face="Arial" size="2" color="#000000">[B]</font></td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#000000">Interval (aantal dagen):</font></td>)",
    R"(<td><font face="Arial" size="2" color="#000000">[E]</font></td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#FF0000"></font> </td>)",
    R"(<td><font face="Arial" size="2" color="#000000"></font> </td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#FF0000"><br>Bijgesloten rapporten:</font></td>)",
    R"(<td><font face="Arial" size="2" color="#000000"></font></td>)",
    R"(</tr>)",
};

// Cells of the row that names the attached PDF, added only when the file exists.
const char* const kPdfRowHead = R"(<td><font face="Arial" size="2" color="#FF0000">Rapport</font></td>)";
const char* const kPdfNameBefore = R"(<td><font face="Arial" size="2" color="#FF0000">)";
const char* const kPdfNameAfter = R"(</font></td>)";

const Lines kQuestions = {
    R"(</table>)",
    R"(</td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td>)",
    R"(<br>)",
    R"(<table align="left" width="400" bgcolor="#FFFFFF" rules="rows" border="0">)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#008000"><b>Veel gestelde vragen:</b></font></td>)",
    R"(</tr>)",
    R"(<tr>)",
    R"(<td><font face="Arial" size="2" color="#008000"><ul type="circle">)",
    R"(<li>Waarom ontvang ik dit rapport?<br><font face="Arial" size="2")",
    R"(color="#000000">Uw email adres werd ingesteld als ontvanger van het rapport in de bijlage en het rapport is actief.</font>)",
    R"(<li>Hoe stel ik het aantal dagen in van dit rapport?<br>)",
    R"(<font face="Arial" size="2" color="#000000">Uw systeembeheerder kan aangeven hoeveel dagen er tussen elk rapport moet zitten voor u een bijgewerkte versie ontvangt per email.</font>)",
    R"(</ul></font></td>)",
    R"(</tr>)",
    R"(<tr>)",
};

const char* const kCompanyBefore =
    R"(<td><font face="Arial" size="2" color="#000000">Met vriendelijke groet,<br><br>)";
const char* const kCompanyAfter = R"(</font></td>)";

const Lines kClosing = {
    R"(</tr>)", R"(</table>)", R"(</td>)", R"(</tr>)", R"(</table>)",
};

const Lines kDisclaimer = {
    R"(<BR><SMALL>** DISCLAIMER **<BR>)",
    R"(De inhoud van dit bericht en de eventueel daarbij behorende bijlagen zijn persoonlijk gericht aan en derhalve uitsluitend bestemd voor de geadresseerde. Zij kunnen gegevens met betrekking tot een derde bevatten. )",
    R"(De ontvanger die niet de geadresseerde is, noch bevoegd is dit bericht namens geadresseerde te ontvangen, wordt verzocht de afzender onmiddellijk op de hoogte te stellen van de ontvangst. )",
    R"(Elk gebruik van de inhoud van dit bericht en/of van de daarbij behorende bijlagen door een ander dan de geadresseerde is onrechtmatig jegens afzender respectievelijk de hiervoor bedoelde derde.<BR>)",
    R"(</SMALL><BR><BR>)",
};

// Literals are UTF-8, so accented text in them decodes correctly.
void append(QStringList& lines, Lines block) {
    for (const char* line : block)
        lines << QString::fromUtf8(line);
}

QString dateText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("dd-MM-yyyy"));
}

// Lines as a text box would show them: "\r\n", "\n" and "\r" all end a line, and a final line break
// does not start another, empty line.
QStringList storedLines(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // split returns at least one element, so last() exists; empty text ends with no lines at all.
    // "a\r\nb\n" gives "a" and "b".
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A stored letter may be a document of its own, written in an HTML editor; it is not wrapped again.
bool isHtmlDocument(const QString& text) {
    // A case-insensitive "<html" anywhere in the text counts.
    return text.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

// Both address fields are parsed and joined, first field first.
QList<MailAddress> recipientsOf(const MailSubscription& subscription) {
    return MailAddress::parseList(subscription.tra_email_1) +
           MailAddress::parseList(subscription.tra_email_2);
}

} // namespace

// The clock is held by reference and must outlive this object.
CoveringLetter::CoveringLetter(const core::Clock& clock, QString version)
    : m_clock(clock), m_version(std::move(version)) {}

ReportMail CoveringLetter::compose(const MailSubscription& subscription, const CompanySettings& company,
                                   const QString& pdfPath, const std::optional<QString>& storedText) const {
    ReportMail mail;
    // The built-in letter is always wrapped; a stored text only when it is not an HTML document.
    const bool wrapped = !(storedText && isHtmlDocument(*storedText));
    if (wrapped)
        append(mail.letter, kDocumentStart);
    // A stored text goes in as its lines, unescaped and with no markers replaced.
    mail.letter += storedText ? storedLines(*storedText) : builtInLetter(subscription, company, pdfPath);
    // The disclaimer follows the letter; when wrapped it lands inside the body, before the
    // document end.
    append(mail.letter, kDisclaimer);
    if (wrapped)
        append(mail.letter, kDocumentEnd);
    mail.subject = subscription.tra_omschrijving;
    // The sender is the company name with the trimmed postmaster address.
    mail.sender = {company.CompanyName, company.Postmaster.trimmed()};
    mail.recipients = recipientsOf(subscription);
    return mail;
}

QStringList CoveringLetter::builtInLetter(const MailSubscription& subscription,
                                          const CompanySettings& company, const QString& pdfPath) const {
    QStringList lines;
    append(lines, kOpening);
    // Every value is inserted as text: an "&" or "<" in a name shows as itself and starts no markup.
    lines << QString::fromUtf8(kReportNameBefore) +
                 core::lowerAsciiLetters(subscription.tra_omschrijving).toHtmlEscaped() +
                 QString::fromUtf8(kReportNameAfter);
    append(lines, kParticulars);
    // A missing path or a directory adds no row.
    if (QFileInfo(pdfPath).isFile()) {
        lines << QStringLiteral("<tr>") << QString::fromUtf8(kPdfRowHead)
              << QString::fromUtf8(kPdfNameBefore) +
                     core::lowerAsciiLetters(QFileInfo(pdfPath).fileName()).toHtmlEscaped() +
                     QString::fromUtf8(kPdfNameAfter)
              << QStringLiteral("</tr>");
    }
    append(lines, kQuestions);
    // The company name is escaped like the other inserted values.
    lines << QString::fromUtf8(kCompanyBefore) + company.CompanyName.toHtmlEscaped() +
                 QString::fromUtf8(kCompanyAfter);
    append(lines, kClosing);

    // [A] is the time of composing, read from the injected clock; dates and the day count contain
    // only digits and dashes, so they need no escaping.
    const QList<std::pair<QString, QString>> markers = {
        {QStringLiteral("[A]"), m_clock.now().toString(QStringLiteral("dd-MM-yyyy HH:mm"))},
        {QStringLiteral("[B]"), m_version.toHtmlEscaped()},
        {QStringLiteral("[C]"), dateText(subscription.tra_laatste_rapport)},
        {QStringLiteral("[D]"), dateText(subscription.tra_volgende_rapport)},
        {QStringLiteral("[E]"), QString::number(subscription.tra_dagen)},
    };
    // No marker spans a line break, so replacing line by line equals replacing in the joined text.
    for (const auto& [marker, value] : markers)
        lines.replaceInStrings(marker, value);
    return lines;
}

} // namespace zelvan::mail
