#include "mail/SmtpReply.h"

#include <QRegularExpression>

namespace zelvan::mail {

QString SmtpReply::text() const {
    return QString::number(code) + QLatin1Char(' ') + lines.join(QLatin1Char(' '));
}

bool SmtpReply::offers(const QString& keyword) const {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.section(QLatin1Char(' '), 0, 0).compare(keyword, Qt::CaseInsensitive) == 0;
    });
}

bool SmtpReply::offersAuth(const QString& mechanism) const {
    // Old servers write "AUTH=LOGIN PLAIN" beside or instead of "AUTH LOGIN PLAIN".
    static const QRegularExpression separators(QStringLiteral("[ =]"));
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        const QStringList words = line.toUpper().split(separators, Qt::SkipEmptyParts);
        return words.value(0) == QLatin1String("AUTH") && words.mid(1).contains(mechanism.toUpper());
    });
}

qint64 SmtpReply::sizeLimit() const {
    // "SIZE 10240000"; a bare "SIZE" or "SIZE 0" announces the extension without a limit.
    for (const QString& line : lines) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0).compare(QLatin1String("SIZE"), Qt::CaseInsensitive) == 0)
            return words.value(1).toLongLong();
    }
    return 0;
}

} // namespace zelvan::mail
