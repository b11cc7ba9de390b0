#include "sms/SmsReply.h"

#include <QList>

namespace zelvan::sms {

namespace {
struct Entry {
    QStringView code;
    QString text;
};

// In test order: where a reply holds several codes, the later entry wins.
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

bool isDigit(QStringView text, qsizetype index) {
    return index >= 0 && index < text.size() && text[index] >= u'0' && text[index] <= u'9';
}
} // namespace

namespace SmsReply {

bool containsNumber(QStringView text, QStringView code) {
    for (qsizetype at = text.indexOf(code); at >= 0; at = text.indexOf(code, at + 1)) {
        if (!isDigit(text, at - 1) && !isDigit(text, at + code.size()))
            return true;
    }
    return false;
}

QString resultText(SmsForm form, const QString& reply) {
    QString result = reply;
    for (const Entry& entry : form == SmsForm::Post ? postTable() : getTable()) {
        if (containsNumber(reply, entry.code))
            result = entry.text;
    }
    return result;
}

} // namespace SmsReply

} // namespace zelvan::sms
