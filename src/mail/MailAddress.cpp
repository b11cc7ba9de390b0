#include "mail/MailAddress.h"

#include "core/AppError.h"

#include <QRegularExpression>

namespace zelvan::mail {

namespace {

// RFC 5321: a path holds at most 256 octets with its angle brackets, a local part at most 64.
constexpr qsizetype kMaxAddressLength = 254;
constexpr qsizetype kMaxLocalPartLength = 64;

// The positions of the characters that stand outside quoted strings and angle brackets: only
// there does a separator separate or a "<" open the address.
QList<qsizetype> outsidePositions(const QString& text) {
    QList<qsizetype> positions;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
        } else if (bracketed) {
            bracketed = c != QLatin1Char('>');
        } else {
            positions << i;
            quoted = c == QLatin1Char('"');
            bracketed = c == QLatin1Char('<');
        }
    }
    return positions;
}

QString unquoted(const QString& name) {
    if (name.size() < 2 || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"')))
        return name;
    QString out;
    for (qsizetype i = 1; i < name.size() - 1; ++i) {
        if (name.at(i) == QLatin1Char('\\') && i + 1 < name.size() - 1)
            ++i;
        out += name.at(i);
    }
    return out;
}

bool isValidLocalPart(const QString& local) {
    static const QRegularExpression dotAtom(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*\z)"));
    static const QRegularExpression quotedString(
        QStringLiteral(R"(^"([\x20\x21\x23-\x5B\x5D-\x7E]|\\[\x20-\x7E])*"\z)"));
    return local.size() <= kMaxLocalPartLength &&
           (dotAtom.match(local).hasMatch() || quotedString.match(local).hasMatch());
}

bool isValidDomain(const QString& domain) {
    static const QRegularExpression hostName(QStringLiteral(
        R"(^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\z)"));
    static const QRegularExpression addressLiteral(QStringLiteral(R"(^\[[\x21-\x5A\x5E-\x7E]+\]\z)"));
    return hostName.match(domain).hasMatch() || addressLiteral.match(domain).hasMatch();
}

core::AppError invalidAddress(const QString& address, const QString& reason = QString()) {
    // A pasted text can be any length; the log needs only enough of it to find it again.
    const QString shown = address.size() > 100 ? address.left(100) + QStringLiteral("...") : address;
    return core::AppError(QStringLiteral("Ongeldig e-mailadres%1: \"%2\"").arg(reason, shown));
}

} // namespace

MailAddress MailAddress::parse(const QString& item) {
    const QString text = item.trimmed();
    const QList<qsizetype> outside = outsidePositions(text);
    const auto open = std::find_if(outside.begin(), outside.end(),
                                   [&](qsizetype i) { return text.at(i) == QLatin1Char('<'); });
    if (open == outside.end() || !text.endsWith(QLatin1Char('>')))
        return {QString(), text};
    return {unquoted(text.left(*open).trimmed()), text.mid(*open + 1, text.size() - *open - 2).trimmed()};
}

QList<MailAddress> MailAddress::parseList(const QString& list) {
    QList<MailAddress> addresses;
    const auto add = [&](const QString& item) {
        if (!item.trimmed().isEmpty())
            addresses << parse(item);
    };
    qsizetype start = 0;
    for (qsizetype i : outsidePositions(list)) {
        if (list.at(i) == QLatin1Char(',') || list.at(i) == QLatin1Char(';')) {
            add(list.mid(start, i - start));
            start = i + 1;
        }
    }
    add(list.mid(start));
    return addresses;
}

QString MailAddress::checkedAddress() const {
    // Only a plain ASCII address of RFC 5321 goes on the wire: anything else could leave its place
    // on the SMTP command line or in the header, or be refused by the server after other recipients
    // were already accepted.
    if (address.size() > kMaxAddressLength)
        throw invalidAddress(address, QStringLiteral(" (langer dan %1 tekens)").arg(kMaxAddressLength));
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || !isValidLocalPart(address.left(at)) || !isValidDomain(address.mid(at + 1)))
        throw invalidAddress(address);
    return address;
}

} // namespace zelvan::mail
