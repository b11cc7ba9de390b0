/*
 * Converts between QString and single-byte Windows-1252 text through core::WinAnsi, and
 * percent-encodes that byte form for URLs and form bodies. ansiBytes is the base that
 * percentEncoded and formField both build on.
 */
#include "sms/WebEncoding.h"

#include "core/WinAnsi.h"

namespace zelvan::sms {

namespace WebEncoding {

QByteArray ansiBytes(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Control characters are copied as their own byte and do not go through WinAnsi.
        if (c < 0x20 || c == 0x7F) {
            bytes += static_cast<char>(c);
            continue;
        }
        // A surrogate pair uses up both code units but gives one byte, mapped from the high
        // surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        bytes += static_cast<char>(core::WinAnsi::code(c));
    }
    return bytes;
}

QString fromAnsi(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const char16_t unicode = core::WinAnsi::unicode(code);
        // A zero from WinAnsi means the byte has no mapping, so the byte value itself becomes the
        // character.
        text += QChar(unicode != 0 ? unicode : char16_t(code));
    }
    return text;
}

QString percentEncoded(QStringView text) {
    return QString::fromLatin1(ansiBytes(text).toPercentEncoding());
}

QByteArray formField(QStringView text) {
    // Spaces are left out of the encoding so they can become '+'. A literal '+' is already %2B, so
    // "a+b c" gives "a%2Bb+c".
    return ansiBytes(text).toPercentEncoding(" ").replace(' ', '+');
}

} // namespace WebEncoding

} // namespace zelvan::sms
