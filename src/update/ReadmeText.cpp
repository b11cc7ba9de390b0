/*
 * Decodes readme bytes as UTF-8 first. When the decoder reports any error, the whole buffer is
 * decoded again byte by byte as Windows-1252, and CRLF and lone CR both become LF.
 */
#include "update/ReadmeText.h"

#include <QStringDecoder>

namespace zelvan::update {

namespace {
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes keep their Latin-1 value.
constexpr char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Bytes outside 0x80..0x9F map to the same code point; bytes inside that range are looked
        // up at code - 0x80.
        text.append(code >= 0x80 && code <= 0x9F ? QChar(kHighControls[code - 0x80]) : QChar(char16_t(code)));
    }
    return text;
}
} // namespace

QString ReadmeText::decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = fromWindows1252(bytes);
    // CRLF must go first: replacing lone CR first would turn each CRLF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace zelvan::update
