#include "sms/SmsReply.h"

#include <QList>

namespace zelvan::sms {

namespace {
struct Entry {
    QStringView code;
    QString text;
};

// The success code first, then the failure codes.
const QList<Entry>& postTable() {
    static const QList<Entry> table{
        {u"0", QStringLiteral("SMS- bericht met succes verzonden")},
        {u"99", QStringLiteral("SMS- bericht werd niet verzonden")},
        {u"91", QStringLiteral("SMS- niet alle berichten konden worden verstuurd")},
        {u"97", QStringLiteral("SMS- bericht werd niet verzonden, onvoldoende krediet")},
        {u"98", QStringLiteral("SMS- bericht werd niet verzonden, uw IP adres werd geweigerd")},
        {u"92", QStringLiteral("SMS- bericht werd niet verzonden, foutief wachtwoord")},
        {u"95", QStringLiteral("SMS- afzender is onjuist")},
        {u"96", QStringLiteral("SMS- er zijn lege velden")}};
    return table;
}

// Code 69 has always read as the timestamp notation; the scheduling-date text that shared the code could
// never appear, and no gateway code for it is known.
const QList<Entry>& getTable() {
    static const QList<Entry> table{
        {u"01", QStringLiteral("SMS- bericht met succes verzonden")},
        {u"69", QStringLiteral("SMS- er is een verkeerde timestamp notatie gebruikt")},
        {u"71", QStringLiteral("SMS- de timestamp ligt in het verleden")},
        {u"72", QStringLiteral("SMS- het bericht is te lang")},
        {u"89", QStringLiteral("SMS- ongeldige afzender")},
        {u"93", QStringLiteral("SMS- 1 of meerdere ontvangers zijn ongeldig")},
        {u"95", QStringLiteral("SMS- er is geen of een leeg bericht meegegeven")},
        {u"96", QStringLiteral("SMS- bericht werd niet verzonden, onvoldoende krediet")},
        {u"97", QStringLiteral("SMS- ongeldige gebruikersnaam en/of wachtwoord")},
        {u"98", QStringLiteral("SMS- uw IP adres is niet toegestaan met dit account")},
        {u"99", QStringLiteral("SMS- kan geen verbinding maken met server")}};
    return table;
}

// What may follow a failure code at the start of a reply: "97: geen krediet", "99 Invalid", "92|...".
bool endsCode(QStringView reply, qsizetype at) {
    if (at == reply.size())
        return true;
    const QChar next = reply[at];
    return next.isSpace() || QStringView(u":;,.-|/=").contains(next);
}

constexpr qsizetype kShownLength = 120;

// A reply that is no answer of the gateway's own (an HTML page, a sentence) on one line, shortened.
QString shortened(const QString& reply) {
    const QString line = reply.simplified();
    return line.size() <= kShownLength ? line : line.left(kShownLength) + QStringLiteral("…");
}
} // namespace

namespace SmsReply {

QString resultText(SmsForm form, const QString& reply) {
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QList<Entry>& table = form == SmsForm::Post ? postTable() : getTable();
    // The first entry is the success code: it counts only when it is the whole reply.
    if (trimmed == table.front().code)
        return table.front().text;
    for (auto entry = table.cbegin() + 1; entry != table.cend(); ++entry) {
        if (trimmed.startsWith(entry->code) && endsCode(trimmed, entry->code.size()))
            return entry->text;
    }
    return QStringLiteral("SMS- onbekend antwoord van de gateway, niet als verzonden geteld: ") +
           shortened(trimmed);
}

} // namespace SmsReply

} // namespace zelvan::sms
