/*
 * Rewrites a message code point by code point into what Windows-1252 holds. A missing character is
 * replaced with a Latin form, taken first from a small table and then from its compatibility
 * decomposition. Each distinct replacement and each distinct dropped character is recorded once.
 */
#include "sms/AnsiFallback.h"

#include "core/WinAnsi.h"

#include <QHash>
#include <QStringList>

namespace zelvan::sms {

namespace {
// Letters without a decomposition whose Latin reading is still plain.
QString plainLetter(char32_t c) {
    static const QHash<char32_t, char> letters{{U'Ł', 'L'}, {U'ł', 'l'}, {U'Đ', 'D'}, {U'đ', 'd'},
                                               {U'ı', 'i'}, {U'Ħ', 'H'}, {U'ħ', 'h'}, {U'Ŧ', 'T'},
                                               {U'ŧ', 't'}, {U'Ŋ', 'N'}, {U'ŋ', 'n'}};
    const auto letter = letters.constFind(c);
    return letter == letters.cend() ? QString() : QString(QLatin1Char(*letter));
}

bool inWindows1252(char32_t c) {
    // Control characters and "?" pass unchanged. A code point above U+FFFF never counts as
    // present, since the table is only consulted for 16-bit values.
    return c < 0x20 || c == U'?' ||
           (c <= 0xFFFF && core::WinAnsi::code(char16_t(c)) != core::WinAnsi::unmappable);
}

// The letters of the character's compatibility decomposition that Windows-1252 has, accents left off.
QString closestLatin(char32_t c) {
    const QString plain = plainLetter(c);
    if (!plain.isEmpty())
        return plain;
    QString latin;
    // NFKD splits ź into z plus a combining accent; the accent is skipped and the z kept. A part
    // equal to c means there is no decomposition, so the result stays empty.
    for (const char32_t part : QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4()) {
        if (part != c && inWindows1252(part) && !QChar::isMark(part))
            latin += QString::fromUcs4(&part, 1);
    }
    return latin;
}
} // namespace

AnsiFallback AnsiFallback::fit(const QString& message) {
    AnsiFallback result;
    QStringList replacements;
    // toUcs4 yields whole code points, so a surrogate pair is handled as one character.
    for (const char32_t c : message.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (inWindows1252(c)) {
            result.text += character;
            continue;
        }
        const QString latin = closestLatin(c);
        result.text += latin;
        if (latin.isEmpty()) {
            if (!result.dropped.contains(character))
                result.dropped += character;
        } else if (!replacements.contains(character + QStringLiteral("→") + latin)) {
            replacements.append(character + QStringLiteral("→") + latin);
        }
    }
    result.replaced = replacements.join(QStringLiteral(", "));
    return result;
}

} // namespace zelvan::sms
